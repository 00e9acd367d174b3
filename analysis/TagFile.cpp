#include <cerrno>
#include <optional>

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

// The file at path open for reading; nothing when there is no file at path (NoFile).
std::optional<TFile> OpenForReadingIfFile(const std::string& path) {
    try {
        return std::optional<TFile>(std::in_place, path, TFile::Access::Read);
    } catch (const EFileError& error) {
        if (NoFile(error)) {
            return std::nullopt;
        }
        throw;
    }
}

// The block that a file of size bytes ends in; none when it carries no tag. One read of
// the last 128 bytes serves the marker test and the fields.
std::optional<TTagBlock> StoredBlock(const TFile& file, std::int64_t size) {
    if (size <= kTagSize) {
        return std::nullopt;  // a file of nothing but a block has no tag
    }
    TTagBlock block;
    file.ReadExact(size - kTagSize, block.data(), block.size());
    if (!IsTagMarker(block.data())) {
        return std::nullopt;
    }
    return block;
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
std::optional<TFile> OpenWritable(const std::string& path, bool ClearReadOnly, TUpdateResult& why,
                                  bool& madeWritable) {
    std::optional<TFile> file;
    try {
        file.emplace(path, TFile::Access::ReadWrite);
    } catch (const EFileError& error) {
        if (NeverWritable(path, error)) {
            throw;
        }
        const std::optional<bool> readOnly = Platform::ReadOnlyAttribute(path);
        if (!EnsureWritable(path, ClearReadOnly)) {
            // Attributes that can be read mean the file is there but may not be written.
            why = readOnly ? TUpdateResult::NotWritable : TUpdateResult::NoFile;
            return std::nullopt;
        }
        madeWritable = readOnly.value_or(false);
        file.emplace(path, TFile::Access::ReadWrite);
    }
    if (file->ReadOnlyAtOpen()) {
        if (!(ClearReadOnly && file->AddOwnerWrite())) {
            why = TUpdateResult::NotWritable;
            return std::nullopt;
        }
        madeWritable = true;
    }
    return file;
}

// A file open for writing with its writers' lock held, and its size, time and block as
// they are under the lock: another writer may have changed them between the open and the
// lock.
struct TLockedFile {
    TFile file;
    std::int64_t size;
    std::int64_t time;
    std::optional<TTagBlock> block;
    bool madeWritable;  // its read-only attribute was cleared for the write
};

// OpenWritable, then the lock; nothing when the file may not be written.
std::optional<TLockedFile> OpenLocked(const std::string& path, bool ClearReadOnly, TUpdateResult& why) {
    bool madeWritable = false;
    std::optional<TFile> file = OpenWritable(path, ClearReadOnly, why, madeWritable);
    if (!file) {
        return std::nullopt;
    }
    file->Lock(kWriteLockWait);
    const TFile::TState state = file->State();
    std::optional<TTagBlock> block = StoredBlock(*file, state.size);
    return TLockedFile{std::move(*file), state.size, state.modification, block, madeWritable};
}

// Writes block over old at offset. A device may store part of a write before it fails:
// the old block, read under the same lock, then goes back, so the file never keeps a tag
// that is half new; the error says whether it is back.
void OverwriteBlock(TFile& file, std::int64_t offset, const TTagBlock& block, const TTagBlock& old) {
    try {
        file.WriteExact(offset, block.data(), block.size());
    } catch (const EFileError& error) {
        bool back = true;
        try {
            file.WriteExact(offset, old.data(), old.size());
        } catch (const EFileError&) {
            back = false;
        }
        throw EFileError(error.Code(), file.Path(),
                         back ? "Cannot write (the old tag is back)" : "Cannot write (the tag may be damaged)");
    }
}

std::string_view BytesOf(const std::optional<TTagBlock>& block) {
    return block ? std::string_view(reinterpret_cast<const char*>(block->data()), block->size()) : std::string_view();
}

// Tells watch, once, that the locked file is about to change.
void WatchBefore(const TWriteWatch* watch, const TLockedFile& locked, bool& told) {
    if (watch != nullptr && watch->Before && !told) {
        told = true;
        const TWriteStart start{locked.size, locked.time, BytesOf(locked.block), locked.madeWritable};
        watch->Before(locked.file, start);
    }
}

// Closes the written file; tells watch what the write left, from the handle before it
// closes.
void CloseWatched(TFile& file, const TWriteWatch* watch, std::string_view tail) {
    if (watch == nullptr || !watch->After) {
        file.Close();
        return;
    }
    const TFile::TState state = file.State();
    file.Close();
    watch->After(TWriteEnd{state.size, state.modification, tail});
}

// Writes tag over the file's block, or appends it; a failed append leaves the file as it
// was. A bad track raises before any write.
void WriteBlock(TLockedFile& locked, const TTagData& tag, const TWriteWatch* watch = nullptr, bool told = false) {
    const std::optional<TTagBlock> block = EncodeTagBlock(tag);
    WatchBefore(watch, locked, told);
    if (locked.block) {
        OverwriteBlock(locked.file, locked.size - kTagSize, *block, *locked.block);
    } else {
        locked.file.AppendAt(locked.size, block->data(), block->size());
    }
    CloseWatched(locked.file, watch, BytesOf(block));
}

// The block of a file read without the writers' lock. Another writer may cut the file
// between the size and the read: the read then comes back short and is made again at the
// size now, so a reader sees the file as it was before the change or after it.
std::optional<TTagBlock> StoredBlockUnlocked(const TFile& file) {
    std::int64_t size = file.SizeAtOpen();
    for (int attempt = 1;; ++attempt) {
        if (size <= kTagSize) {
            return std::nullopt;
        }
        TTagBlock block;
        if (attempt == 3) {
            file.ReadExact(size - kTagSize, block.data(), block.size());  // raises when short again
        } else if (file.ReadAt(size - kTagSize, block.data(), block.size()) != block.size()) {
            size = file.Size();
            continue;
        }
        if (!IsTagMarker(block.data())) {
            return std::nullopt;
        }
        return block;
    }
}

}  // namespace

