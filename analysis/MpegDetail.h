// Internals of the stream analysis: the bytes of one file, read at once, and the
// routines that work on them.
//
// Every read of the frame-header search lies below kStreamWindow: candidates at offsets up
// to kSearchLimit (4 header bytes), the Xing block 36..292 bytes after a header, the
// 8-byte encoder fingerprint, and the RIFF "data" search up to offset 2000 + 4. Reading
// that window once and answering from memory gives the same bytes, and the same
// end-of-file errors, as opening the file and reading at each offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/MP3Tools.h"

namespace MP3Tools::Detail {

inline constexpr std::int64_t kSearchLimit = 32000;  // last offset examined for a header
inline constexpr std::int64_t kXingOffset = 36;      // Xing block, from the header's first byte
inline constexpr std::size_t kXingSize = 256;
inline constexpr std::int64_t kStreamWindow = kSearchLimit + kXingOffset + kXingSize;

class TStreamBytes {
public:
    // Opens the file read-only and takes its size. The file stays open until the object
    // goes; its first bytes are read as the reads ask for them (4 KB first, then doubling
    // up to kStreamWindow). Raises EFileError when the file cannot be opened or read; with
    // missingIsNone, a path that names no file (none, or a folder) gives Missing() instead.
    explicit TStreamBytes(const std::string& path, bool missingIsNone = false);

    bool Missing() const noexcept { return !file_.has_value(); }
    const std::string& Path() const noexcept { return file_->Path(); }
    std::int64_t Size() const noexcept { return size_; }

    // Exactly n bytes at offset. A range outside 0..Size() raises the file layer's
    // end-of-file error; a range beyond the window is read from the file.
    void Read(std::int64_t offset, void* out, std::size_t n) const;

    // Points at the bytes from offset on that are in memory, loading more when needed;
    // gives how many (at most want), 0 when offset lies outside the window.
    std::size_t Available(std::int64_t offset, std::size_t want, const std::uint8_t*& bytes) const;

private:
    static constexpr std::int64_t kFirstRead = 4096;
    // Loads the window up to at least end (within it); false when the file ends sooner.
    bool Load(std::int64_t end) const;

    std::optional<Platform::TFile> file_;
    std::int64_t size_ = 0;
    std::int64_t limit_ = 0;  // the window: min(size, kStreamWindow)
    // Left uninitialised: only the first loaded_ bytes are ever looked at.
    mutable std::array<std::uint8_t, static_cast<std::size_t>(kStreamWindow)> head_;
    mutable std::int64_t loaded_ = 0;
    mutable bool shortRead_ = false;  // the file ended before the window did (it shrank)
};

// The routines of MP3Tools.h over bytes already read; the public ones read the file first.
std::int32_t FindAudioStart(const TStreamBytes& bytes);
bool ScanFrameHeader(TMpegInfo& info, const TStreamBytes& bytes, std::int32_t tries);
void DecodeMpegHeader(TMpegInfo& info, const TMpegHeader& header, const TStreamBytes& bytes);
void IdentifyEncoder(TMpegInfo& info, const TStreamBytes& bytes);

// Splits header bytes B1..B3 into their fields.
TMpegHeader SplitHeader(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
// Sets the ten header texts from the name tables.
void SetHeaderTexts(TMpegInfo& info, const TMpegHeader& header);

}  // namespace MP3Tools::Detail
