#include "text/Text.h"

#include <cstdint>

namespace Text {

namespace {

// ISO-8859-1 is the first 256 code points of Unicode.
constexpr std::array<char32_t, 128> SameNumbers() {
    std::array<char32_t, 128> upper{};
    for (std::size_t i = 0; i < upper.size(); ++i) {
        upper[i] = static_cast<char32_t>(0x80 + i);
    }
    return upper;
}

// The page's byte of c; '?' for a character the page lacks.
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
    return '?';
}

}  // namespace

const TCodePage kLatin1{"ISO-8859-1", SameNumbers()};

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
        bytes.push_back(d.valid ? ByteOf(d.character, page) : '?');
        i += d.length;
    }
    return bytes;
}

}  // namespace Text
