/*
 * Turns a command's arguments into the final list of files. TakeFileList takes its options out of
 * the command line, gathers the names from the arguments and from the list that ReadWhole loads,
 * and lets Walk put a folder's files in the folder's place. The resulting paths are owned by
 * line.ownedFiles and line.files only views them, so ownedFiles must stay unchanged while the
 * views are in use.
 */
#include "cli/FileList.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "platform/NameOrder.h"
#include "services/DirTools.h"
#include "text/Text.h"

namespace Cli {

namespace {

// The names in the order the window lists them: by the text it shows for each, in the
// user's alphabetical order; names that show alike keep the order of their bytes.
void SortAsTheWindow(std::vector<std::string>& paths) {
    // The order by bytes comes first, so that names that show alike already stand in it when
    // NameOrder ranks them.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> shown;
    shown.reserve(paths.size());
    for (const std::string& path : paths) {
        shown.push_back(Text::ShownText(Text::PathText(Text::FilePart(path, Platform::kFolderSeparator))));
    }
    std::vector<std::string> sorted;
    sorted.reserve(paths.size());
    // NameOrder gives positions in shown, which runs parallel to paths: 2, 0, 1 puts paths[2]
    // first. Each position moves its path out once.
    for (std::size_t i : Platform::NameOrder(shown)) {
        sorted.push_back(std::move(paths[i]));
    }
    paths = std::move(sorted);
}

// symlink_status looks at the link itself, not at its target. A path it cannot examine counts as
// no link.
bool IsLink(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(std::filesystem::u8path(path), error).type() ==
           std::filesystem::file_type::symlink;
}

// Appends the MP3 files of folder and then those of its subfolders, each folder in the
// window's order. The walk does not enter links, so it ends.
void Walk(const std::string& folder, std::vector<std::string>& files) {
    std::vector<std::string> here;
    DirTools::ListFiles(folder, "mp3", false, here);
    std::erase_if(here, [](const std::string& path) { return !Platform::FileExists(path); });  // folders named x.mp3
    SortAsTheWindow(here);
    std::move(here.begin(), here.end(), std::back_inserter(files));
    std::vector<std::string> subfolders;
    DirTools::ListSubfolders(folder, false, 1, subfolders);
    // A link to a folder above would otherwise lead the walk round in a circle.
    std::erase_if(subfolders, IsLink);
    SortAsTheWindow(subfolders);
    for (const std::string& subfolder : subfolders) {
        Walk(subfolder, files);
    }
}

}  // namespace

// Appends to text without clearing it; after a failed read, text keeps the bytes that came before.
std::optional<std::string> ReadWhole(const std::string& name, std::string& text) {
    std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return "cannot read '" + name + "': " + std::strerror(errno);
    }
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    // fread gives 0 both at the end and on an error, so ferror decides, and it must be asked
    // before the file is closed.
    const bool failed = std::ferror(file) != 0;
    if (file != stdin) {
        std::fclose(file);
    }
    if (failed) {
        return "cannot read '" + name + "'";
    }
    return std::nullopt;
}

std::optional<std::string> TakeFileList(TCommandLine& line) {
    // erase gives the number of entries removed, so one call both tests for the option and takes
    // it out.
    const bool recursive = line.values.erase("recursive") != 0;
    const bool nulls = line.values.erase("null") != 0;
    std::optional<std::string> listName;
    if (auto it = line.values.find("files-from"); it != line.values.end()) {
        listName = it->second;
        line.values.erase(it);
    }
    if (nulls && !listName) {
        return std::string("-0 (--null) goes with --files-from");
    }
    if (!recursive && !listName) {
        return std::nullopt;  // the arguments as they are, held once
    }
    std::vector<std::string> names(line.files.begin(), line.files.end());
    if (listName) {
        std::string text;
        if (auto problem = ReadWhole(*listName, text)) {
            return problem;
        }
        const char separator = nulls ? '\0' : '\n';
        for (std::size_t start = 0; start < text.size();) {
            // Without a further separator find gives npos, and min turns that into the end of the
            // text, so a last name needs no separator. "a\n\nb" gives "a" and "b".
            const std::size_t end = std::min(text.find(separator, start), text.size());
            if (end > start) {
                names.push_back(text.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    std::vector<std::string>& files = line.ownedFiles;
    files.clear();
    for (std::string& name : names) {
        // A name that is neither a folder nor a file is kept, so the command itself reports it.
        if (recursive && DirTools::FolderValid(name) && !Platform::FileExists(name)) {
            Walk(name, files);
        } else {
            files.push_back(std::move(name));
        }
    }
    // The views are taken only now that files has stopped growing; growth could move the strings
    // and leave earlier views dangling.
    line.files.assign(files.begin(), files.end());
    return std::nullopt;
}

}  // namespace Cli
