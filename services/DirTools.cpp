#include "services/DirTools.h"

#include <cstddef>

#include "platform/FolderSearch.h"

namespace DirTools {

namespace {

constexpr char kSeparator = '/';

// The folder with a final "/"; UTF-8 never uses the byte of "/" inside a character.
std::string WithSeparator(const std::string& folder) {
    return !folder.empty() && folder.back() == kSeparator ? folder : folder + kSeparator;
}

// Hidden entries are those whose name begins with "." (so "." and ".." are hidden too).
bool IsHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The name matches "*.<extension>" with letter case ignored; "*" as extension matches all.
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
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (FoldCase(name[start + i]) != FoldCase(extension[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ListSubfolders(const std::string& folder, bool IncludeHidden, int depth,
                    std::vector<std::string>& list) {
    // The depth bounds the descent, so a loop of links ends after depth levels.
    if (depth <= 0 || folder.empty()) {
        return;
    }
    const std::string base = WithSeparator(folder);
    Platform::TFolderSearch search(base);
    std::string name;
    while (search.Next(name)) {
        if (name == "." || name == ".." || (!IncludeHidden && IsHidden(name)) || !search.IsFolder()) {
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
    Platform::TFolderSearch search(base);
    std::string name;
    while (search.Next(name)) {
        if (!MatchesExtension(name, extension)) {
            continue;
        }
        if (VisibleFilesOnly && (IsHidden(name) || search.IsFolder())) {
            continue;
        }
        list.push_back(base + name);
    }
}

bool FolderValid(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    Platform::TFolderSearch search(WithSeparator(folder));
    std::string name;
    return search.Next(name);
}

std::string StripExtension(const std::string& name) {
    // Only "/" separates folders here; ":" is an ordinary character of a name.
    std::size_t last = name.find_last_of("./");
    if (last == std::string::npos || name[last] != '.') {
        return name;
    }
    return name.substr(0, last);
}

}  // namespace DirTools
