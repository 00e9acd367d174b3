#include <bit>
#include <cstdint>
#include <vector>

#include "text/Ascii.h"
#include "text/Text.h"

namespace Text {

namespace {

constexpr char kUnknown = '?';

// The page's byte of c; 0 for a character the page lacks (U+0000 is its own byte, but no
// text typed or decoded from a tag holds it).
char ByteOf(char32_t c, const TCodePage& page) {
    if (c < 0x80) {
        return static_cast<char>(c);
    }
    if (c != kReplacement) {  // the mark of an undefined byte is no character of the page
        for (std::size_t i = 0; i < page.upper.size(); ++i) {
            if (page.upper[i] == c) {
                return static_cast<char>(0x80 + i);
            }
        }
    }
    return 0;
}

std::vector<char32_t> CharactersOf(std::string_view text) {
    std::vector<char32_t> characters;
    for (std::size_t i = 0; i < text.size();) {
        const TDecoded d = DecodeAt(text, i);
        characters.push_back(d.valid ? d.character : kReplacement);
        i += d.length;
    }
    return characters;
}

std::string Utf8Of(const std::vector<char32_t>& characters, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        AppendUtf8(text, characters[i]);
    }
    return text;
}

// c as the page's letter followed by the page's combining marks: its canonical decomposition
// is a letter and marks; some of the marks composed with the letter must give a character of
// the page, and each other mark must be one (U+1EC7 "e with circumflex and dot below" is
// "e with circumflex" and the dot below). The most marks composed are tried first, and the
// spelling must compose back to c. Empty when there is no such spelling.
std::string DecomposedBytes(char32_t c, const TCodePage& page, const TNormalForms& forms) {
    std::string one;
    AppendUtf8(one, c);
    const std::vector<char32_t> parts = CharactersOf(forms.decomposed(one));
    const std::size_t marks = parts.size() - 1;
    if (parts.size() < 2 || marks > 8) {
        return {};
    }
    const unsigned all = (1u << marks) - 1;
    for (std::size_t composed = marks; composed-- > 0;) {
        for (unsigned chosen = 0; chosen <= all; ++chosen) {
            if (static_cast<std::size_t>(std::popcount(chosen)) != composed) {
                continue;
            }
            std::vector<char32_t> head{parts[0]};
            std::vector<char32_t> rest;
            for (std::size_t i = 0; i < marks; ++i) {
                ((chosen >> i) & 1u ? head : rest).push_back(parts[1 + i]);
            }
            const std::vector<char32_t> letter = CharactersOf(forms.composed(Utf8Of(head, 0, head.size())));
            if (letter.size() != 1 || ByteOf(letter[0], page) == 0) {
                continue;
            }
            std::string bytes(1, ByteOf(letter[0], page));
            for (const char32_t mark : rest) {
                bytes.push_back(ByteOf(mark, page));
            }
            if (bytes.find('\0') == std::string::npos && forms.composed(Decode(bytes, page)) == one) {
                return bytes;
            }
        }
    }
    return {};
}

}  // namespace

const TCodePage* FindCodePage(std::string_view name) {
    for (const TCodePage* page : kCodePages) {
        if (SameIgnoringAsciiCase(page->name, name)) {
            return page;
        }
    }
    return nullptr;
}

void AppendDecoded(std::string& out, std::string_view bytes, const TCodePage& page) {
    for (const char b : bytes) {
        const auto byte = static_cast<std::uint8_t>(b);
        AppendUtf8(out, byte < 0x80 ? byte : page.upper[byte - 0x80]);
    }
}

std::string Decode(std::string_view bytes, const TCodePage& page) {
    std::string text;
    text.reserve(bytes.size());
    AppendDecoded(text, bytes, page);
    return text;
}

std::string Encode(std::string_view text, const TCodePage& page) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const TDecoded d = DecodeAt(text, i);
        const char byte = d.valid ? ByteOf(d.character, page) : 0;
        bytes.push_back(byte != 0 || (d.valid && d.character == 0) ? byte : kUnknown);
        i += d.length;
    }
    return bytes;
}

std::string EncodeTyped(std::string_view text, const TCodePage& page, const TNormalForms& forms) {
    // NFC of text that is not UTF-8 would leave it as it is; its bad bytes become "?" below.
    const std::string composed = IsUtf8(text) ? forms.composed(text) : std::string(text);
    std::string bytes;
    bytes.reserve(composed.size());
    for (std::size_t i = 0; i < composed.size();) {
        const TDecoded d = DecodeAt(composed, i);
        i += d.length;
        if (!d.valid) {
            bytes.push_back(kUnknown);
            continue;
        }
        const char byte = ByteOf(d.character, page);
        if (byte != 0 || d.character == 0) {
            bytes.push_back(byte);
            continue;
        }
        const std::string spelled = DecomposedBytes(d.character, page, forms);
        bytes += spelled.empty() ? std::string(1, kUnknown) : spelled;
    }
    return bytes;
}

}  // namespace Text
