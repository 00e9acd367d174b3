// Byte fixtures for the stream analysis tests: frame headers, Xing blocks, RIFF wrappers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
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

// The distance the program expects between two headers (144000 for every layer and version).
inline int FrameLength(const THeaderFields& h) {
    double kHz = MP3Tools::FrequencyTable[h.Version][h.Frequency];
    int kbps = MP3Tools::BitrateTable[h.Version][h.Layer][h.Bitrate];
    int size = static_cast<int>(std::trunc(kbps * 144000.0 / (kHz * 1000.0)));
    return size + (h.Layer == 3 ? 4 : 1) * h.Padding;
}

inline void Put(Bytes& file, std::size_t at, const Bytes& part) {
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

// A Xing block as it stands 36 bytes after its frame header.
inline Bytes XingBlock(std::int32_t frames, std::uint8_t flags = 0x0F, const std::string& tag = "Xing") {
    Bytes block(256, 0);
    PutText(block, 0, tag);
    block[7] = flags;
    Put(block, 8, BigEndian(static_cast<std::uint32_t>(frames)));
    return block;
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
