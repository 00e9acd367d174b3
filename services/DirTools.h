// DirTools: folder and file listing and small path helpers. Nothing here raises.
#pragma once

#include <string>
#include <vector>

namespace DirTools {

// Appends the subfolders of folder down to depth levels, each directly followed by its
// own subfolders; full paths without a final "/". Hidden ones (".name") only when asked.
void ListSubfolders(const std::string& folder, bool IncludeHidden, int depth,
                    std::vector<std::string>& list);
// Appends folder + name for every entry "*.<extension>" (letter case ignored) of the
// folder itself. VisibleFilesOnly false also lists hidden files and folders so named.
void ListFiles(const std::string& folder, const std::string& extension, bool VisibleFilesOnly,
               std::vector<std::string>& list);
// The folder exists and can be searched; false for an empty text or a file.
bool FolderValid(const std::string& folder);
// The folder the program lists when no setting names one, with a final separator: the
// user's home folder on Linux, "C:\" on Windows.
std::string DefaultFolder();
// The name without its extension: "a.b.c" gives "a.b"; "/x.old/song" stays unchanged.
std::string StripExtension(const std::string& name);

}  // namespace DirTools
