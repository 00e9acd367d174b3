#include "services/DirTools.h"

#include <cstddef>

#include "platform/FolderSearch.h"
#include "platform/Home.h"
#include "text/Ascii.h"

namespace DirTools {

namespace {

using Platform::kFolderSeparator;

// Search masks in the file system's attribute numbering (hidden 2, system 4, folder 16, ...).
constexpr unsigned kSubfoldersWithHidden = 22;
constexpr unsigned kSubfoldersVisible = 20;
constexpr unsigned kFilesVisible = 69;
constexpr unsigned kFilesAll = 63;
constexpr unsigned kFolderValid = 22;

// Of these four, an entry is skipped when it carries one the mask does not hold; the other
// attributes never exclude an entry. On Linux, hidden means a name that begins with ".".
constexpr unsigned kFilteredAttributes =
    Platform::kAttrHidden | Platform::kAttrSystem | Platform::kAttrVolumeLabel | Platform::kAttrFolder;

bool Admitted(const Platform::TFolderSearch& search, unsigned mask) {
    return (search.Attributes() & kFilteredAttributes & ~mask) == 0;
}

// The folder with a final separator; UTF-8 never uses the byte of "/" or "\" inside a
// character.
std::string WithSeparator(const std::string& folder) {
    return !folder.empty() && folder.back() == kFolderSeparator ? folder : folder + kFolderSeparator;
}

// The name matches "*.<extension>" with letter case ignored; "*" as extension matches all.
// Matched here on the entry's own name on both systems, so a Windows short-name alias
// ("SONG~1.MP3" of "song.mp3x") never brings in a file with another extension.
bool MatchesExtension(const std::string& name, const std::string& extension) {
    if (extension == "*") {
        return true;
    }
    if (name.size() < extension.size() + 1) {
        return false;
    }
    std::size_t start = name.size() - extension.size();
    if (name[start - 1] != '.') {
        return false;
    }
    return Text::SameIgnoringAsciiCase(std::string_view(name).substr(start), extension);
}

}  // namespace

void ListSubfolders(const std::string& folder, bool IncludeHidden, int depth,
                    std::vector<std::string>& list) {
    // The depth bounds the descent, so a loop of links ends after depth levels.
    if (depth <= 0 || folder.empty()) {
        return;
    }
    const std::string base = WithSeparator(folder);
    const unsigned mask = IncludeHidden ? kSubfoldersWithHidden : kSubfoldersVisible;
    Platform::TFolderSearch search(base);
    std::string name;
    while (search.Next(name)) {
        if (name == "." || name == ".." || !Admitted(search, mask) || !search.IsFolder()) {
            continue;
        }
        list.push_back(base + name);
        ListSubfolders(base + name, IncludeHidden, depth - 1, list);
    }
}

void ListFiles(const std::string& folder, const std::string& extension, bool VisibleFilesOnly,
               std::vector<std::string>& list) {
    if (folder.empty()) {
        return;
    }
    const std::string base = WithSeparator(folder);
    const unsigned mask = VisibleFilesOnly ? kFilesVisible : kFilesAll;
    Platform::TFolderSearch search(base);
    std::string name;
    while (search.Next(name)) {
        if (MatchesExtension(name, extension) && Admitted(search, mask)) {
            list.push_back(base + name);
        }
    }
}

bool FolderValid(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    Platform::TFolderSearch search(WithSeparator(folder));
    std::string name;
    while (search.Next(name)) {
        if (Admitted(search, kFolderValid)) {
            return true;
        }
    }
    return false;
}

std::string DefaultFolder() { return Platform::DefaultFolder(); }

std::string StripExtension(const std::string& name) {
    // Only the separators end a name's folder part (on Linux ":" is an ordinary character).
    std::size_t last = name.find_last_of(std::string(".") + Platform::kPathSeparators);
    if (last == std::string::npos || name[last] != '.') {
        return name;
    }
    return name.substr(0, last);
}

}  // namespace DirTools
