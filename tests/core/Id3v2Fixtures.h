// ID3v2 tags built byte by byte, for the layouts no tagging library writes on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Id3v2Fixtures {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Raw(const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); }

inline Bytes Syncsafe(std::uint32_t n) {
    return {static_cast<std::uint8_t>((n >> 21) & 0x7F), static_cast<std::uint8_t>((n >> 14) & 0x7F),
            static_cast<std::uint8_t>((n >> 7) & 0x7F), static_cast<std::uint8_t>(n & 0x7F)};
}

inline Bytes BigEndian(std::uint32_t n, int width) {
    Bytes b;
    for (int i = width - 1; i >= 0; --i) {
        b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    return b;
}

// Text frame data: the encoding byte, then the bytes as given (terminators included by the caller).
inline Bytes Latin1(const std::string& bytes) { return Bytes{0} + Raw(bytes); }
inline Bytes Utf8(const std::string& text) { return Bytes{3} + Raw(text); }

// UTF-16 code units, little- or big-endian, without a mark.
inline Bytes Units(const std::u16string& text, bool littleEndian) {
    Bytes b;
    for (char16_t c : text) {
        auto hi = static_cast<std::uint8_t>(c >> 8);
        auto lo = static_cast<std::uint8_t>(c & 0xFF);
        if (littleEndian) {
            b.push_back(lo);
            b.push_back(hi);
        } else {
            b.push_back(hi);
            b.push_back(lo);
        }
    }
    return b;
}
// The mark of the byte order, then the code units.
inline Bytes Marked(const std::u16string& text, bool littleEndian = true) {
    return (littleEndian ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF}) + Units(text, littleEndian);
}
// Encoding 1 with the mark of the byte order; encoding 2 (big-endian, no mark).
inline Bytes Utf16(const std::u16string& text, bool littleEndian = true) { return Bytes{1} + Marked(text, littleEndian); }
inline Bytes Utf16Be(const std::u16string& text) { return Bytes{2} + Units(text, false); }

// COMM data: encoding, language, description, terminator, text (encoding 0).
inline Bytes Comment(const std::string& description, const std::string& text) {
    return Bytes{0} + Raw("eng") + Raw(description) + Bytes{0} + Raw(text);
}

// A frame of the version: v2.2 ID 3 + size 3; v2.3 ID 4 + size 4 + flags 2; v2.4 the same with
// a syncsafe size, or the plain big-endian size some writers put there.
inline Bytes Frame(int version, const std::string& id, const Bytes& data, std::uint8_t format = 0,
                   bool plainSize = false) {
    const auto size = static_cast<std::uint32_t>(data.size());
    if (version == 2) {
        return Raw(id) + BigEndian(size, 3) + data;
    }
    Bytes sizeBytes = version == 3 || plainSize ? BigEndian(size, 4) : Syncsafe(size);
    return Raw(id) + sizeBytes + Bytes{0, format} + data;
}

// The tag header and the body as given (frames, padding); the size counts the body.
inline Bytes Tag(int version, const Bytes& body, std::uint8_t flags = 0) {
    return Raw("ID3") + Bytes{static_cast<std::uint8_t>(version), 0, flags} +
           Syncsafe(static_cast<std::uint32_t>(body.size())) + body;
}

// Unsynchronisation: a 0x00 after every 0xFF that is followed by 0xE0 or more or by 0x00,
// and after a final 0xFF.
inline Bytes Unsynchronise(const Bytes& data) {
    Bytes out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (data[i] == 0xFF && (i + 1 == data.size() || data[i + 1] >= 0xE0 || data[i + 1] == 0x00)) {
            out.push_back(0x00);
        }
    }
    return out;
}

// A few MPEG-1 Layer III frame headers after the tags.
inline Bytes Audio() {
    Bytes b;
    for (int i = 0; i < 4; ++i) {
        b = b + Bytes{0xFF, 0xFB, 0x90, 0x00} + Bytes(413, 0);
    }
    return b;
}

}  // namespace Id3v2Fixtures