bool TagPresent(const std::string& path) {
    TFile file(path, TFile::Access::Read);
    return StoredBlockUnlocked(file).has_value();
}

void ReadTag(TTagData& tag, const std::string& path) { ReadTagIfFile(tag, path); }

bool ReadTagIfFile(TTagData& tag, const std::string& path) {
    ClearTag(tag);
    std::optional<TFile> file = OpenForReadingIfFile(path);
    if (!file) {
        return false;
    }
    if (std::optional<TTagBlock> block = StoredBlockUnlocked(*file)) {
        DecodeTagBlock(*block, tag);
        file->Close();
    }
    return true;
}

void WriteTag(TTagData tag, const std::string& path, bool ClearReadOnly) {
    TUpdateResult why{};
    if (std::optional<TLockedFile> locked = OpenLocked(path, ClearReadOnly, why)) {
        WriteBlock(*locked, tag);
    }
}

bool RemoveTag(const std::string& path, bool ClearReadOnly, const TWriteWatch* watch) {
    if (!TagPresent(path)) {
        return false;
    }
    TUpdateResult why{};
    std::optional<TLockedFile> locked = OpenLocked(path, ClearReadOnly, why);
    // The file must still end in a block under the lock: cutting one that another writer
    // took off since TagPresent looked would lose 128 bytes of its audio.
    if (!locked || !locked->block) {
        return false;
    }
    bool told = false;
    WatchBefore(watch, *locked, told);
    const std::int64_t size = locked->size - kTagSize;
    std::string tail;
    if (watch != nullptr && watch->After) {
        tail.resize(static_cast<std::size_t>(std::min<std::int64_t>(size, kTagSize)));
        locked->file.ReadExact(size - static_cast<std::int64_t>(tail.size()), tail.data(), tail.size());
    }
    locked->file.Truncate(size);
    CloseWatched(locked->file, watch, tail);
    return true;
}

