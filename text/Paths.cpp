/*
 * Takes paths apart by one backward search for a separator, working on the text alone and never
 * asking the file system. FilePart and FolderPart cut at the same position, so the folder part
 * followed by the file part gives the path back unchanged.
 */
#include "text/Text.h"

namespace Text {

namespace {

// A Windows path's drive ("C:") ends a folder part as a backslash does.
bool IsSeparator(char c, char separator) { return c == separator || (separator == '\\' && c == ':'); }

std::size_t LastSeparator(std::string_view path, char separator) {
    // i stays one above the byte tested, so the unsigned index reaches the front without wrapping;
    // an empty path skips the loop.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1], separator)) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::string PathText(std::string_view bytes) {
    return IsUtf8(bytes) ? std::string(bytes) : Decode(bytes, kLatin1);
}

std::string FilePart(std::string_view path, char separator) {
    const std::size_t at = LastSeparator(path, separator);
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string FolderPart(std::string_view path, char separator) {
    const std::size_t at = LastSeparator(path, separator);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string WithSeparator(std::string folder, char separator) {
    if (!folder.empty() && folder.back() != separator) {
        folder.push_back(separator);
    }
    return folder;
}

bool HasParent(std::string_view folder, char separator) {
    return separator == '\\' ? folder.size() > 3 : folder != "/";
}

std::string ParentFolder(std::string folder, char separator) {
    // The final separator goes first, or the loop below would stop on it at once: "/a/b/" becomes
    // "/a/b", then "/a/".
    if (!folder.empty()) {
        folder.pop_back();
    }
    while (!folder.empty() && folder.back() != separator) {
        folder.pop_back();
    }
    if (folder.empty() && separator == '/') {
        folder = "/";  // a relative folder ran out of parents
    }
    return folder;
}

}  // namespace Text
