// A plain model of the stream analysis, for tests and the fuzzer to hold the real code
// against. It does what the analysis is defined to do, the slow way: each routine opens
// the file itself, every byte is read on its own with the end of the file checked (a read
// past it is the file layer's end-of-file error), and each try of the search is one more
// level of recursion. The outcome of a call is compared as one text (Outcome).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/MP3Tools.h"
#include "platform/File.h"

namespace MpegModel {

using MP3Tools::TMpegHeader;
using MP3Tools::TMpegInfo;

// An open file whose reads check the end like the file layer does.
class TOpenFile {
public:
    // Takes in the whole file at once, so every later size and byte comes from the same snapshot,
    // and an end-of-file error can then come only from At.
    explicit TOpenFile(const std::string& path) : file_(path, Platform::TFile::Access::Read) {
        bytes_.resize(static_cast<std::size_t>(file_.Size()));
        file_.ReadExact(0, bytes_.data(), bytes_.size());
    }
    std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
    // Every read of the model ends up here, so a position before the start or past the end becomes
    // the file layer's error instead of undefined behaviour. Outcome later reports its code.
    std::uint8_t At(std::int64_t pos) const {
        if (pos < 0 || pos >= Size()) {
            throw Platform::EFileError(Platform::kEndOfFileCode, file_.Path(), "Cannot read");
        }
        return bytes_[static_cast<std::size_t>(pos)];
    }
    // Stops at the first byte that differs, so a text cut off by the end of the file throws only
    // if all bytes before the cut matched. With "Xi" as the last two bytes, a test for "Xing"
    // throws; with "Xa" it returns false.
    bool Text(std::int64_t pos, const std::string& text) const {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (At(pos + static_cast<std::int64_t>(i)) != static_cast<std::uint8_t>(text[i])) {
                return false;
            }
        }
        return true;
    }
    std::uint32_t BigEndian(std::int64_t pos) const {
        return (std::uint32_t{At(pos)} << 24) | (std::uint32_t{At(pos + 1)} << 16) |
               (std::uint32_t{At(pos + 2)} << 8) | At(pos + 3);
    }
    std::uint32_t LittleEndian(std::int64_t pos) const {
        return At(pos) | (std::uint32_t{At(pos + 1)} << 8) | (std::uint32_t{At(pos + 2)} << 16) |
               (std::uint32_t{At(pos + 3)} << 24);
    }

private:
    Platform::TFile file_;
    std::vector<std::uint8_t> bytes_;
};

// Folds only ASCII letters, independent of the locale; other bytes pass unchanged.
inline std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The size test comes first so that a file under four bytes answers false instead of throwing.
inline bool IsRiff(const TOpenFile& f) {
    return f.Size() >= 4 && Upper(f.At(0)) == 'R' && Upper(f.At(1)) == 'I' && Upper(f.At(2)) == 'F' &&
           Upper(f.At(3)) == 'F';
}

// S: 0 for RIFF; else the end of the last of the ID3v2 tags stacked from offset 0.
inline std::int64_t AudioStart(const TOpenFile& f) {
    if (IsRiff(f)) {
        return 0;
    }
    std::int64_t o = 0;
    // Ten bytes are a full tag header, so no read in the loop can pass the end. Each round moves o
    // on by at least 10, which ends the loop.
    while (o + 10 <= f.Size()) {
        if (!f.Text(o, "ID3") || f.At(o + 3) < 2 || f.At(o + 3) > 4 || f.At(o + 4) == 0xFF ||
            f.At(o + 6) >= 0x80 || f.At(o + 7) >= 0x80 || f.At(o + 8) >= 0x80 || f.At(o + 9) >= 0x80) {
            break;
        }
        // Four bytes of seven bits each, the top bits having been checked as clear above: 00 00 02
        // 01 gives 2 * 128 + 1 = 257, so the tag ends at o + 267.
        std::int64_t size = (std::int64_t{f.At(o + 6)} << 21) | (f.At(o + 7) << 14) | (f.At(o + 8) << 7) | f.At(o + 9);
        std::int64_t e = o + 10 + size;
        // Only v2.4 has a footer, ten more bytes that the size field leaves out.
        if (f.At(o + 3) == 4 && (f.At(o + 5) & 0x10) != 0) {
            e += 10;
        }
        // A tag that claims to reach past the file is not skipped: the audio then starts at that
        // tag's own offset. The second limit keeps the result within the 32-bit positions it is
        // later cast to.
        if (e > f.Size() || e > 2147483647) {
            break;
        }
        o = e;
    }
    return o;
}

