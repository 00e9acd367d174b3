#include <cerrno>
#include <optional>
#include <sys/stat.h>

#include "analysis/MP3Tools.h"
#include "analysis/Id3v2.h"
#include "analysis/TagBlock.h"
#include "platform/Document.h"
#include "platform/File.h"

namespace MP3Tools {

using Platform::EFileError;
using Platform::TFile;

namespace {

// The open outcomes that mean "no file at that path" (a folder does not count as one).
bool NoFile(const EFileError& error) { return error.NoFile(); }

// Reads the block of an open file into tag; false (tag untouched) when it carries none.
// One read of the last 128 bytes serves the marker test and the fields; tag changes only
// after the read succeeded.
bool ReadBlock(const TFile& file, TTagData& tag) {
    std::int64_t size = file.SizeAtOpen();
    if (size <= kTagSize) {
        return false;  // a file of nothing but a block has no tag
    }
    TTagBlock block;
    file.ReadExact(size - kTagSize, block.data(), block.size());
    if (!IsTagMarker(block.data())) {
        return false;
    }
    DecodeTagBlock(block, tag);
    return true;
}

// A folder or a device at path: no file to write a tag into, whatever its attributes say.
bool NeverWritable(const std::string& path, const EFileError& error) {
    return error.Code() == Platform::kNotRegularFileCode ||
           (error.NoFile() && Platform::ReadOnlyAttribute(path).has_value());
}

// Opens the file for writing when it may be written, clearing the read-only attribute if
// allowed. One read-write open answers the writability test in the usual case; when that
// open fails, the attribute test decides, and a second open raises the real error. A
// folder or a device raises at once, its attributes untouched.
std::optional<TFile> OpenWritable(const std::string& path, bool ClearReadOnly, TUpdateResult& why) {
    std::optional<TFile> file;
    try {
        file.emplace(path, TFile::Access::ReadWrite);
    } catch (const EFileError& error) {
        if (NeverWritable(path, error)) {
            throw;
        }
        if (!EnsureWritable(path, ClearReadOnly)) {
            // Attributes that can be read mean the file is there but may not be written.
            const bool exists = Platform::ReadOnlyAttribute(path).has_value();
            why = exists ? TUpdateResult::NotWritable : TUpdateResult::NoFile;
            return std::nullopt;
        }
        file.emplace(path, TFile::Access::ReadWrite);
    }
    bool readOnly = (file->ModeAtOpen() & S_IWUSR) == 0;
    if (readOnly && !(ClearReadOnly && file->AddOwnerWrite())) {
        why = TUpdateResult::NotWritable;
        return std::nullopt;
    }
    return file;
}

// Writes tag over the file's block, or appends it; a failed append leaves the file as it
// was. A bad track raises before any write.
void WriteBlock(TFile& file, const TTagData& tag, bool tagged) {
    TTagBlock block = EncodeTagBlock(tag);
    std::int64_t size = file.SizeAtOpen();
    if (tagged) {
        file.WriteExact(size - kTagSize, block.data(), block.size());
    } else {
        file.AppendAt(size, block.data(), block.size());
    }
    file.Close();
}

bool HasMarker(const TFile& file) {
    std::int64_t size = file.SizeAtOpen();
    if (size <= kTagSize) {
        return false;
    }
    std::uint8_t marker[3];
    file.ReadExact(size - kTagSize, marker, sizeof marker);
    return IsTagMarker(marker);
}

}  // namespace

bool TagPresent(const std::string& path) {
    TFile file(path, TFile::Access::Read);
    return HasMarker(file);
}

void ReadTag(TTagData& tag, const std::string& path) { ReadTagIfFile(tag, path); }

bool ReadTagIfFile(TTagData& tag, const std::string& path) {
    ClearTag(tag);
    std::optional<TFile> file;
    try {
        file.emplace(path, TFile::Access::Read);
    } catch (const EFileError& error) {
        if (NoFile(error)) {
            return false;
        }
        throw;
    }
    if (ReadBlock(*file, tag)) {
        file->Close();
    }
    return true;
}

void WriteTag(TTagData tag, const std::string& path, bool ClearReadOnly) {
    TUpdateResult why{};
    std::optional<TFile> file = OpenWritable(path, ClearReadOnly, why);
    if (file) {
        WriteBlock(*file, tag, HasMarker(*file));
    }
}

bool RemoveTag(const std::string& path, bool ClearReadOnly) {
    if (!TagPresent(path) || !EnsureWritable(path, ClearReadOnly)) {
        return false;
    }
    TFile file(path, TFile::Access::ReadWrite);
    // The file this handle holds must still end in a block: one put in its place since
    // TagPresent looked would otherwise lose 128 bytes of its audio.
    if (!HasMarker(file)) {
        return false;
    }
    file.Truncate(file.SizeAtOpen() - kTagSize);
    file.Close();
    return true;
}

bool EnsureWritable(const std::string& path, bool ClearReadOnly) {
    std::optional<bool> readOnly = Platform::ReadOnlyAttribute(path);
    if (!readOnly) {
        return false;
    }
    if (!*readOnly) {
        return true;
    }
    return ClearReadOnly && Platform::ClearReadOnlyAttribute(path);
}

void PlayFile(const std::string& path) {
    if (Platform::FileExists(path)) {
        Platform::OpenDocument(path);
    }
}

bool ReadTagsIfFile(TTagData& tag, TId3v2Tag& id3v2, const std::string& path) {
    ClearTag(tag);
    id3v2 = TId3v2Tag{};
    std::optional<TFile> file;
    try {
        file.emplace(path, TFile::Access::Read);
    } catch (const EFileError& error) {
        if (NoFile(error)) {
            return false;
        }
        throw;
    }
    id3v2 = ReadId3v2Tag(*file);
    ReadBlock(*file, tag);
    file->Close();
    return true;
}

TUpdateResult UpdateTagBesideId3v2(
    const std::string& path, bool ClearReadOnly,
    const std::function<std::optional<TTagData>(const TTagData&, const TId3v2Tag&)>& edit, TId3v2Carry* carry) {
    TUpdateResult why = TUpdateResult::Written;
    std::optional<TFile> file = OpenWritable(path, ClearReadOnly, why);
    if (!file) {
        return why;
    }
    TTagData existing;
    bool tagged = ReadBlock(*file, existing);
    const TId3v2Tag id3v2 = ReadId3v2Tag(*file);
    std::optional<TTagData> edited = edit(existing, id3v2);
    if (!edited) {
        file->Close();
        return TUpdateResult::Kept;
    }
    if (carry != nullptr && carry->Update) {
        // The ID3v2 tag first: a write that fails there raises, and the block stays as it was.
        // Without a block, the old texts are those the ID3v2 tag gives.
        const TTagData old = carry->Old != nullptr ? *carry->Old
                             : tagged             ? existing
                                                  : Id3v2AsId3v1(id3v2, *carry->Page);
        carry->Carried = CarriedFields(old, *edited, id3v2, *carry->Page);
        carry->Refused = carry->Carried.empty()                  ? TId3v2Refusal::None
                         : id3v2.State == TId3v2State::Unreadable ? TId3v2Refusal::Unreadable
                                                                  : UpdateId3v2Tag(*file, *edited, carry->Carried, *carry->Page);
        if (carry->Refused != TId3v2Refusal::None) {
            carry->Carried.clear();
        }
    }
    WriteBlock(*file, *edited, tagged);
    return TUpdateResult::Written;
}

TUpdateResult UpdateTag(const std::string& path, bool ClearReadOnly,
                        const std::function<TTagData(const TTagData&)>& edit) {
    TUpdateResult why = TUpdateResult::Written;
    std::optional<TFile> file = OpenWritable(path, ClearReadOnly, why);
    if (!file) {
        return why;
    }
    TTagData existing;
    bool tagged = ReadBlock(*file, existing);
    WriteBlock(*file, edit(existing), tagged);
    return TUpdateResult::Written;
}

}  // namespace MP3Tools
