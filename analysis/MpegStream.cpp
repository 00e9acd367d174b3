// Frame-header search: the WAVE wrapper test, the search with its tries and confirmation,
// and the entry that fills one TMpegInfo.
//
// The search is written as a loop over positions; a rejected candidate starts the next
// round from the byte after it, as a fresh search call would, so the try count, the
// positions and the reads (with their end-of-file errors) are those of a search that
// calls itself once per try. All reads come from one window read at the start.
#include <algorithm>
#include <cstring>
#include <optional>

#include "analysis/MP3Tools.h"
#include "analysis/MpegDetail.h"

namespace MP3Tools {

namespace Detail {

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
    limit_ = std::clamp<std::int64_t>(size_, 0, kStreamWindow);
}

bool TStreamBytes::Load(std::int64_t end) const {
    if (end > limit_) {
        return false;
    }
    if (loaded_ < end && !shortRead_) {
        const std::int64_t target = std::min(limit_, std::max({end, 2 * loaded_, kFirstRead}));
        const auto want = static_cast<std::size_t>(target - loaded_);
        const std::size_t got = file_->ReadAt(loaded_, head_.data() + loaded_, want);
        loaded_ += static_cast<std::int64_t>(got);
        shortRead_ = got < want;
    }
    return loaded_ >= end;
}

void TStreamBytes::Read(std::int64_t offset, void* out, std::size_t n) const {
    const auto count = static_cast<std::int64_t>(n);
    if (offset < 0 || offset > size_ - count) {
        throw EFileError(Platform::kEndOfFileCode, file_->Path(), "Cannot read");
    }
    if (Load(offset + count)) {
        std::memcpy(out, head_.data() + offset, n);
        return;
    }
    // Beyond the window (a caller's own start position) or a file that shrank meanwhile.
    file_->ReadExact(offset, out, n);
}

std::size_t TStreamBytes::Available(std::int64_t offset, std::size_t want, const std::uint8_t*& bytes) const {
    if (offset < 0 || !Load(std::min(offset + 1, limit_)) || offset >= loaded_) {
        return 0;
    }
    bytes = head_.data() + offset;
    return std::min(want, static_cast<std::size_t>(loaded_ - offset));
}

// ---------------------------------------------------------------------------
// WAVE wrapper

namespace {

constexpr std::int64_t kMinStreamFile = 257;  // 256 bytes or fewer: nothing to analyse
constexpr std::int64_t kLastDataTagPos = 2000;
constexpr std::int32_t kChunkHeaderSize = 8;  // "data" and its 4-byte length

// Compares four bytes with an ASCII tag, folding only the letters A-Z and a-z.
bool SameLetters(const std::uint8_t* bytes, const char* tag) {
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (int i = 0; i < 4; ++i) {
        if (fold(bytes[i]) != fold(static_cast<unsigned char>(tag[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::int32_t FindAudioStart(const TStreamBytes& bytes) {
    if (bytes.Size() < kMinStreamFile) {
        return -1;
    }
    std::uint8_t tag[4];
    bytes.Read(0, tag, sizeof tag);
    if (!SameLetters(tag, "RIFF")) {
        return 0;
    }
    // A byte-wise search for the first "data", starting on the RIFF tag itself; the chunk
    // structure is not parsed.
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
// search still examines (up to the limit, three bytes left); past them when there is none.
// Skipping the others changes nothing: they cost no try and read nothing that could fail.
std::int64_t NextSyncByte(const TStreamBytes& bytes, std::int64_t p) {
    const std::int64_t last = std::min(kSearchLimit, bytes.Size() - 3);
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
bool HeaderFollows(const TStreamBytes& bytes, std::int64_t expected) {
    if (expected > kSearchLimit) {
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
    std::int64_t p = info.HeaderPos;
    bool firstPass = true;  // the first pass of a search call reads without the end test
    for (;;) {
        if (p > kSearchLimit) {
            return false;
        }
        if (!firstPass && p + 3 > bytes.Size()) {
            return false;
        }
        std::uint8_t b[4];
        if (!firstPass) {
            p = NextSyncByte(bytes, p);
            if (p > kSearchLimit || p + 3 > bytes.Size()) {
                continue;  // the tests above end the search
            }
        }
        firstPass = false;
        bytes.Read(p, b, 3);
        if (!IsCandidate(b)) {
            ++p;  // no candidate, no try
            continue;
        }
        bytes.Read(p + 3, b + 3, 1);
        info.HeaderPos = static_cast<std::int32_t>(p);
        const TMpegHeader header = SplitHeader(b[1], b[2], b[3]);
        if (IsValid(header)) {
            if (info.ProbeOnly) {
                return true;
            }
            SetHeaderTexts(info, header);
            DecodeMpegHeader(info, header, bytes);
            // A Xing VBR file is taken on its first valid header; a constant-rate one needs
            // a valid header exactly one frame length further on.
            if (info.VBR || HeaderFollows(bytes, p + info.FrameLength)) {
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
    info.Wave = info.HeaderPos != 0;
    if (Detail::ScanFrameHeader(info, bytes, kTries)) {
        Detail::IdentifyEncoder(info, bytes);
        info.Found = true;
    }
}

}  // namespace MP3Tools