// E: the file's end less ID3v1, Lyrics3v2 before it, APEv2 before those.
inline std::int64_t AudioEnd(const TOpenFile& f, std::int64_t s) {
    std::int64_t e = f.Size();
    bool id3v1 = f.Size() > 128 && Upper(f.At(f.Size() - 128)) == 'T' && Upper(f.At(f.Size() - 127)) == 'A' &&
                 Upper(f.At(f.Size() - 126)) == 'G';
    if (id3v1) {
        // An ID3v1 block that would begin inside the leading tags is not taken off, and nothing
        // before it is looked for either.
        if (f.Size() - 128 < s) {
            return e;
        }
        e -= 128;
        // Lyrics3v2 is looked for only in front of an ID3v1 block. It ends in six digits and the
        // nine bytes of "LYRICS200", hence the 15.
        if (e >= 15 && f.Text(e - 9, "LYRICS200")) {
            std::int64_t size = 0;
            bool digits = true;
            for (std::int64_t i = e - 15; i < e - 9; ++i) {
                digits = digits && f.At(i) >= '0' && f.At(i) <= '9';
                size = size * 10 + (f.At(i) - '0');
            }
            if (digits) {
                // The digits count the block from "LYRICSBEGIN" up to themselves, not the 15 bytes
                // at the end. An empty text is written as 000011 and takes 11 + 15 = 26 bytes. A
                // size reaching before s ends the search, with only ID3v1 taken off.
                if (e - (size + 15) < s) {
                    return e;
                }
                e -= size + 15;
            }
        }
    }
    if (e >= 32 && f.Text(e - 32, "APETAGEX")) {
        // The size field counts the items and the 32-byte footer but not a header, whose presence
        // is bit 31 of the flags. With 100 bytes of items the field says 132, and with a header
        // 164 bytes are taken off.
        std::int64_t size = f.LittleEndian(e - 32 + 12);
        if (size >= 32) {
            if ((f.LittleEndian(e - 32 + 20) & 0x80000000u) != 0) {
                size += 32;
            }
            if (e - size >= s) {
                e -= size;
            }
        }
    }
    return e;
}

// Returns -1 for a missing file, one of 256 bytes or less, or a RIFF file without a "data" tag in
// reach. Otherwise it gives the offset where the header search begins.
inline std::int32_t FindAudioStart(const std::string& path) {
    if (!Platform::FileExists(path)) {
        return -1;
    }
    TOpenFile f(path);
    if (f.Size() <= 256) {
        return -1;
    }
    if (!IsRiff(f)) {
        return static_cast<std::int32_t>(AudioStart(f));
    }
    // The tag may start at offset 2000 at the latest. The result skips the tag and its four-byte
    // size: "data" at 36 gives 44.
    for (std::int64_t i = 0;; ++i) {
        if (i > 2000 || i + 4 > f.Size()) {
            return -1;
        }
        if (Upper(f.At(i)) == 'D' && Upper(f.At(i + 1)) == 'A' && Upper(f.At(i + 2)) == 'T' &&
            Upper(f.At(i + 3)) == 'A') {
            return static_cast<std::int32_t>(i + 8);
        }
    }
}

inline std::int64_t Samples(const TMpegHeader& h) {
    if (h.LayerId == 3) {
        return 384;
    }
    if (h.LayerId == 2 || h.VersionId == 3) {
        return 1152;
    }
    return 576;
}

// The four header bytes plus the Layer III side information: 32 or 17 bytes (mono) for MPEG-1, 17
// or 9 for the others.
inline std::int64_t BlockOffset(const TMpegHeader& h) {
    bool mono = h.ModeIndex == 3;
    if (h.VersionId == 3) {
        return mono ? 21 : 36;
    }
    return mono ? 13 : 21;
}

inline std::string FrequencyText(double kHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f kHz", kHz);
    return text;
}

// A division by zero in doubles gives infinity or NaN, and converting those to an integer is
// undefined; they count as 0 here.
inline std::int64_t Trunc(double v) { return std::isfinite(v) ? static_cast<std::int64_t>(v) : 0; }

