// Frame-header search: the WAVE wrapper test, the audio start and end behind the tags,
// the search with its tries and confirmation, and the entry that fills one TMpegInfo.
//
// The search is written as a loop over positions; a rejected candidate starts the next
// round from the byte after it, as a fresh search call would, so the try count, the
// positions and the reads (with their end-of-file errors) are those of a search that
// calls itself once per try. The reads are served by TStreamBytes (see MpegDetail.h).
#include <algorithm>
#include <cstring>
#include <optional>

#include "analysis/MP3Tools.h"
#include "analysis/MpegDetail.h"
#include "analysis/TagBlock.h"
#include "text/Ascii.h"

namespace MP3Tools {

namespace Detail {

namespace {

// Compares four bytes with an ASCII tag, folding only the letters A-Z and a-z.
bool SameLetters(const std::uint8_t* bytes, const char* tag) {
    return Text::SameIgnoringAsciiCase(std::string_view(reinterpret_cast<const char*>(bytes), 4), tag);
}

}  // namespace

// ---------------------------------------------------------------------------
// The bytes of one file

TStreamBytes::TStreamBytes(const std::string& path, bool missingIsNone) {
    // Open first and ask whether the file exists only when that fails: one system call
    // less per file than asking first, the same outcome.
    try {
        file_.emplace(path, Platform::TFile::Access::Read);
    } catch (const EFileError&) {
        if (missingIsNone && !Platform::FileExists(path)) {
            return;
        }
        throw;
    }
    size_ = file_->SizeAtOpen();
}

void TStreamBytes::Rebase(std::int64_t base) const {
    if (base == base_) {
        return;
    }
    if (base > base_ && base < base_ + loaded_) {
        const std::int64_t drop = base - base_;
        std::memmove(head_.data(), head_.data() + drop, static_cast<std::size_t>(loaded_ - drop));
        loaded_ -= drop;
    } else {
        loaded_ = 0;
        shortRead_ = false;
    }
    base_ = base;
}

bool TStreamBytes::Load(std::int64_t end) const {
    const std::int64_t limit = std::min(size_, base_ + kStreamWindow);
    if (end > limit) {
        return false;
    }
    const std::int64_t loadedEnd = base_ + loaded_;
    if (loadedEnd < end && !shortRead_) {
        const std::int64_t target = std::min(limit, std::max({end, base_ + 2 * loaded_, base_ + kFirstRead}));
        const auto want = static_cast<std::size_t>(target - loadedEnd);
        const std::size_t got = file_->ReadAt(loadedEnd, head_.data() + loaded_, want);
        loaded_ += static_cast<std::int64_t>(got);
        shortRead_ = got < want;
    }
    return base_ + loaded_ >= end;
}

void TStreamBytes::Read(std::int64_t offset, void* out, std::size_t n) const {
    const auto count = static_cast<std::int64_t>(n);
    if (offset < 0 || offset > size_ - count) {
        throw EFileError(Platform::kEndOfFileCode, file_->Path(), "Cannot read");
    }
    if (offset >= base_ && Load(offset + count)) {
        std::memcpy(out, head_.data() + (offset - base_), n);
        return;
    }
    // Outside the window (a caller's own start position) or a file that shrank meanwhile.
    file_->ReadExact(offset, out, n);
}

std::size_t TStreamBytes::Available(std::int64_t offset, std::size_t want, const std::uint8_t*& bytes) const {
    const std::int64_t limit = std::min(size_, base_ + kStreamWindow);
    if (offset < base_ || !Load(std::min(offset + 1, limit)) || offset >= base_ + loaded_) {
        return 0;
    }
    bytes = head_.data() + (offset - base_);
    return std::min(want, static_cast<std::size_t>(base_ + loaded_ - offset));
}

void TStreamBytes::ReadNearEnd(std::int64_t offset, void* out, std::size_t n) const {
    const auto count = static_cast<std::int64_t>(n);
    if (offset >= base_ && offset + count <= base_ + loaded_) {
        std::memcpy(out, head_.data() + (offset - base_), n);
        return;
    }
    if (tailStart_ < 0) {
        tailStart_ = std::max<std::int64_t>(0, size_ - kTailRead);
        tail_.resize(static_cast<std::size_t>(size_ - tailStart_));
        tail_.resize(file_->ReadAt(tailStart_, tail_.data(), tail_.size()));
    }
    if (offset >= tailStart_ && offset + count <= tailStart_ + static_cast<std::int64_t>(tail_.size())) {
        std::memcpy(out, tail_.data() + (offset - tailStart_), n);
        return;
    }
    Read(offset, out, n);
}

// ---------------------------------------------------------------------------
// Leading and trailing tags

namespace {

// ID3v2 header, at the start of the file and at the end of each tag before the audio:
//   0  3  "ID3"
//   3  1  major version 2, 3 or 4       4  1  revision, not 0xFF
//   5  1  flags; 0x10 (version 4): a 10-byte footer follows the tag
//   6  4  size of what follows the header, 7 bits a byte (each byte below 0x80)
constexpr std::size_t kId3v2HeaderSize = 10;
constexpr std::uint8_t kId3v2FooterFlag = 0x10;
// Lyrics3v2, just before the ID3v1 block: "LYRICSBEGIN", the fields, then its last 15 bytes:
//   0  6  size of the block without these 15 bytes, six decimal digits
//   6  9  "LYRICS200"
constexpr std::size_t kLyrics3EndSize = 15;
// APEv2 footer, the last 32 bytes of the tag:
//   0  8  "APETAGEX"                    8  4  version
//  12  4  size of the items and the footer, little-endian
//  16  4  item count                   20  4  flags, little-endian; bit 31: a 32-byte
//                                             header stands before the items
//  24  8  reserved
constexpr std::size_t kApeFooterSize = 32;
constexpr std::uint32_t kApeHeaderFlag = 0x80000000u;
constexpr std::int64_t kLargestOffset = 0x7FFFFFFF;

std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// The end of the ID3v2 tag whose header h stands at offset, or nothing when h is none or
// the tag would end past the file (or beyond 32-bit offsets).
std::optional<std::int64_t> Id3v2End(const std::uint8_t* h, std::int64_t offset, std::int64_t fileSize) {
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4 || h[4] == 0xFF) {
        return std::nullopt;
    }
    std::int64_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (h[i] >= 0x80) {
            return std::nullopt;
        }
        size = (size << 7) | h[i];
    }
    const bool footer = h[3] == 4 && (h[5] & kId3v2FooterFlag) != 0;
    const std::int64_t end = offset + static_cast<std::int64_t>(kId3v2HeaderSize) + size + (footer ? 10 : 0);
    if (end > fileSize || end > kLargestOffset) {
        return std::nullopt;
    }
    return end;
}

// The size of the Lyrics3v2 block whose last 15 bytes are end15 (the 15 counted too).
std::optional<std::int64_t> Lyrics3Size(const std::uint8_t* end15) {
    if (std::memcmp(end15 + 6, "LYRICS200", 9) != 0) {
        return std::nullopt;
    }
    std::int64_t size = 0;
    for (int i = 0; i < 6; ++i) {
        if (end15[i] < '0' || end15[i] > '9') {
            return std::nullopt;
        }
        size = size * 10 + (end15[i] - '0');
    }
    return size + static_cast<std::int64_t>(kLyrics3EndSize);
}

// The size of the APEv2 tag whose 32-byte footer is given, its header included.
std::optional<std::int64_t> ApeSize(const std::uint8_t* footer) {
    if (std::memcmp(footer, "APETAGEX", 8) != 0) {
        return std::nullopt;
    }
    const std::uint32_t size = LittleEndian32(footer + 12);  // items and footer
    if (size < kApeFooterSize) {
        return std::nullopt;
    }
    const bool header = (LittleEndian32(footer + 20) & kApeHeaderFlag) != 0;
    return std::int64_t{size} + (header ? static_cast<std::int64_t>(kApeFooterSize) : 0);
}

}  // namespace

