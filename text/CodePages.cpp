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

// c as the page's letter followed by the page's combining marks: the longest start of its
// canonical decomposition that composes to one character of the page, then each remaining
// mark as its byte. Empty when there is no such spelling.
std::string DecomposedBytes(char32_t c, const TCodePage& page, const TNormalForms& forms) {
    std::string one;
    AppendUtf8(one, c);
    const std::vector<char32_t> parts = CharactersOf(forms.decomposed(one));
    if (parts.size() < 2) {
        return {};
    }
    for (std::size_t head = parts.size() - 1; head >= 1; --head) {
        const std::vector<char32_t> base = CharactersOf(forms.composed(Utf8Of(parts, 0, head)));
        std::string bytes;
        bool whole = base.size() == 1 && ByteOf(base[0], page) != 0;
        if (whole) {
            bytes.push_back(ByteOf(base[0], page));
        }
        for (std::size_t i = head; whole && i < parts.size(); ++i) {
            const char mark = ByteOf(parts[i], page);
            whole = mark != 0;
            bytes.push_back(mark);
        }
        if (whole) {
            return bytes;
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