inline void DecodeMpegHeader(TMpegInfo& info, const TMpegHeader& h, const std::string& path) {
    TOpenFile f(path);
    const std::int64_t pos = info.HeaderPos;
    // Fails with the end-of-file error unless 292 bytes follow from the header, even when no block
    // is there. The block reads below all lie within this range.
    for (std::int64_t i = 0; i < 292; ++i) {
        f.At(pos + i);
    }
    const std::int64_t s = AudioStart(f);
    const std::int64_t a = AudioEnd(f, s) - s;
    const double kHz = MP3Tools::FrequencyTable[h.VersionId][h.FrequencyIndex];
    // Rounded, not truncated, since a product such as 44.1 * 1000 need not be exact in binary.
    const std::int64_t hz = std::llround(kHz * 1000);
    const std::int64_t spf = Samples(h);
    const std::int32_t kbps = MP3Tools::BitrateTable[h.VersionId][h.LayerId][h.BitrateIndex];

    // Which block gives a frame count N.
    std::string kind;
    std::int64_t n = 0;
    const std::int64_t x = pos + BlockOffset(h);
    // A Xing or Info block counts only if flag bit 0 says it holds a frame count; otherwise VBRI
    // is still tried. VBRI stands at 36 whatever the version and mode.
    if ((f.Text(x, "Xing") || f.Text(x, "Info")) && (f.BigEndian(x + 4) & 1)) {
        n = static_cast<std::int32_t>(f.BigEndian(x + 8));
        kind = f.Text(x, "Xing") ? "Xing" : "Info";
    } else if (f.Text(pos + 36, "VBRI")) {
        n = static_cast<std::int32_t>(f.BigEndian(pos + 36 + 14));
        kind = "VBRI";
    }
    // The count is read as signed, so FF FF FF FF is -1. Dropping it, like 0, makes the stream
    // constant-rate and keeps n from dividing by zero below.
    if (n < 1) {
        kind = "";
    }
    std::int64_t vbrKbps = 0;
    if (kind == "Xing" || kind == "VBRI") {
        // Average rate from the audio bytes and the playing time, in integers: 4,000,000 bytes in
        // 10,000 frames of 1152 samples at 44,100 Hz give 122.5, stored as 122. A result of 0
        // discards the block with its frame count.
        vbrKbps = a * 8 * hz / (n * spf * 1000);
        if (vbrKbps <= 0) {
            kind = "";
        }
    }

    std::int64_t frameSize = 0;
    info.Frequency = FrequencyText(kHz);
    if (kind == "Xing" || kind == "VBRI") {
        info.Encoder = "Audio Catalyst VBR";
        info.VBR = true;
        frameSize = a / n;
        info.Bitrate = std::to_string(vbrKbps);
    } else {
        if (h.LayerId == 3) {
            frameSize = 4 * Trunc(kbps * 12000.0 / (kHz * 1000));
        } else if (h.LayerId == 1 && h.VersionId != 3) {
            frameSize = Trunc(kbps * 72000.0 / (kHz * 1000));
        } else {
            frameSize = Trunc(kbps * 144000.0 / (kHz * 1000));
        }
        info.Bitrate = std::to_string(kbps);
    }
    info.FrameSize = static_cast<std::int32_t>(std::min<std::int64_t>(frameSize, 2147483647));
    if (kind.empty()) {
        info.Frames = std::to_string(Trunc(static_cast<double>(a) / info.FrameSize));
        // One kbit/s is 125 bytes per second, so 160,000 bytes at 128 kbit/s last 10 seconds.
        info.Seconds = std::to_string(Trunc(static_cast<double>(a) / (kbps * 125.0)));
    } else {
        info.Frames = std::to_string(n);
        info.Seconds = std::to_string(n * spf / hz);
    }
    info.Duration = MP3Tools::FormatDuration(std::stoi("0" + info.Seconds.str()));
    info.FrameLength = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{info.FrameSize} + (h.LayerId == 3 ? 4 : 1) * h.PaddingBit, 2147483647));
}

