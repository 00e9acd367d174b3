// The texts the windows show (UTF-8) and the bytes the core takes: the rules of text/Text.h
// bound to the code page of tag texts and to this system's folder separator.
#pragma once

#include <string>
#include <utility>

#include "platform/Normalize.h"
#include "platform/PathStyle.h"
#include "text/Text.h"

namespace Forms {

// Tag texts are bytes of the tag code page: every byte is one character (U+FFFD for a byte
// the page leaves undefined).
inline std::string TagText(const std::string& bytes, const Text::TCodePage& page) { return Text::Decode(bytes, page); }
// Typed text in the page: NFC first, a character outside the page as "?" (one byte per
// character typed; see Text::EncodeTyped).
inline std::string TagBytes(const std::string& text, const Text::TCodePage& page) {
    return Text::EncodeTyped(text, page, Platform::kNormalForms);
}
// A field's text as the tag stores it: the bytes it was filled from while it still shows
// them, so an unchanged field gives back its bytes unchanged (an undefined byte included),
// else the typed text in the page.
inline std::string KeptTagBytes(const std::string& text, const std::string& shownBytes, const Text::TCodePage& page) {
    return !shownBytes.empty() && text == TagText(shownBytes, page) ? shownBytes : TagBytes(text, page);
}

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
