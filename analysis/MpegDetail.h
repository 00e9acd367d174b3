// Internals of the stream analysis: the bytes of one file, read on demand, and the
// routines that work on them.
//
// A file is read in a few pieces, each once: its first 4 KB (the RIFF or ID3v2 header),
// the 10-byte header of each further stacked ID3v2 tag, a window from the audio start
// that grows as the header search asks for it (4 KB first, then doubling, at most
// kStreamWindow: candidates up to kSearchLimit bytes after the start, the 292 bytes that
// follow a header), and its last 4 KB for the trailing tags. A read outside those pieces
// goes to the file, so the bytes and the end-of-file errors are those of reading the file
// at each offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/MP3Tools.h"

namespace MP3Tools::Detail {

inline constexpr std::int64_t kSearchLimit = 32000;  // last offset examined, from the audio start
inline constexpr std::size_t kFrameRead = 292;       // bytes read from a header for its Xing block
inline constexpr std::int64_t kStreamWindow = kSearchLimit + kFrameRead;

class TStreamBytes {
public:
    // Opens the file read-only and takes its size. The file stays open until the object
    // goes. Raises EFileError when the file cannot be opened or read; with missingIsNone,
    // a path that names no file (none, or a folder) gives Missing() instead.
    explicit TStreamBytes(const std::string& path, bool missingIsNone = false);

    bool Missing() const noexcept { return !file_.has_value(); }
    const std::string& Path() const noexcept { return file_->Path(); }
    std::int64_t Size() const noexcept { return size_; }

    // Exactly n bytes at offset. A range outside 0..Size() raises the file layer's
    // end-of-file error.
    void Read(std::int64_t offset, void* out, std::size_t n) const;

    // Points at the bytes from offset on that are in the window, loading more when needed;
    // gives how many (at most want), 0 when offset lies outside the window.
    std::size_t Available(std::int64_t offset, std::size_t want, const std::uint8_t*& bytes) const;

    // The file begins with "RIFF" in any letter case.
    bool IsRiff() const;
    // Where the audio begins: after the leading ID3v2 tags, 0 for a RIFF file.
    std::int64_t AudioStart() const;
    // The bytes from the audio start to the trailing tags (ID3v1, Lyrics3v2, APEv2).
    std::int64_t AudioBytes() const;

private:
    static constexpr std::int64_t kFirstRead = 4096;
    static constexpr std::int64_t kTailRead = 4096;

    // Moves the window to begin at base, keeping the bytes it already holds from there.
    void Rebase(std::int64_t base) const;
    // Loads the window up to at least end; false when end lies outside it or the file.
    bool Load(std::int64_t end) const;
    // n bytes at offset from the tail piece when it holds them, else as Read does.
    void ReadNearEnd(std::int64_t offset, void* out, std::size_t n) const;
    std::int64_t FindAudioBytes() const;

    std::optional<Platform::TFile> file_;
    std::int64_t size_ = 0;
    // The window: bytes base_ .. base_ + loaded_ of the file, at most kStreamWindow of them.
    // Left uninitialised: only the first loaded_ bytes are ever looked at.
    mutable std::array<std::uint8_t, static_cast<std::size_t>(kStreamWindow)> head_;
    mutable std::int64_t base_ = 0;
    mutable std::int64_t loaded_ = 0;
    mutable bool shortRead_ = false;  // the file ended before the window did (it shrank)
    mutable std::optional<bool> riff_;
    mutable std::optional<std::int64_t> audioStart_;
    mutable std::optional<std::int64_t> audioBytes_;
    mutable std::vector<std::uint8_t> tail_;  // the last bytes of the file, from tailStart_
    mutable std::int64_t tailStart_ = -1;
};

// The routines of MP3Tools.h over the bytes of an open file; the public ones open it first.
std::int32_t FindAudioStart(const TStreamBytes& bytes);
bool ScanFrameHeader(TMpegInfo& info, const TStreamBytes& bytes, std::int32_t tries);
void DecodeMpegHeader(TMpegInfo& info, const TMpegHeader& header, const TStreamBytes& bytes);
void IdentifyEncoder(TMpegInfo& info, const TStreamBytes& bytes);

// Splits header bytes B1..B3 into their fields.
TMpegHeader SplitHeader(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
// Sets the ten header texts from the name tables.
void SetHeaderTexts(TMpegInfo& info, const TMpegHeader& header);

}  // namespace MP3Tools::Detail