// Makes a first guess from single bytes at the header, which a readable name behind a Xing or Info
// block then replaces. If neither applies, Encoder keeps what DecodeMpegHeader or the clearing
// left there.
inline void IdentifyEncoder(TMpegInfo& info, const std::string& path) {
    TOpenFile f(path);
    const std::int64_t p = info.HeaderPos;
    const std::uint8_t b3 = f.At(p + 3), b6 = f.At(p + 6), b7 = f.At(p + 7);
    if (b3 == 0x04) {
        info.Encoder = b6 == 0x0F ? "MP3 Compressor" : "Xing 2.20 - Radium Codec";
    } else if (b3 == 0x44) {
        info.Encoder = b7 == 0 ? "l3Enc" : b6 == 1 ? "Audioactive Production Studio" : "mp3 Producer";
    } else if (b3 == 0x6C) {
        info.Encoder = "Audio Catalyst";
    } else if (b3 == 0x4C) {
        info.Encoder = "Audio Catalyst VBR";
    }
    // Only the two fields that BlockOffset reads are filled in.
    TMpegHeader h;
    h.VersionId = (f.At(p + 1) >> 3) & 3;
    h.ModeIndex = b3 >> 6;
    const std::int64_t x = p + BlockOffset(h);
    if (x + 8 > f.Size() || !(f.Text(x, "Xing") || f.Text(x, "Info"))) {
        return;
    }
    const std::uint32_t flags = f.BigEndian(x + 4);
    // The name follows the optional fields, so its place depends on the flags: with all four set
    // it is 8 + 4 + 4 + 100 + 4 = 120 bytes after the tag's start.
    std::int64_t at = x + 8;
    at += (flags & 1) ? 4 : 0;
    at += (flags & 2) ? 4 : 0;
    at += (flags & 4) ? 100 : 0;
    at += (flags & 8) ? 4 : 0;
    if (at + 9 > f.Size()) {
        return;
    }
    std::string name;
    for (std::int64_t i = 0; i < 9; ++i) {
        std::uint8_t c = f.At(at + i);
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // All nine bytes must be printable and the first four letters, as in "LAME3.99r"; anything
        // else keeps the first guess. The four letters also mean that trimming spaces cannot empty
        // the name.
        if (c < 0x20 || c > 0x7E || (i < 4 && !letter)) {
            return;
        }
        name += static_cast<char>(c);
    }
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    info.Encoder = name;
}

// HeaderPos goes in as the place to start and comes out as the header found, or one past the last
// candidate turned down. Each candidate uses up one try, whether its fields or the missing next
// frame ruled it out.
inline bool ScanFrameHeader(TMpegInfo& info, const std::string& path, std::int32_t tries) {
    if (tries == 0) {
        return false;
    }
    std::optional<TOpenFile> f(std::in_place, path);
    std::int64_t p = info.HeaderPos;
    info.FileSize = std::to_string(f->Size());
    const std::int64_t s = AudioStart(*f);
    if (s + 3 > f->Size()) {
        return false;
    }
    std::uint8_t b1 = 0, b2 = 0, b3 = 0;
    for (bool first = true;; first = false) {
        // The limit counts from the end of the leading tags, not from where this try began, so
        // further tries do not extend the search.
        if (p > s + 32000) {
            return false;
        }
        // The first position is deliberately exempt: starting at the file's end throws from At,
        // while running into the end during the search returns false.
        if (!first && p + 3 > f->Size()) {
            return false;
        }
        std::uint8_t b0 = f->At(p);
        b1 = f->At(p + 1);
        b2 = f->At(p + 2);
        // E0 is left out as second byte, and a third byte above EF would mean bitrate index 15.
        if (b0 == 0xFF && b1 >= 0xE1 && b2 <= 0xEF) {
            break;
        }
        ++p;
    }
    b3 = f->At(p + 3);
    // Closes the file before the calls below open it again, so the recursion does not pile up open
    // files.
    f.reset();
    info.HeaderPos = static_cast<std::int32_t>(p);
    TMpegHeader h;
    h.VersionId = (b1 >> 3) & 3;
    h.LayerId = (b1 >> 1) & 3;
    h.ProtectionBit = b1 & 1;
    h.BitrateIndex = b2 >> 4;
    h.FrequencyIndex = (b2 >> 2) & 3;
    h.PaddingBit = (b2 >> 1) & 1;
    h.PrivateBit = b2 & 1;
    h.ModeIndex = b3 >> 6;
    h.ModeExtIndex = (b3 >> 4) & 3;
    h.CopyrightBit = (b3 >> 3) & 1;
    h.OriginalBit = (b3 >> 2) & 1;
    h.EmphasisIndex = b3 & 3;
    // Reserved version, layer and frequency codes, and the bitrate indexes for free format and
    // invalid, have no usable rate or length to compute with.
    if (h.VersionId == 1 || h.LayerId == 0 || h.BitrateIndex == 15 || h.FrequencyIndex == 3 ||
        h.BitrateIndex == 0) {
        info.HeaderPos = static_cast<std::int32_t>(p + 1);
        // The qualifier turns off argument-dependent lookup, which would also consider functions
        // of this name in MP3Tools because TMpegInfo belongs there.
        return MpegModel::ScanFrameHeader(info, path, tries - 1);
    }
    // A probe needs only the position and valid fields. Returning here also keeps it from probing
    // for a further frame in turn.
    if (info.ProbeOnly) {
        return true;
    }
    info.Version = MP3Tools::VersionNames[h.VersionId];
    info.Layer = MP3Tools::LayerNames[h.LayerId];
    info.Padding = MP3Tools::YesNoNames[h.PaddingBit];
    info.Protection = MP3Tools::YesNoNames[h.ProtectionBit];
    info.Private = MP3Tools::YesNoNames[h.PrivateBit];
    info.Mode = MP3Tools::ModeNames[h.ModeIndex];
    info.ModeExt = MP3Tools::ModeExtNames[h.ModeExtIndex];
    info.Copyright = MP3Tools::YesNoNames[h.CopyrightBit];
    info.Original = MP3Tools::YesNoNames[h.OriginalBit];
    info.Emphasis = MP3Tools::EmphasisNames[h.EmphasisIndex];
    MpegModel::DecodeMpegHeader(info, h, path);
    // With a variable rate FrameLength is only an average and need not land on the next header, so
    // the block itself is proof enough.
    if (info.VBR) {
        return true;
    }
    TMpegInfo second;
    MP3Tools::ClearMpegInfo(second);
    second.ProbeOnly = true;
    second.HeaderPos = static_cast<std::int32_t>(p + info.FrameLength);
    // The probe searches forward, so success alone is not enough: it must have found the header
    // exactly one frame length on. For a frame at 0 of length 417, a header at 420 does not
    // confirm it.
    if (MpegModel::ScanFrameHeader(second, path, 1) && second.HeaderPos == info.HeaderPos + info.FrameLength) {
        return true;
    }
    info.HeaderPos = static_cast<std::int32_t>(p + 1);
    return MpegModel::ScanFrameHeader(info, path, tries - 1);
}