bool CanMakeWritable(const std::string& path) {
    std::optional<bool> readOnly = Platform::ReadOnlyAttribute(path);
    return readOnly && (!*readOnly || Platform::CanClearReadOnlyAttribute(path));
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
    std::optional<TFile> file = OpenForReadingIfFile(path);
    if (!file) {
        return false;
    }
    id3v2 = ReadId3v2Tag(*file);
    if (std::optional<TTagBlock> block = StoredBlockUnlocked(*file)) {
        DecodeTagBlock(*block, tag);
    }
    file->Close();
    return true;
}

TUpdateResult UpdateTagBesideId3v2(
    const std::string& path, bool ClearReadOnly,
    const std::function<std::optional<TTagData>(const TTagData&, const TId3v2Tag&)>& edit, TId3v2Carry* carry,
    bool skipSame, const TWriteWatch* watch) {
    TUpdateResult why = TUpdateResult::Written;
    std::optional<TLockedFile> locked = OpenLocked(path, ClearReadOnly, why);
    if (!locked) {
        return why;
    }
    TTagData existing;
    if (locked->block) {
        DecodeTagBlock(*locked->block, existing);
    }
    const TId3v2Tag id3v2 = ReadId3v2Tag(locked->file);
    std::optional<TTagData> edited = edit(existing, id3v2);
    if (!edited) {
        locked->file.Close();
        return TUpdateResult::Kept;
    }
    bool told = false;
    if (carry != nullptr && carry->Update) {
        // The ID3v2 tag first, under the same lock: a write that fails there raises, and the
        // block stays as it was. Without a block, the old texts are those the ID3v2 tag gives.
        const TTagData old = carry->Old != nullptr ? *carry->Old
                             : locked->block      ? existing
                                                  : Id3v2AsId3v1(id3v2, *carry->Page);
        carry->Carried = CarriedFields(old, *edited, id3v2, *carry->Page);
        if (carry->Carried.empty()) {
            carry->Refused = TId3v2Refusal::None;
        } else if (id3v2.State == TId3v2State::Unreadable) {
            carry->Refused = TId3v2Refusal::Unreadable;
        } else {
            WatchBefore(watch, *locked, told);
            carry->Refused = UpdateId3v2Tag(locked->file, *edited, carry->Carried, *carry->Page);
        }
        if (carry->Refused != TId3v2Refusal::None) {
            carry->Carried.clear();
        }
    }
    if (skipSame && locked->block && EncodeTagBlock(*edited) == *locked->block &&
        (carry == nullptr || carry->Carried.empty())) {
        locked->file.Close();
        return TUpdateResult::Unchanged;
    }
    WriteBlock(*locked, *edited, watch, told);
    return TUpdateResult::Written;
}

TUpdateResult UpdateTag(const std::string& path, bool ClearReadOnly,
                        const std::function<TTagData(const TTagData&)>& edit, bool skipSame,
                        const TWriteWatch* watch) {
    TUpdateResult why = TUpdateResult::Written;
    std::optional<TLockedFile> locked = OpenLocked(path, ClearReadOnly, why);
    if (!locked) {
        return why;
    }
    TTagData existing;
    if (locked->block) {
        DecodeTagBlock(*locked->block, existing);
    }
    const TTagData edited = edit(existing);
    if (skipSame && locked->block && EncodeTagBlock(edited) == *locked->block) {
        locked->file.Close();
        return TUpdateResult::Unchanged;
    }
    WriteBlock(*locked, edited, watch);
    return TUpdateResult::Written;
}

TTagData StoredTag(const TTagData& tag) {
    TTagData stored;
    DecodeTagBlock(EncodeTagBlock(tag), stored);
    return stored;
}

}  // namespace MP3Tools
