// Byte fixtures for the stream analysis tests: frame headers, Xing, Info and VBRI blocks,
// RIFF wrappers, and the tags before and after the audio.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>

#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace MP3Tools {
// Lets GoogleTest print bounded texts as texts.
template <std::size_t N>
void PrintTo(const TBoundedText<N>& text, std::ostream* os) {
    *os << '"' << text.str() << '"';
}
}  // namespace MP3Tools

namespace MpegFixtures {

using TestUtil::Bytes;

// The fields of one frame header; the defaults are MPEG-1 Layer III, 128 kbit/s, 44.1 kHz,
// joint stereo, no CRC (protection bit 1), original.
struct THeaderFields {
    int Version = 3;   // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    int Layer = 1;     // 1 III, 2 II, 3 I
    int Protection = 1;
    int Bitrate = 9;   // index
    int Frequency = 0; // index
    int Padding = 0;
    int Private = 0;
    int Mode = 1;
    int ModeExt = 0;
    int Copyright = 0;
    int Original = 1;
    int Emphasis = 0;
};

inline Bytes HeaderBytes(const THeaderFields& h) {
    return {0xFF,
            static_cast<std::uint8_t>(0xE0 | (h.Version << 3) | (h.Layer << 1) | h.Protection),
            static_cast<std::uint8_t>((h.Bitrate << 4) | (h.Frequency << 2) | (h.Padding << 1) | h.Private),
            static_cast<std::uint8_t>((h.Mode << 6) | (h.ModeExt << 4) | (h.Copyright << 3) |
                                      (h.Original << 2) | h.Emphasis)};
}

inline MP3Tools::TMpegHeader Header(const THeaderFields& h) {
    MP3Tools::TMpegHeader m;
    m.VersionId = static_cast<std::uint16_t>(h.Version);
    m.LayerId = static_cast<std::uint16_t>(h.Layer);
    m.ProtectionBit = static_cast<std::uint16_t>(h.Protection);
    m.BitrateIndex = static_cast<std::uint16_t>(h.Bitrate);
    m.FrequencyIndex = static_cast<std::uint16_t>(h.Frequency);
    m.PaddingBit = static_cast<std::uint16_t>(h.Padding);
    m.PrivateBit = static_cast<std::uint16_t>(h.Private);
    m.ModeIndex = static_cast<std::uint16_t>(h.Mode);
    m.ModeExtIndex = static_cast<std::uint16_t>(h.ModeExt);
    m.CopyrightBit = static_cast<std::uint16_t>(h.Copyright);
    m.OriginalBit = static_cast<std::uint16_t>(h.Original);
    m.EmphasisIndex = static_cast<std::uint16_t>(h.Emphasis);
    return m;
}

// The length of a frame with this header: 1152 samples (576 for MPEG-2 and 2.5 Layer III),
// Layer I in 4-byte slots of 384 samples.
inline int FrameLength(const THeaderFields& h) {
    double kHz = MP3Tools::FrequencyTable[h.Version][h.Frequency];
    int kbps = MP3Tools::BitrateTable[h.Version][h.Layer][h.Bitrate];
    if (h.Layer == 3) {
        return 4 * static_cast<int>(std::trunc(kbps * 12000.0 / (kHz * 1000.0))) + 4 * h.Padding;
    }
    double k = h.Layer == 1 && h.Version != 3 ? 72000.0 : 144000.0;
    return static_cast<int>(std::trunc(kbps * k / (kHz * 1000.0))) + h.Padding;
}

// Where a Xing or Info block stands after its header: past the side information.
inline std::size_t XingOffset(const THeaderFields& h) {
    bool mono = h.Mode == 3;
    return h.Version == 3 ? (mono ? 21 : 36) : (mono ? 13 : 21);
}

inline void Put(Bytes& file, std::size_t at, const Bytes& part) {
    if (part.empty()) {
        return;
    }
    if (file.size() < at + part.size()) {
        file.resize(at + part.size());
    }
    std::memcpy(file.data() + at, part.data(), part.size());
}

inline void PutText(Bytes& file, std::size_t at, const std::string& text) {
    Put(file, at, Bytes(text.begin(), text.end()));
}

inline Bytes BigEndian(std::uint32_t n) {
    return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

// A Xing or Info block as it stands after the side information of its header: the tag, the
// flags, the frame count, and, for flag bits 1 to 3, the byte count, the table of contents
// and the quality, then the encoder's name when one is given.
inline Bytes XingBlock(std::int32_t frames, std::uint8_t flags = 0x0F, const std::string& tag = "Xing",
                       const std::string& encoder = "") {
    Bytes block(256, 0);
    PutText(block, 0, tag);
    block[7] = flags;
    std::size_t at = 8;
    if (flags & 1) {
        Put(block, at, BigEndian(static_cast<std::uint32_t>(frames)));
        at += 4;
    }
    at += (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    PutText(block, at, encoder);
    return block;
}

// A VBRI block, as it stands 36 bytes after its frame header.
inline Bytes VbriBlock(std::int32_t frames) {
    Bytes block(26, 0);
    PutText(block, 0, "VBRI");
    block[5] = 1;  // version
    Put(block, 14, BigEndian(static_cast<std::uint32_t>(frames)));
    return block;
}

// An ID3v2 tag of the given version with size bytes of frame data after its header (noise
// with false frame-sync pairs, like the byte-order marks of UTF-16 texts), with a footer
// when asked for.
inline Bytes Id3v2Tag(std::size_t size, int version = 3, bool footer = false, std::uint8_t fill = 0) {
    Bytes tag(10 + size + (footer ? 10 : 0), fill);
    PutText(tag, 0, "ID3");
    tag[3] = static_cast<std::uint8_t>(version);
    tag[4] = 0;
    tag[5] = footer ? 0x10 : 0;
    for (int i = 0; i < 4; ++i) {
        tag[9 - i] = static_cast<std::uint8_t>((size >> (7 * i)) & 0x7F);
    }
    for (std::size_t i = 10; i + 4 < 10 + size; i += 97) {
        Put(tag, i, {0xFF, 0xFE, 0xFF, 0xFB});
    }
    if (footer) {
        PutText(tag, tag.size() - 10, "3DI");
    }
    return tag;
}

// An APEv2 tag with items bytes of items, its footer, and a header when asked for.
inline Bytes ApeTag(std::size_t items, bool header) {
    auto part = [&](bool isHeader) {
        Bytes b(32, 0);
        PutText(b, 0, "APETAGEX");
        b[8] = 0xD0;
        b[9] = 0x07;  // version 2000
        std::uint32_t size = static_cast<std::uint32_t>(items + 32);
        for (int i = 0; i < 4; ++i) {
            b[12 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        b[23] = static_cast<std::uint8_t>((header ? 0x80 : 0) | (isHeader ? 0x20 : 0));
        return b;
    };
    Bytes tag = header ? part(true) : Bytes();
    tag.resize(tag.size() + items, 'a');
    Bytes footer = part(false);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

// A Lyrics3v2 block with the given text; size is the six-digit field as written.
inline Bytes Lyrics3Block(const std::string& text, const std::string& size = "") {
    std::string body = "LYRICSBEGIN" + text;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06zu", body.size());
    std::string block = body + (size.empty() ? std::string(digits) : size) + "LYRICS200";
    return Bytes(block.begin(), block.end());
}

// An ID3v1 block with a title.
inline Bytes Id3v1Block(const std::string& title = "Song") {
    Bytes block(128, 0);
    PutText(block, 0, "TAG");
    PutText(block, 3, title);
    block[127] = 12;
    return block;
}

inline Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// count headers one program frame length apart from start, zeros between them.
inline void PutFrames(Bytes& file, std::size_t start, const THeaderFields& h, int count) {
    for (int i = 0; i < count; ++i) {
        Put(file, start + static_cast<std::size_t>(i) * FrameLength(h), HeaderBytes(h));
    }
}

// A file of size bytes holding a constant-rate stream from start (zero-filled).
inline Bytes CbrFile(std::size_t size, const THeaderFields& h = {}, std::size_t start = 0) {
    Bytes file(size, 0);
    int count = static_cast<int>((size - start) / FrameLength(h));
    PutFrames(file, start, h, count);
    file.resize(size);
    return file;
}

// The usual 44-byte WAVE header, its "data" tag at 36.
inline Bytes WaveHeader() {
    Bytes head(44, 0);
    PutText(head, 0, "RIFF");
    PutText(head, 8, "WAVE");
    PutText(head, 12, "fmt ");
    PutText(head, 36, "data");
    return head;
}

}  // namespace MpegFixtures
