// The texts the windows show (UTF-8) and the bytes the core takes: the rules of text/Text.h
// bound to the code page of tag texts and to this system's folder separator.
#pragma once

#include <string>
#include <utility>

#include "platform/PathStyle.h"
#include "text/Text.h"

namespace Forms {

// Tag texts are ISO-8859-1 bytes: every byte is one character.
inline std::string TagText(const std::string& bytes) { return Text::Decode(bytes, Text::kLatin1); }
// A character outside ISO-8859-1 is stored as "?" (one byte per character typed).
inline std::string TagBytes(const std::string& text) { return Text::Encode(text, Text::kLatin1); }

// A path as the windows show it (Text::PathText: a name that is not UTF-8 reads as
// ISO-8859-1), and any text as a label or a list shows it, control characters marked.
using Text::PathText;
using Text::ShownText;

inline constexpr char kSeparator = Platform::kFolderSeparator;

// The path parts of Text::FilePart and the rest, for this system's separator.
inline std::string FilePart(const std::string& path) { return Text::FilePart(path, kSeparator); }
inline std::string FolderPart(const std::string& path) { return Text::FolderPart(path, kSeparator); }
inline std::string WithSeparator(std::string folder) { return Text::WithSeparator(std::move(folder), kSeparator); }
inline bool HasParent(const std::string& folder) { return Text::HasParent(folder, kSeparator); }
inline std::string ParentFolder(std::string folder) { return Text::ParentFolder(std::move(folder), kSeparator); }

}  // namespace Forms
