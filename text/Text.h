// Texts: UTF-8, the single-byte code pages of tag texts, and the rules for showing texts and
// taking paths apart. Plain routines over bytes that give the same result on every system:
// no operating system and no toolkit here, so the command-line tool and both windows turn
// the same bytes into the same text. A system's own choice (its folder separator) is a
// parameter. Texts are UTF-8 in std::string; bytes of a code page are std::string too.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace Text {

// --- UTF-8 -----------------------------------------------------------------------------------

// U+FFFD, the mark shown in place of a character that cannot be shown.
inline constexpr char32_t kReplacement = 0xFFFD;

// One character read from UTF-8 text.
struct TDecoded {
    char32_t character;  // the Unicode scalar value; kReplacement when not valid
    std::size_t length;  // the bytes it takes: 1 to 4; 1 when not valid
    bool valid;
};

// The character that starts at text[at] (at < text.size()). Strict UTF-8 (RFC 3629): a
// continuation byte 80-BF out of place, a byte that starts no sequence (C0, C1, F5-FF), an
// overlong form (C0 AF for "/"), a surrogate (ED A0 80 for U+D800), a value above U+10FFFF
// (F4 90 80 80) and a sequence cut short are not valid, and then only the byte at text[at]
// is taken: the next read starts at the byte after it, so every bad byte counts alone.
TDecoded DecodeAt(std::string_view text, std::size_t at);

// Every byte of text is part of a valid character (the empty text is valid).
bool IsUtf8(std::string_view text);

// Appends the UTF-8 form of c, a Unicode scalar value (not a surrogate, at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// --- UTF-16 (the text of the Windows API) ----------------------------------------------------

// UTF-8 text as UTF-16: each byte that is not part of a valid character becomes U+FFFD.
std::u16string ToUtf16(std::string_view text);
// UTF-16 as UTF-8: a surrogate without its partner becomes U+FFFD.
std::string FromUtf16(std::u16string_view text);

// --- Single-byte code pages --------------------------------------------------------------------

// A code page of one byte per character. Bytes 00-7F are ASCII in every page; the table gives
// the characters of bytes 80-FF, in byte order, with kReplacement for a byte that the page
// leaves undefined (such a byte is shown as the mark, and no character is stored as it).
struct TCodePage {
    std::string_view name;  // as the standard names it: "ISO-8859-1"
    std::array<char32_t, 128> upper;
};

// ISO-8859-1: every byte is the character of the same number (80-9F are the C1 controls).
extern const TCodePage kLatin1;

// The page's bytes as UTF-8 text; AppendDecoded appends it to out.
std::string Decode(std::string_view bytes, const TCodePage& page);
void AppendDecoded(std::string& out, std::string_view bytes, const TCodePage& page);

// UTF-8 text as the page's bytes, one byte per character: a character outside the page, and
// each byte that is not part of a valid character (see DecodeAt), becomes "?".
std::string Encode(std::string_view text, const TCodePage& page);

// --- Shown texts -------------------------------------------------------------------------------

// A text as a label or a list shows it: each control character (C0, DEL and C1: a newline or
// a tab in a file name, say) and each byte that is not part of a valid character becomes the
// mark U+FFFD, so the text stays on its one line and is valid UTF-8.
std::string ShownText(std::string_view text);

// --- Paths -------------------------------------------------------------------------------------

// Paths are the file system's bytes, shown as UTF-8: a path that is valid UTF-8 stays as it
// is; any other is read as ISO-8859-1 as a whole, one character per byte ("over" C0 AF "long"
// reads "overÀ¯long"). Such a text cannot be turned back into the bytes: keep them beside it.
std::string PathText(std::string_view bytes);

// The parts of a path written with the folder separator of a system, '/' or '\\'. With '\\'
// the paths are Windows ones: a colon ends a folder part too ("C:song.mp3"), and a root is a
// drive's ("C:\"); with '/' the one root is "/". UTF-8 never uses the byte of either inside
// a character, so the rules work on the bytes.

// The part after the last separator (or colon); the whole path when it has none.
std::string FilePart(std::string_view path, char separator);
// Everything up to and including the last separator (or colon); empty for a bare name.
std::string FolderPart(std::string_view path, char separator);
// The folder with a final separator; an empty text stays empty.
std::string WithSeparator(std::string folder, char separator);
// The folder (with its final separator) is no root: "up" may leave it. With '\\', any folder
// longer than a drive's root ("C:\", three characters); with '/', any folder but "/".
bool HasParent(std::string_view folder, char separator);
// The folder one level up: the final separator and the name before it cut off. With '/', a
// folder that runs out of separators (a relative one) becomes the root "/"; with '\\', empty.
std::string ParentFolder(std::string folder, char separator);

}  // namespace Text
