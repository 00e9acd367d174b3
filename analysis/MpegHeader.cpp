// Frame header decoding: name tables, stream values, the Xing, Info and VBRI blocks, the
// encoder guess and the encoder's own name.
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "analysis/MP3Tools.h"
#include "analysis/MpegDetail.h"

namespace MP3Tools {

// ---------------------------------------------------------------------------
// Record reset

void ClearMpegInfo(TMpegInfo& info) {
    info = TMpegInfo{};
    info.Encoder = "-";
}

// ---------------------------------------------------------------------------
// Name tables, indexed by the raw header fields

const std::array<std::string_view, 4> VersionNames = {"MPEG-2.5", "ERROR", "MPEG-2 LSF", "MPEG-1"};
const std::array<std::string_view, 4> LayerNames = {"ERROR", "Layer-III", "Layer-II", "Layer-I"};
const std::array<std::string_view, 4> ModeNames = {"stereo", "joint-stereo", "dual-channel",
                                                   "single-channel"};
const std::array<std::string_view, 4> ModeExtNames = {"off/off", "on/off", "off/on", "on/on"};
const std::array<std::string_view, 4> EmphasisNames = {"none", "50/15 ms", "reserved", "CCIT J.17"};
const std::array<std::string_view, 2> YesNoNames = {"no", "yes"};

// kHz by [VersionId][FrequencyIndex]; version 1 and index 3 are reserved.
const std::array<std::array<double, 4>, 4> FrequencyTable = {{
    {11.025, 12.0, 8.0, 0},  // MPEG-2.5
    {0, 0, 0, 0},            // reserved
    {22.05, 24.0, 16.0, 0},  // MPEG-2
    {44.1, 48.0, 32.0, 0},   // MPEG-1
}};

// kbit/s by [VersionId][LayerId][BitrateIndex]; MPEG-2.5 uses the MPEG-2 rows.
namespace {
constexpr std::array<std::int32_t, 15> kNoRates{};
constexpr std::array<std::int32_t, 15> kV1L3 = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<std::int32_t, 15> kV1L2 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr std::array<std::int32_t, 15> kV1L1 = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr std::array<std::int32_t, 15> kV2L23 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<std::int32_t, 15> kV2L1 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
}  // namespace

const std::array<std::array<std::array<std::int32_t, 15>, 4>, 4> BitrateTable = {{
    {kNoRates, kV2L23, kV2L23, kV2L1},  // MPEG-2.5: -, III, II, I
    {kNoRates, kNoRates, kNoRates, kNoRates},
    {kNoRates, kV2L23, kV2L23, kV2L1},  // MPEG-2
    {kNoRates, kV1L3, kV1L2, kV1L1},    // MPEG-1
}};

namespace {

constexpr std::uint16_t kLayerI = 3;
constexpr std::uint16_t kLayerII = 2;
constexpr std::uint16_t kMpeg1 = 3;
constexpr std::uint16_t kSingleChannel = 3;

// Table lookups that give 0 for indexes outside the tables (a header passed in directly).
double Frequency(const TMpegHeader& h) {
    if (h.VersionId > 3 || h.FrequencyIndex > 3) {
        return 0;
    }
    return FrequencyTable[h.VersionId][h.FrequencyIndex];
}

std::int32_t Bitrate(const TMpegHeader& h) {
    if (h.VersionId > 3 || h.LayerId > 3 || h.BitrateIndex > 14) {
        return 0;
    }
    return BitrateTable[h.VersionId][h.LayerId][h.BitrateIndex];
}

template <std::size_t N>
std::string_view Name(const std::array<std::string_view, N>& table, std::uint16_t index) {
    return index < N ? table[index] : std::string_view();
}

// trunc toward zero; a quotient that is no finite 64-bit number (a zero divisor) gives 0.
std::int64_t Trunc(double value) {
    constexpr double kLimit = 9.2e18;
    if (!std::isfinite(value) || value >= kLimit || value <= -kLimit) {
        return 0;
    }
    return static_cast<std::int64_t>(value);
}

std::int32_t ClampToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// The number in a decimal text; 0 when it holds none.
std::int64_t NumberIn(const std::string& text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
}

// One decimal, rounded to the nearest tenth, with the current numeric locale's separator.
std::string FrequencyText(double kHz) {
    char digits[64];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, kHz, std::chars_format::fixed, 1);
    std::string text(digits, ec == std::errc() ? end : digits);
    const char* point = std::localeconv()->decimal_point;
    if (auto dot = text.find('.'); dot != std::string::npos && point != nullptr && *point != '\0') {
        text.replace(dot, 1, point);
    }
    return text + " kHz";
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::int64_t FrequencyHz(const TMpegHeader& h) { return std::llround(Frequency(h) * 1000.0); }

std::int64_t SamplesPerFrame(const TMpegHeader& h) {
    if (h.LayerId == kLayerI) {
        return 384;
    }
    return h.LayerId == kLayerII || h.VersionId == kMpeg1 ? 1152 : 576;
}

// The bytes of a constant-rate frame before its padding.
std::int64_t ConstantFrameSize(const TMpegHeader& h, std::int32_t kbps, double kHz) {
    if (h.LayerId == kLayerI) {
        return 4 * Trunc(static_cast<double>(kbps) * 12000.0 / (kHz * 1000.0));
    }
    const double k = h.LayerId != kLayerII && h.VersionId != kMpeg1 ? 72000.0 : 144000.0;
    return Trunc(static_cast<double>(kbps) * k / (kHz * 1000.0));
}

// Where a Xing or Info block stands after the header: past the side information.
std::size_t SideInfoEnd(const TMpegHeader& h) {
    const bool mono = h.ModeIndex == kSingleChannel;
    if (h.VersionId == kMpeg1) {
        return mono ? 21 : 36;
    }
    return mono ? 13 : 21;
}

// The frame count a header's frame announces, from one of two blocks:
//
// Xing or Info, right after the side information (SideInfoEnd):
//   0  4  "Xing" (VBR) or "Info" (constant rate), letter case as written
//   4  4  flags, big-endian: bit 0 frame count, bit 1 byte count, bit 2 table of contents,
//         bit 3 quality; each field is there only when its bit is set, in this order
//   8  4  frame count, big-endian, signed   (then 4 bytes, 100 bytes, 4 bytes)
//   then  9  the encoder's name, e.g. "LAME3.100"
//
// VBRI, at + 36 whatever the mode:
//   0  4  "VBRI"   4  2  version   6  2  delay   8  2  quality   10  4  byte count
//  14  4  frame count, big-endian, signed
struct TFrameCount {
    enum class TKind { None, Xing, Info, Vbri } Kind = TKind::None;
    std::int64_t Frames = 0;
};

constexpr std::size_t kVbriOffset = 36;
constexpr std::size_t kVbriFrames = 14;

bool IsXingOrInfo(const std::uint8_t* block) {
    return std::memcmp(block, "Xing", 4) == 0 || std::memcmp(block, "Info", 4) == 0;
}

TFrameCount FindFrameCount(const std::uint8_t* frame, const TMpegHeader& h) {
    using TKind = TFrameCount::TKind;
    const std::uint8_t* block = frame + SideInfoEnd(h);
    if (IsXingOrInfo(block) && (BigEndian32(block + 4) & 1) != 0) {
        const auto frames = static_cast<std::int32_t>(BigEndian32(block + 8));
        if (frames < 1) {
            return {};
        }
        return {block[0] == 'X' ? TKind::Xing : TKind::Info, frames};
    }
    const std::uint8_t* vbri = frame + kVbriOffset;
    if (std::memcmp(vbri, "VBRI", 4) == 0) {
        const auto frames = static_cast<std::int32_t>(BigEndian32(vbri + kVbriFrames));
        if (frames >= 1) {
            return {TKind::Vbri, frames};
        }
    }
    return {};
}

// The encoder a Xing or Info block names after its announced fields: nine printable
// characters, the first four letters, without trailing blanks.
std::optional<std::string> NamedEncoder(const std::uint8_t* frame, std::size_t available, const TMpegHeader& h) {
    constexpr std::size_t kNameSize = 9;
    const std::size_t at = SideInfoEnd(h);
    if (at + 8 > available || !IsXingOrInfo(frame + at)) {
        return std::nullopt;
    }
    const std::uint32_t flags = BigEndian32(frame + at + 4);
    const std::size_t name = at + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
                             ((flags & 8) ? 4 : 0);
    if (name + kNameSize > available) {
        return std::nullopt;
    }
    auto letter = [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (std::size_t i = 0; i < kNameSize; ++i) {
        const std::uint8_t c = frame[name + i];
        if (c < 0x20 || c > 0x7E || (i < 4 && !letter(c))) {
            return std::nullopt;
        }
    }
    std::string text(reinterpret_cast<const char*>(frame + name), kNameSize);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Header fields and texts

namespace Detail {

TMpegHeader SplitHeader(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    TMpegHeader h;
    h.VersionId = (b1 >> 3) & 3;
    h.LayerId = (b1 >> 1) & 3;
    h.ProtectionBit = b1 & 1;
    h.BitrateIndex = (b2 >> 4) & 15;
    h.FrequencyIndex = (b2 >> 2) & 3;
    h.PaddingBit = (b2 >> 1) & 1;
    h.PrivateBit = b2 & 1;
    h.ModeIndex = (b3 >> 6) & 3;
    h.ModeExtIndex = (b3 >> 4) & 3;
    h.CopyrightBit = (b3 >> 3) & 1;
    h.OriginalBit = (b3 >> 2) & 1;
    h.EmphasisIndex = b3 & 3;
    return h;
}

void SetHeaderTexts(TMpegInfo& info, const TMpegHeader& h) {
    info.Version = Name(VersionNames, h.VersionId);
    info.Layer = Name(LayerNames, h.LayerId);
    info.Padding = Name(YesNoNames, h.PaddingBit);
    info.Protection = Name(YesNoNames, h.ProtectionBit);
    info.Private = Name(YesNoNames, h.PrivateBit);
    info.Mode = Name(ModeNames, h.ModeIndex);
    info.ModeExt = Name(ModeExtNames, h.ModeExtIndex);  // for every mode, not only joint stereo
    info.Copyright = Name(YesNoNames, h.CopyrightBit);
    info.Original = Name(YesNoNames, h.OriginalBit);
    info.Emphasis = Name(EmphasisNames, h.EmphasisIndex);
}

// ---------------------------------------------------------------------------
// Stream values

void DecodeMpegHeader(TMpegInfo& info, const TMpegHeader& header, const TStreamBytes& bytes) {
    std::uint8_t frame[kFrameRead];
    bytes.Read(info.HeaderPos, frame, sizeof frame);

    // The audio alone: the tags before and after it are not part of the stream.
    const std::int64_t audio = bytes.AudioBytes();
    const TFrameCount count = FindFrameCount(frame, header);
    const double kHz = Frequency(header);
    const std::int64_t hz = FrequencyHz(header);
    const std::int64_t samples = SamplesPerFrame(header);
    const bool known = count.Kind != TFrameCount::TKind::None && hz > 0;
    info.Frequency = FrequencyText(kHz);

    const std::int64_t vbrKbps = known && count.Kind != TFrameCount::TKind::Info
                                     ? audio * 8 * hz / (count.Frames * samples * 1000)
                                     : 0;
    if (vbrKbps > 0) {
        info.Encoder = "Audio Catalyst VBR";  // the encoder guess may overwrite it
        info.VBR = true;
        info.Bitrate = std::to_string(vbrKbps);
        info.FrameSize = ClampToInt32(audio / count.Frames);
    } else {
        const std::int32_t kbps = Bitrate(header);
        info.Bitrate = std::to_string(kbps);
        info.FrameSize = ClampToInt32(ConstantFrameSize(header, kbps, kHz));
    }
    if (vbrKbps > 0 || (known && count.Kind == TFrameCount::TKind::Info)) {
        info.Frames = std::to_string(count.Frames);
        info.Seconds = std::to_string(count.Frames * samples / hz);
    } else {
        info.Frames = std::to_string(Trunc(static_cast<double>(audio) / info.FrameSize));
        info.Seconds = std::to_string(Trunc(static_cast<double>(audio) / (Bitrate(header) * 125.0)));
    }
    // The clock text comes from Seconds as stored, after its cut to five characters.
    info.Duration = FormatDuration(static_cast<std::int32_t>(NumberIn(info.Seconds)));

    const std::int64_t padding = header.LayerId == kLayerI ? 4 * header.PaddingBit : header.PaddingBit;
    info.FrameLength = ClampToInt32(std::int64_t{info.FrameSize} + padding);
}

// ---------------------------------------------------------------------------
// Encoder guess
//
// B3 of the first accepted header and two of the bytes after it identify a few encoders:
//   B3 0x04  stereo, original         B6 = 0x0F "MP3 Compressor", else "Xing 2.20 - Radium Codec"
//   B3 0x44  joint stereo, original   B7 = 0 "l3Enc", else B6 = 1 "Audioactive Production
//                                     Studio", else "mp3 Producer"
//   B3 0x6C  joint stereo, ext 2, copyright, original   "Audio Catalyst"
//   B3 0x4C  joint stereo, copyright, original          "Audio Catalyst VBR"

void IdentifyEncoder(TMpegInfo& info, const TStreamBytes& bytes) {
    std::uint8_t b[8];
    bytes.Read(info.HeaderPos, b, sizeof b);
    switch (b[3]) {
    case 0x04:
        info.Encoder = b[6] == 0x0F ? "MP3 Compressor" : "Xing 2.20 - Radium Codec";
        break;
    case 0x44:
        info.Encoder = b[7] == 0 ? "l3Enc" : b[6] == 1 ? "Audioactive Production Studio" : "mp3 Producer";
        break;
    case 0x6C:
        info.Encoder = "Audio Catalyst";
        break;
    case 0x4C:
        info.Encoder = "Audio Catalyst VBR";
        break;
    default:
        break;  // keeps "-" or the VBR default
    }
    // A name written into the frame by the encoder itself wins over the guess.
    std::uint8_t frame[kFrameRead];
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::int64_t>(kFrameRead, bytes.Size() - info.HeaderPos));
    bytes.Read(info.HeaderPos, frame, available);
    if (const auto name = NamedEncoder(frame, available, SplitHeader(b[1], b[2], b[3]))) {
        info.Encoder = *name;
    }
}

}  // namespace Detail

void DecodeMpegHeader(TMpegInfo& info, const TMpegHeader& header, const std::string& path) {
    Detail::DecodeMpegHeader(info, header, Detail::TStreamBytes(path));
}

void IdentifyEncoder(TMpegInfo& info, const std::string& path) {
    Detail::IdentifyEncoder(info, Detail::TStreamBytes(path));
}

// ---------------------------------------------------------------------------
// Clock text

std::string FormatDuration(std::int32_t seconds) {
    auto twoDigits = [](std::int32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    std::int32_t minutes = seconds / 60;
    std::int32_t hours = 0;
    if (minutes > 59) {
        hours = minutes / 60;
        minutes %= 60;
    }
    std::string clock = twoDigits(minutes) + ":" + twoDigits(seconds % 60);
    return hours > 0 ? std::to_string(hours) + ":" + clock : clock;
}

}  // namespace MP3Tools
