// The ID3v2 tag at the start of an MP3 file, read for the seven fields an ID3v1 tag holds,
// and those fields as the ID3v1 tag would store them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/MP3Tools.h"
#include "platform/File.h"
#include "text/Text.h"

namespace MP3Tools {

// ---------------------------------------------------------------------------
// ID3v2 layout
//
// Tag header, 10 bytes at offset 0:
//   offset 0  3  "ID3"            offset 3  1  major version 2, 3 or 4
//   offset 4  1  revision (0xFF never)
//   offset 5  1  flags: 0x80 unsynchronisation, 0x40 extended header (v2.2: compression),
//                0x10 footer (v2.4)
//   offset 6  4  size of the tag after this header, without a footer: 7 bits a byte
//                ("syncsafe"), so that no byte of it is 0xFF
// Frame headers:
//   v2.2   ID 3 characters, size 3 bytes big-endian, no flags
//   v2.3   ID 4 characters, size 4 bytes big-endian, flags 2 bytes
//   v2.4   ID 4 characters, size 4 bytes syncsafe,   flags 2 bytes
// The second flag byte tells what a frame's data carries before its text:
//   v2.3   0x80 compressed, 0x40 encrypted, 0x20 group byte
//   v2.4   0x40 group byte, 0x08 compressed, 0x04 encrypted, 0x02 unsynchronised,
//          0x01 data length indicator (4 bytes)
// Text frames begin with an encoding byte: 0 ISO-8859-1, 1 UTF-16 with a byte-order mark,
// 2 UTF-16BE, 3 UTF-8.

inline constexpr int kId3v2HeaderSize = 10;

// Whether a file has an ID3v2 tag at its start and whether its fields can be taken.
enum class TId3v2State {
    None,        // no tag at offset 0 (or a RIFF file)
    Unreadable,  // a v2.2 tag marked compressed, or an extended header that runs past the tag
    Readable,
};

// One text field of the tag.
struct TId3v2Text {
    std::string Text;      // Unicode false: the tag's bytes (encoding 0); true: UTF-8
    bool Unicode = false;  // the frame was UTF-16 or UTF-8
};

// The fields of the ID3v2 tag that an ID3v1 tag can hold, decoded. Texts are whole (not cut).
struct TId3v2Tag {
    TId3v2State State = TId3v2State::None;
    int Version = 0;           // the major version, 2 to 4; 0 without a tag
    bool EndedCleanly = false; // the frames ran to the tag's end or to padding of zeros only
    TId3v2Text Title;          // TIT2 / TT2
    TId3v2Text Artist;         // TPE1 / TP1
    TId3v2Text Album;          // TALB / TAL
    TId3v2Text Comment;        // the first COMM / COM without a description
    std::string Year;          // four digits from TDRC, else from TYER / TYE; empty for none
    int Track = 0;             // 1..255 from TRCK / TRK; 0 for none
    std::uint8_t Genre = kNoGenre;  // an index below 148 from TCON / TCO; 255 for none
};

// ---------------------------------------------------------------------------
// Reading

// Reads the tag at offset 0 of an open file: the header, then frame by frame, reading only
// the data of the frames above and skipping every other frame by its size (a tag
// unsynchronised as a whole is read whole). Never reads outside the tag. The empty record
// (None) for a file without one; raises only what the file layer raises.
TId3v2Tag ReadId3v2Tag(const Platform::TFile& file);
// The same for the file at path; EFileError as TFile's open raises it.
TId3v2Tag ReadId3v2Tag(const std::string& path);
// Both tags through one open: the ID3v1 block as ReadTagIfFile reads it, and the ID3v2 tag.
// False (both empty) for a missing path or a folder.
bool ReadTagsIfFile(TTagData& tag, TId3v2Tag& id3v2, const std::string& path);

// ---------------------------------------------------------------------------
// The ID3v2 fields as ID3v1 texts

// The genre of a TCON text of the given version: the first "(n)", "n" or known name among
// its values and "(...)" groups; 255 when none resolves.
std::uint8_t Id3v2GenreIndex(const std::vector<std::string>& values);

// The tag's fields as the ID3v1 tag stores them in the tag code page: encoding-0 texts as
// their bytes, others as Text::EncodeTyped stores them (NFC, each character the page lacks
// as "?"); cut to their widths (the comment to 28 when there is a track). Track "" and Genre
// "-" for none; Id empty and Present false. The empty record for a tag that is not Readable.
TTagData Id3v2AsId3v1(const TId3v2Tag& tag, const Text::TCodePage& page);

// One text of the tag as Id3v2AsId3v1 stores it, before the cut to its field's width.
std::string Id3v2TextAsId3v1(const TId3v2Text& text, const Text::TCodePage& page = Text::kLatin1);

// The ID3v1 fields whose stored value differs from the value given, both as the 128-byte
// block would hold them (texts after the block's trim, tracks as numbers, genres by their
// byte), in the order Title, Artist, Album, Year, Comment, Genre, Track. Both records as
// ReadTag and Id3v2AsId3v1 give them; a Track that is no number raises EConvertError.
std::vector<std::string_view> DifferingFields(const TTagData& stored, const TTagData& fromId3v2);

// ---------------------------------------------------------------------------
// Updating the ID3v2 tag in place

// Why a write left the ID3v2 tag as it was.
enum class TId3v2Refusal {
    None,            // updated, or nothing to carry
    NoRoom,          // the frames would not fit in the tag's size
    Unsynchronised,  // the header's unsynchronisation flag
    ExtendedHeader,
    Footer,
    Compressed,      // a frame of a carried field is compressed or encrypted
    NotUnderstood,   // the frames did not end cleanly
    Version22,
    Unreadable,
};

// "no room", "unsynchronised", ...; empty for None.
std::string_view Id3v2RefusalReason(TId3v2Refusal refusal);

// The fields (by DifferingFields' names) that a write from old to written carries into the
// tag: those whose text it changed and whose written text differs from the tag's value as
// Id3v2AsId3v1 gives it. Of a tag that is not readable, every changed field.
std::vector<std::string_view> CarriedFields(const TTagData& old, const TTagData& written, const TId3v2Tag& tag,
                                            const Text::TCodePage& page);

// Writes the fields named into the ID3v2 tag of an open file, in place: each replaces the
// first frame of its ID where it stands (further frames of that ID go), or is added after
// the last frame; an emptied field removes its frames. Every other frame keeps its bytes,
// the header stays as it is and what follows the last frame is zero padding. Texts of
// written are the page's bytes. Only the bytes that change are written. Gives the reason
// when the tag cannot be updated so (then nothing is written); raises what the file layer
// raises, after putting back the old bytes where a write failed part way.
TId3v2Refusal UpdateId3v2Tag(Platform::TFile& file, const TTagData& written,
                             const std::vector<std::string_view>& fields, const Text::TCodePage& page);

// ---------------------------------------------------------------------------
// Writing the ID3v1 tag beside the ID3v2 tag

// Whether a write of the ID3v1 tag also updates the ID3v2 tag, and what it did there.
struct TId3v2Carry {
    bool Update = false;                           // carry the changed fields into the ID3v2 tag
    const Text::TCodePage* Page = nullptr;         // of the ID3v1 texts; needed with Update
    // The texts the write started from, when the caller showed them (the window's fields);
    // null: the file's block, or without one the ID3v2 tag's values.
    const TTagData* Old = nullptr;
    TId3v2Refusal Refused = TId3v2Refusal::None;   // set by the write
    std::vector<std::string_view> Carried;         // set by the write: the fields carried
};

// UpdateTag that also hands edit the file's ID3v2 tag, read through the same open. When
// edit gives nothing, nothing is written and the result is Kept. With carry->Update, the
// fields carried are written into the ID3v2 tag first (UpdateId3v2Tag), then the block; a
// refusal writes the block alone, a failed ID3v2 write raises and writes no block. With
// skipSame, as UpdateTag, a block of the same bytes (and nothing carried) is not written
// again (Unchanged).
TUpdateResult UpdateTagBesideId3v2(
    const std::string& path, bool ClearReadOnly,
    const std::function<std::optional<TTagData>(const TTagData&, const TId3v2Tag&)>& edit,
    TId3v2Carry* carry = nullptr, bool skipSame = false, const TWriteWatch* watch = nullptr);

}  // namespace MP3Tools
