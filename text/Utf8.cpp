/*
 * Converts between UTF-8, single characters and UTF-16. DecodeAt is the one reader of UTF-8:
 * IsUtf8, ToUtf16 and ShownText step through a text by the length it returns, which is at least 1
 * even for a bad byte, so their loops always move on. AppendUtf8 is the one writer, shared by
 * FromUtf16 and ShownText. Malformed input turns into the replacement mark or, in IsUtf8, into
 * false.
 */
#include "text/Text.h"

#include <cstdint>

namespace Text {

namespace {

constexpr TDecoded kInvalid{kReplacement, 1, false};

// Continuation bytes are 10xxxxxx.
constexpr bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

TDecoded DecodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    // The lead byte gives the length and the first bits: 110xxxxx, 1110xxxx, 11110xxx. The
    // least value of each length rules out the overlong forms (C0 AF, E0 80 AF, F0 80 80 AF).
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return kInvalid;  // a continuation byte out of place, or F8-FF
    }
    // Has to come before the loop, which reads the following bytes without a check of its own.
    if (text.size() - at < length) {
        return kInvalid;  // cut short by the end of the text
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(byte(k))) {
            return kInvalid;
        }
        // Each continuation byte adds six bits: for C3 A9, c starts as 3 and becomes (3 << 6) |
        // 0x29 = 0xE9.
        c = (c << 6) | (byte(k) & 0x3F);
    }
    // The bit patterns alone let these through: C0 AF has a good shape but gives 0x2F, below 0x80,
    // and F4 90 80 80 gives 0x110000.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return kInvalid;
    }
    return {c, length, true};
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const TDecoded d = DecodeAt(text, i);
        if (!d.valid) {
            return false;
        }
        i += d.length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string units;
    // Enough for any input, since no character takes more UTF-16 units than UTF-8 bytes.
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const TDecoded d = DecodeAt(text, i);
        if (d.character < 0x10000) {
            units.push_back(static_cast<char16_t>(d.character));
        } else {  // a pair: D800-DBFF for the high ten bits, DC00-DFFF for the low ten
            // For U+1F600, v is 0xF600: the high ten bits are 0x3D and the low ten 0x200, giving
            // D83D DE00.
            const char32_t v = d.character - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
        i += d.length;
    }
    return units;
}

std::string FromUtf16(std::u16string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        char32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            const bool paired = unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (paired) {
                // The increment uses up the low half too, so the loop does not meet it again as a
                // unit without a partner.
                c = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
            } else {
                c = kReplacement;
            }
        }
        AppendUtf8(utf8, c);
    }
    return utf8;
}

std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const TDecoded d = DecodeAt(text, i);
        const char32_t c = d.character;
        // A bad byte arrives as U+FFFD, which lies outside both control ranges and so passes
        // through as the mark.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        AppendUtf8(shown, control ? kReplacement : c);
        i += d.length;
    }
    return shown;
}

}  // namespace Text