inline void GetMpegInfo(TMpegInfo& info, const std::string& path) {
    MP3Tools::ClearMpegInfo(info);
    info.FileName = path;
    info.HeaderPos = MpegModel::FindAudioStart(path);
    if (info.HeaderPos == -1) {
        return;
    }
    info.Wave = IsRiff(TOpenFile(path));
    // Found is set last, so an error thrown on the way leaves it as cleared, though fields already
    // filled in stay.
    if (MpegModel::ScanFrameHeader(info, path, 8)) {
        MpegModel::IdentifyEncoder(info, path);
        info.Found = true;
    }
}

// The record and the error code (0: none) as one text.
template <typename Get>
std::string Outcome(Get get, const std::string& path) {
    // Declared outside the try so that the fields written before an error survive and are compared
    // along with the code.
    TMpegInfo info;
    int code = 0;
    try {
        get(info, path);
    } catch (const Platform::EFileError& e) {
        code = e.Code();
    }
    std::ostringstream out;
    out << "error " << code << "\n"
        << "FileName " << info.FileName << "\nFileSize " << info.FileSize.str() << "\nSeconds "
        << info.Seconds.str() << "\nDuration " << info.Duration.str() << "\nFrames " << info.Frames.str()
        << "\nLayer " << info.Layer.str() << "\nVersion " << info.Version.str() << "\nBitrate "
        << info.Bitrate.str() << "\nFrequency " << info.Frequency.str() << "\nMode " << info.Mode.str()
        << "\nModeExt " << info.ModeExt.str() << "\nOriginal " << info.Original.str() << "\nProtection "
        << info.Protection.str() << "\nPadding " << info.Padding.str() << "\nPrivate " << info.Private.str()
        << "\nCopyright " << info.Copyright.str() << "\nEmphasis " << info.Emphasis.str() << "\nEncoder "
        << info.Encoder.str() << "\nHeaderPos " << info.HeaderPos << "\nFrameLength " << info.FrameLength
        << "\nFrameSize " << info.FrameSize << "\nWave " << info.Wave << "\nVBR " << info.VBR << "\nFound "
        << info.Found << "\n";
    return out.str();
}

}  // namespace MpegModel
