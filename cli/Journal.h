// The journal of the runs that change files (write, remove, rename), so undo can put a run
// back. One file per run in the user's state folder (tagvane/journal), the last kKeptRuns
// of them, of JSON lines: the run, then each file's old state, written before that file
// changes, and its new state once it has; for a rename also each temporary name a file
// takes on its way and each folder the run makes, as they happen.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/MP3Tools.h"
#include "cli/Commands.h"
#include "platform/File.h"

namespace Cli {

inline constexpr std::size_t kKeptRuns = 20;

// What undo compares and puts back of a file: its size and time, and the last 128 bytes
// when they are an ID3v1 block ("TAG"). A state undo only compares with (the one a run left)
// is journaled with the block's digest in its place.
struct TFileMark {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t time = 0;  // the modification time, in the system's units (TFileTimes)
    std::optional<std::string> block;
    std::optional<std::uint64_t> blockDigest;  // read back from the journal instead of block

    bool operator==(const TFileMark&) const = default;
    bool HasBlock() const { return block || blockDigest; }
};

// Whether the file is as kept: the same size, time and block (or block digest).
bool Holds(const TFileMark& now, const TFileMark& kept);

TFileMark MarkOf(const std::string& path);

class TJournal {
public:
    // Off for a preview and with --no-journal: then every call does nothing.
    TJournal(std::string command, const TCommandLine& line);
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;
    ~TJournal();

    class TFileRecord;
    // The record of one file a write or remove may change; safe on any of the run's threads.
    TFileRecord File(const std::string& path);
    // Marks each file (from, to) under its old name and journals them all before the first
    // rename; each is then numbered by its place in renames.
    void BeforeRenames(const std::vector<std::pair<std::string, std::string>>& renames);
    // Journals at once that the file of rename number went to the temporary name at, so undo
    // finds it there should the run stop before its end.
    void Parked(std::size_t number, const std::string& at);
    // Where the run left the file of rename number: its new name, its old one, or a temporary
    // name; Finish journals it.
    void Renamed(std::size_t number, const std::string& at);
    // Journals at once a folder the run made (one that was not there), for undo to remove
    // once it is empty again.
    void MadeFolder(const std::string& folder);
    // Journals the renames done; a run that changed nothing leaves no journal.
    void Finish();

private:
    struct TEntry {
        std::string path;  // absolute; the new name of a rename
        std::string from;  // the old name of a rename, else empty
        TFileMark before;
        TFileMark after;
        // The ID3v2 tag's old bytes (empty: none), for a run that may change it: undo puts
        // them back in place when the tag kept its size.
        std::optional<std::string> oldId3v2;
        bool madeWritable = false;  // the run cleared its read-only attribute
    };
    // Appends one line; the first makes the run's journal. False, after a warning, when the
    // journal cannot be written: the run goes on without one.
    bool Append(std::string_view line);
    void Start();
    // Adds the line of a file's old state to line; number is its place in the run.
    void BeforeLine(std::string& line, std::size_t number, const TEntry& entry) const;
    // Journals the new state of a file that changed (after.exists), or nothing.
    void Changed(std::size_t number, const TFileMark& after);
    // Appends the line of a file's old state; its number, or nothing without a journal.
    std::optional<std::size_t> AppendBefore(const TEntry& entry);
    TFileMark Mark(const std::string& path) const;

    std::atomic<bool> on_;
    bool keepAccess_;  // --preserve-times: the journal's reads put the access time back
    bool keepId3v2_;   // --id3v2 (write): each file's ID3v2 tag bytes are kept too
    std::string command_;
    std::string run_;
    std::vector<TEntry> entries_;  // the renames
    std::vector<std::string> renamedTo_;  // where each rename left its file
    std::mutex mutex_;  // over the journal's start, its end and the warning
    std::atomic<bool> started_{false};
    std::optional<Platform::TFile> file_;  // once started_
    std::atomic<std::int64_t> end_{0};
    std::atomic<std::size_t> numbers_{0};
    std::atomic<bool> changed_{false};  // a file's new state was journaled
    std::string warning_;               // why the journal stopped
    std::thread pruning_;               // removes the journals past the kept number
};

// One file's part of a write or remove: the watch given to the writer journals the file's
// old state under the writers' lock, from the bytes the write reads, before it changes;
// Done (after the file's times are put back) keeps its new state.
class TJournal::TFileRecord {
public:
    TFileRecord(TJournal& journal, const std::string& path);
    TFileRecord(const TFileRecord&) = delete;
    TFileRecord& operator=(const TFileRecord&) = delete;
    ~TFileRecord();

    // Null when the run keeps no journal.
    const MP3Tools::TWriteWatch* Watch() const { return journal_.on_ ? &watch_ : nullptr; }
    void Done();

private:
    TJournal& journal_;
    const std::string& path_;
    MP3Tools::TWriteWatch watch_;
    std::optional<std::size_t> number_;  // set once the old state is journaled
    std::optional<TFileMark> before_;
    std::optional<std::string> after_;   // the block the write left, "" for none
    std::int64_t afterSize_ = 0;
    std::int64_t afterTime_ = 0;
};

// undo [--list] [RUN]
int RunUndo(const TCommandLine& line, TOutput& out);

}  // namespace Cli
