// MP3Tools: the ID3v1 block at the end of an MP3 file and the facts of its MPEG audio stream.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/BoundedText.h"
#include "platform/File.h"

namespace MP3Tools {

using Platform::EFileError;

// ---------------------------------------------------------------------------
// Tag block
//
// The last 128 bytes of a tagged file:
//   offset   0   3  "TAG" (any letter case when read, capitals when written)
//   offset   3  30  title        offset  63  30  album
//   offset  33  30  artist       offset  93   4  year
//   offset  97  30  comment, or  97 28 comment + 125 = 0 + 126 = track (ID3v1.1)
//   offset 127   1  genre byte: index into GenreNames, 255 for none
// Texts are stored unconverted and unterminated; unused bytes are written as 0.

inline constexpr int kTagSize = 128;
inline constexpr int kTitleOffset = 3;
inline constexpr int kArtistOffset = 33;
inline constexpr int kAlbumOffset = 63;
inline constexpr int kYearOffset = 93;
inline constexpr int kCommentOffset = 97;
inline constexpr int kTrackMarkerOffset = 125;
inline constexpr int kTrackOffset = 126;
inline constexpr int kGenreOffset = 127;
inline constexpr std::uint8_t kNoGenre = 255;

// One tag as display texts.
struct TTagData {
    TBoundedText<3> Id;        // the block's first three bytes as read
    TBoundedText<30> Title;
    TBoundedText<30> Artist;
    TBoundedText<30> Album;
    TBoundedText<4> Year;
    TBoundedText<30> Comment;  // at most 28 characters reach the file when a track is written
    TBoundedText<30> Genre;    // a GenreNames entry, "-" for none
    TBoundedText<3> Track;     // "1".."255"; empty: track slot without a number; "-": no slot
    bool Present = false;      // filled from a tag in a file
};

// Empties every text and clears Present.
void ClearTag(TTagData& tag);

// A template written to many files: each text of filled that is not empty replaces that
// text of tag; an empty one keeps the file's own value. Id and Present stay tag's.
TTagData ApplyTemplate(const TTagData& tag, const TTagData& filled);

// A tag text that is not a number ("'ab' is not a valid integer value").
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// Genre table

inline constexpr int kGenreCount = 149;
// Indexed by the genre byte 0..148; entry 148 is "-".
extern const std::array<std::string_view, kGenreCount> GenreNames;

// Appends the 149 names in index order ("-" last); does not empty the list first.
void FillGenreList(std::vector<std::string>& list);
// The lowest index whose name equals the whole text (case counts); 255 when none does.
std::uint8_t GenreIndex(const std::string& name);

// ---------------------------------------------------------------------------
// Tag file operations
//
// Each opens the file, does its work and closes it again on every path. Failures of the
// file layer raise EFileError with the system's error code. Only regular files are read or
// written: a device, FIFO or socket (also behind a link) raises "Not a regular file"
// (Platform::kNotRegularFileCode) with nothing written, and an append that fails leaves
// the file exactly as it was. An in-place write that fails puts the old block back; its
// error says "Cannot write (the old tag is back)", or "(the tag may be damaged)" when that
// failed too.
//
// The routines that write (WriteTag, RemoveTag, UpdateTag) hold the file's writers' lock
// from their look at the tag to the end of the write, so Tagvane's writers, in any number
// of processes, take turns; a lock that another holds for longer than kWriteLockWait
// raises Platform::kLockBusyCode naming the file, with nothing written.
inline constexpr std::chrono::seconds kWriteLockWait{5};

// The file is longer than 128 bytes and its last 128 begin with "TAG" in any case.
// Raises EFileError for a missing file.
bool TagPresent(const std::string& path);
// Fills tag from the file; the empty record (Present false) when there is no file or tag.
void ReadTag(TTagData& tag, const std::string& path);
// ReadTag that also tells whether a file was there: false for a missing path or a folder.
bool ReadTagIfFile(TTagData& tag, const std::string& path);
// Writes tag over the file's block, or appends one. Returns silently when the file cannot
// be made writable; raises EConvertError (file unchanged) for a Track that is no number.
void WriteTag(TTagData tag, const std::string& path, bool ClearReadOnly);
// Sees a write's file under its writers' lock: Before just before the first byte changes,
// with the file (open, so more of it may be read) as it is then; After once the write is
// done, with what it left.
struct TWriteStart {
    std::int64_t size = 0;
    std::int64_t time = 0;      // the modification time, in the units of TFileTimes
    std::string_view block;     // the ID3v1 block; empty: none
    bool madeWritable = false;  // the write cleared the file's read-only attribute
};
struct TWriteEnd {
    std::int64_t size = 0;
    std::int64_t time = 0;
    std::string_view tail;  // the last 128 bytes (fewer in a shorter file)
};
struct TWriteWatch {
    std::function<void(const Platform::TFile& file, const TWriteStart& start)> Before;
    std::function<void(const TWriteEnd& end)> After;
};
// Cuts the block off; false when there is none or the file cannot be made writable.
bool RemoveTag(const std::string& path, bool ClearReadOnly, const TWriteWatch* watch = nullptr);
// True when the file may be written now; clears the read-only attribute if allowed.
// False for a missing file. Never raises.
bool EnsureWritable(const std::string& path, bool ClearReadOnly);
// True when EnsureWritable(path, true) would give true: the file may be written now, or
// its read-only attribute could be cleared. Changes nothing; false for a missing file.
// Never raises.
bool CanMakeWritable(const std::string& path);
// Opens the file with the desktop's default application. Never raises or reports.
void PlayFile(const std::string& path);

// What UpdateTag did. Kept: the file was there and writable but its edit asked for no
// write. Unchanged, only with skipSame: the file's block already held the very bytes.
enum class TUpdateResult { Written, NoFile, NotWritable, Kept, Unchanged };
// Reads the file's tag (the empty record when it has none), passes it to edit, and writes
// what edit gives back, all through one open. NoFile and NotWritable write nothing; errors
// as ReadTag and WriteTag raise them, and an error that edit raises, with nothing written.
// With skipSame a block that would be written over a block of the same 128 bytes is not
// written at all, so the file keeps its time.
TUpdateResult UpdateTag(const std::string& path, bool ClearReadOnly,
                        const std::function<TTagData(const TTagData&)>& edit, bool skipSame = false,
                        const TWriteWatch* watch = nullptr);
// The record as a file holds it after WriteTag: texts cut to their widths, the comment to
// 28 characters when a track is written, a genre that is no name of the table as none, Id
// "TAG" and Present set. Raises EConvertError for a Track that is no number.
TTagData StoredTag(const TTagData& tag);

// ---------------------------------------------------------------------------
// Stream records

// The stream facts of one file, as display texts.
struct TMpegInfo {
    std::string FileName;          // the path given to GetMpegInfo (paths are never cut)
    TBoundedText<15> FileSize;     // size in bytes, decimal (64-bit)
    TBoundedText<5> Seconds;       // play time in whole seconds
    TBoundedText<10> Duration;     // FormatDuration text
    TBoundedText<10> Frames;
    TBoundedText<10> Layer;
    TBoundedText<10> Version;
    TBoundedText<15> Bitrate;      // kbit/s
    TBoundedText<10> Frequency;    // with " kHz"
    TBoundedText<15> Mode;
    TBoundedText<10> ModeExt;
    TBoundedText<5> Original;      // "no" / "yes"
    TBoundedText<5> Protection;
    TBoundedText<5> Padding;
    TBoundedText<5> Private;
    TBoundedText<5> Copyright;
    TBoundedText<10> Emphasis;
    TBoundedText<50> Encoder;      // "-" when none was identified
    std::int32_t HeaderPos = 0;    // search start, then the accepted header; -1: nothing to analyse
    std::int32_t FrameLength = 0;  // bytes from this header to the next
    std::int32_t FrameSize = 0;    // frame length before padding; VBR: average bytes per frame
    bool ProbeOnly = false;        // ScanFrameHeader only looks for a valid header
    bool Wave = false;             // MPEG data inside a RIFF/WAVE file
    bool VBR = false;              // a Xing VBR header was found
    bool Found = false;            // a frame header was accepted
};

// The fields of one 4-byte frame header B0..B3 (B0 = 0xFF).
struct TMpegHeader {
    std::uint16_t VersionId = 0;       // B1 bits 4-3: 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    std::uint16_t LayerId = 0;         // B1 bits 2-1: 0 reserved, 1 III, 2 II, 3 I
    std::uint16_t ProtectionBit = 0;   // B1 bit 0
    std::uint16_t BitrateIndex = 0;    // B2 bits 7-4: 0 free, 15 bad
    std::uint16_t FrequencyIndex = 0;  // B2 bits 3-2: 3 reserved
    std::uint16_t PaddingBit = 0;      // B2 bit 1
    std::uint16_t PrivateBit = 0;      // B2 bit 0
    std::uint16_t ModeIndex = 0;       // B3 bits 7-6
    std::uint16_t ModeExtIndex = 0;    // B3 bits 5-4
    std::uint16_t CopyrightBit = 0;    // B3 bit 3
    std::uint16_t OriginalBit = 0;     // B3 bit 2
    std::uint16_t EmphasisIndex = 0;   // B3 bits 1-0
};

// Every text empty but Encoder ("-"); numbers 0; flags false.
void ClearMpegInfo(TMpegInfo& info);

// ---------------------------------------------------------------------------
// Header decoding

extern const std::array<std::string_view, 4> VersionNames;
extern const std::array<std::string_view, 4> LayerNames;
extern const std::array<std::string_view, 4> ModeNames;
extern const std::array<std::string_view, 4> ModeExtNames;
extern const std::array<std::string_view, 4> EmphasisNames;
extern const std::array<std::string_view, 2> YesNoNames;
// kHz by [VersionId][FrequencyIndex].
extern const std::array<std::array<double, 4>, 4> FrequencyTable;
// kbit/s by [VersionId][LayerId][BitrateIndex 0..14].
extern const std::array<std::array<std::array<std::int32_t, 15>, 4>, 4> BitrateTable;

// Sets Frequency, Bitrate, Frames, Seconds, Duration, FrameSize, FrameLength, and for a
// VBR file (Xing or VBRI block) VBR and Encoder. The values count the audio bytes alone,
// without the tags before and after them. Reads 292 bytes at HeaderPos (EFileError if short).
void DecodeMpegHeader(TMpegInfo& info, const TMpegHeader& header, const std::string& path);
// "mm:ss", or "h:mm:ss" from one hour on.
std::string FormatDuration(std::int32_t seconds);

// ---------------------------------------------------------------------------
// Encoder identification

// Guesses Encoder from the 8 bytes at HeaderPos, or takes the name the encoder wrote into
// the frame's Xing or Info block; leaves it unchanged when neither gives one.
void IdentifyEncoder(TMpegInfo& info, const std::string& path);

// ---------------------------------------------------------------------------
// Frame-header search

// Fills info for the file at path; the outcome is in the record (Found). EFileError on
// failures of the file layer, reads past the end of the file included.
void GetMpegInfo(TMpegInfo& info, const std::string& path);
// For a non-RIFF file the end of its leading ID3v2 tags (0 without), the start of the MPEG
// data in a RIFF/WAVE file, -1 when there is nothing to analyse (no file, 256 bytes or
// less, no "data" among positions 0..2000).
std::int32_t FindAudioStart(const std::string& path);
// Searches from info.HeaderPos, with at most tries candidates, up to 32000 bytes past the
// audio start; true when one was accepted.
bool ScanFrameHeader(TMpegInfo& info, const std::string& path, std::int32_t tries);

}  // namespace MP3Tools
