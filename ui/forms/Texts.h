// The texts the windows show (UTF-8) and the bytes the core takes, and the path rules of the
// system the program runs on ("\" and drive roots on Windows, "/" elsewhere).
#pragma once

#include <string>

namespace Forms {

// Tag texts are ISO-8859-1 bytes: every byte is one character.
std::string TagText(const std::string& bytes);
// A character outside ISO-8859-1 is stored as "?" (one byte per character typed).
std::string TagBytes(const std::string& text);

// Paths are the file system's bytes (UTF-8 on Windows), shown as UTF-8; a path that is not
// UTF-8 is read as ISO-8859-1 as a whole, so that each of its bytes is one character
// (tagvane-cli does the same). Such a text cannot be turned back into the bytes: keep them
// beside it.
std::string PathText(const std::string& bytes);
// A text as a label or a list shows it: each control character (a newline or a tab in a file
// name, say) becomes the mark U+FFFD, so the text stays on its one line.
std::string ShownText(const std::string& text);

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// The part after the last separator (or, on Windows, colon).
std::string FilePart(const std::string& path);
// Everything up to and including the last separator (or colon); empty for a bare name.
std::string FolderPart(const std::string& path);
// The folder with a final separator (an empty text stays empty).
std::string WithSeparator(std::string folder);
// "up" may leave the folder: it is longer than a drive's root ("C:\") on Windows, not "/"
// elsewhere.
bool HasParent(const std::string& folder);
// The folder one level up: the final separator and the name before it cut off; a folder that
// runs out of separators becomes the root.
std::string ParentFolder(std::string folder);

}  // namespace Forms