bool TStreamBytes::IsRiff() const {
    if (!riff_) {
        std::uint8_t tag[4];
        riff_ = size_ >= 4 && (Read(0, tag, sizeof tag), SameLetters(tag, "RIFF"));
    }
    return *riff_;
}

std::int64_t TStreamBytes::AudioStart() const {
    if (audioStart_) {
        return *audioStart_;
    }
    std::int64_t start = 0;
    if (!IsRiff()) {
        // Stacked tags: each one's end is where the next may begin. The window moves with
        // the position, so the header of a further tag and the audio after it are one read.
        for (;;) {
            std::uint8_t header[kId3v2HeaderSize];
            if (start + static_cast<std::int64_t>(sizeof header) > size_) {
                break;
            }
            Rebase(start);
            Read(start, header, sizeof header);
            const auto end = Id3v2End(header, start, size_);
            if (!end) {
                break;
            }
            start = *end;
        }
    }
    Rebase(start);
    audioStart_ = start;
    return start;
}

std::int64_t TStreamBytes::AudioBytes() const {
    if (!audioBytes_) {
        audioBytes_ = FindAudioBytes() - AudioStart();
    }
    return *audioBytes_;
}

// The end of the audio: the file's end less the ID3v1 block, a Lyrics3v2 block before it
// and an APEv2 tag before those. A block counts only when it begins at or after the audio
// start; the first that does not ends the look.
std::int64_t TStreamBytes::FindAudioBytes() const {
    const std::int64_t start = AudioStart();
    std::int64_t end = size_;
    if (size_ > kTagSize) {
        std::uint8_t marker[3];
        ReadNearEnd(size_ - kTagSize, marker, sizeof marker);
        if (IsTagMarker(marker)) {
            if (size_ - kTagSize < start) {
                return end;
            }
            end -= kTagSize;
            std::uint8_t lyrics[kLyrics3EndSize];
            if (end >= static_cast<std::int64_t>(sizeof lyrics)) {
                ReadNearEnd(end - static_cast<std::int64_t>(sizeof lyrics), lyrics, sizeof lyrics);
                if (const auto size = Lyrics3Size(lyrics)) {
                    if (end - *size < start) {
                        return end;
                    }
                    end -= *size;
                }
            }
        }
    }
    std::uint8_t footer[kApeFooterSize];
    if (end >= static_cast<std::int64_t>(sizeof footer)) {
        ReadNearEnd(end - static_cast<std::int64_t>(sizeof footer), footer, sizeof footer);
        if (const auto size = ApeSize(footer); size && end - *size >= start) {
            end -= *size;
        }
    }
    return end;
}

// ---------------------------------------------------------------------------
// WAVE wrapper

namespace {

constexpr std::int64_t kMinStreamFile = 257;  // 256 bytes or fewer: nothing to analyse
constexpr std::int64_t kLastDataTagPos = 2000;
constexpr std::int32_t kChunkHeaderSize = 8;  // "data" and its 4-byte length

}  // namespace

std::int32_t FindAudioStart(const TStreamBytes& bytes) {
    if (bytes.Size() < kMinStreamFile) {
        return -1;
    }
    if (!bytes.IsRiff()) {
        return static_cast<std::int32_t>(bytes.AudioStart());  // at most 2^31 - 1
    }
    // A byte-wise search for the first "data", starting on the RIFF tag itself; the chunk
    // structure is not parsed.
    std::uint8_t tag[4];
    for (std::int64_t i = 0; i <= kLastDataTagPos && i + 4 <= bytes.Size(); ++i) {
        bytes.Read(i, tag, sizeof tag);
        if (SameLetters(tag, "data")) {
            return static_cast<std::int32_t>(i) + kChunkHeaderSize;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Header search

namespace {

// Bytes B0..B2 that may begin a header: sync, B1 not 0xE0, bit-rate index not 15.
bool IsCandidate(const std::uint8_t* b) { return b[0] == 0xFF && b[1] >= 0xE1 && b[2] <= 0xEF; }

// Reserved version, reserved layer, bad or free-format bit rate, reserved frequency.
bool IsValid(const TMpegHeader& h) {
    return h.VersionId != 1 && h.LayerId != 0 && h.BitrateIndex != 15 && h.FrequencyIndex != 3 &&
           h.BitrateIndex != 0;
}

// The first position from p on that may hold a candidate (a 0xFF) among the positions the
// search still examines (up to limit, three bytes left); past them when there is none.
// Skipping the others changes nothing: they cost no try and read nothing that could fail.
std::int64_t NextSyncByte(const TStreamBytes& bytes, std::int64_t p, std::int64_t limit) {
    const std::int64_t last = std::min(limit, bytes.Size() - 3);
    while (p <= last) {
        const std::uint8_t* window = nullptr;
        const std::size_t n = bytes.Available(p, static_cast<std::size_t>(last - p + 1), window);
        if (n == 0) {
            return p;  // not in memory: the loop reads byte by byte
        }
        if (const void* sync = std::memchr(window, 0xFF, n)) {
            return p + (static_cast<const std::uint8_t*>(sync) - window);
        }
        p += static_cast<std::int64_t>(n);
    }
    return p;
}

// True when a valid header lies exactly at expected: a probe with one try, which takes
// the first candidate at or after expected and reads it like any search would.
bool HeaderFollows(const TStreamBytes& bytes, std::int64_t expected, std::int64_t limit) {
    if (expected > limit) {
        return false;  // beyond the search limit: the probe reads nothing
    }
    TMpegInfo probe;
    ClearMpegInfo(probe);
    probe.ProbeOnly = true;
    probe.HeaderPos = static_cast<std::int32_t>(expected);
    return ScanFrameHeader(probe, bytes, 1) && probe.HeaderPos == expected;
}

}  // namespace

bool ScanFrameHeader(TMpegInfo& info, const TStreamBytes& bytes, std::int32_t tries) {
    if (tries == 0) {
        return false;
    }
    info.FileSize = std::to_string(bytes.Size());
    // The limit counts from the audio start, wherever this call starts; with fewer than
    // three bytes of audio there is nothing to look at.
    const std::int64_t start = bytes.AudioStart();
    if (start + 3 > bytes.Size()) {
        return false;
    }
    const std::int64_t limit = start + kSearchLimit;
    std::int64_t p = info.HeaderPos;
    bool firstPass = true;  // the first pass of a search call reads without the end test
    for (;;) {
        // Step to the next position that may hold a candidate; the end ends the search.
        if (!firstPass) {
            p = NextSyncByte(bytes, p, limit);
            if (p + 3 > bytes.Size()) {
                return false;
            }
        }
        if (p > limit) {
            return false;
        }
        firstPass = false;

        // The byte test: positions that fail it cost no try.
        std::uint8_t b[4];
        bytes.Read(p, b, 3);
        if (!IsCandidate(b)) {
            ++p;
            continue;
        }

        // The candidate's fields, its values, and the confirmation of constant-rate frames.
        bytes.Read(p + 3, b + 3, 1);
        info.HeaderPos = static_cast<std::int32_t>(p);
        const TMpegHeader header = SplitHeader(b[1], b[2], b[3]);
        if (IsValid(header)) {
            if (info.ProbeOnly) {
                return true;
            }
            SetHeaderTexts(info, header);
            DecodeMpegHeader(info, header, bytes);
            // A VBR file is taken on its first valid header; a constant-rate one needs a
            // valid header exactly one frame length further on.
            if (info.VBR || HeaderFollows(bytes, p + info.FrameLength, limit)) {
                return true;
            }
        }

        // Rejected: the next search call starts on the byte after it, with one try less.
        info.HeaderPos = static_cast<std::int32_t>(p + 1);
        if (--tries == 0) {
            return false;
        }
        ++p;
        firstPass = true;
    }
}

}  // namespace Detail

// ---------------------------------------------------------------------------
// Entry points

std::int32_t FindAudioStart(const std::string& path) {
    const Detail::TStreamBytes bytes(path, true);
    return bytes.Missing() ? -1 : Detail::FindAudioStart(bytes);
}

bool ScanFrameHeader(TMpegInfo& info, const std::string& path, std::int32_t tries) {
    if (tries == 0) {
        return false;  // the file is not touched
    }
    return Detail::ScanFrameHeader(info, Detail::TStreamBytes(path), tries);
}

void GetMpegInfo(TMpegInfo& info, const std::string& path) {
    constexpr std::int32_t kTries = 8;
    ClearMpegInfo(info);
    info.FileName = path;
    info.HeaderPos = -1;
    const Detail::TStreamBytes bytes(path, true);
    if (bytes.Missing()) {
        return;
    }
    info.HeaderPos = Detail::FindAudioStart(bytes);
    if (info.HeaderPos == -1) {
        return;
    }
    info.Wave = bytes.IsRiff();
    if (Detail::ScanFrameHeader(info, bytes, kTries)) {
        Detail::IdentifyEncoder(info, bytes);
        info.Found = true;
    }
}

}  // namespace MP3Tools
