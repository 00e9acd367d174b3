// The journal of the runs that change files (write, remove, rename), so undo can put a run
// back. One JSON file per run in the user's state folder (tagvane/journal), the last
// kKeptRuns of them; a run's journal is on disk before its first file changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Commands.h"

namespace Cli {

inline constexpr std::size_t kKeptRuns = 20;

// What undo compares and puts back of a file: its size and time, and the last 128 bytes
// when they are an ID3v1 block ("TAG").
struct TFileMark {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t time = 0;  // the modification time, in the system's units (TFileTimes)
    std::optional<std::string> block;

    bool operator==(const TFileMark&) const = default;
};

TFileMark MarkOf(const std::string& path);

class TJournal {
public:
    // Off for a preview and with --no-journal: then every call does nothing.
    TJournal(std::string command, const TCommandLine& line);

    // Marks each file before the run and writes the journal: call before the first change.
    void Before(const std::vector<std::string_view>& files);
    // The same for renames (from, to): the marks are the files' own, under their old names.
    void BeforeRenames(const std::vector<std::pair<std::string, std::string>>& renames);
    // Marks each file as the run left it and keeps the files that changed (the renames
    // done); a run that changed nothing leaves no journal.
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
    };
    void Save() const;
    // Save, or a warning and no journal for the rest of the run when it cannot be written.
    void SaveOrStop();
    TFileMark Mark(const std::string& path) const;

    bool on_;
    bool keepAccess_;  // --preserve-times: the journal's reads put the access time back
    bool keepId3v2_;   // --id3v2 (write): each file's ID3v2 tag bytes are kept too
    int jobs_;         // the threads the files are marked on
    std::string command_;
    std::string run_;
    std::vector<TEntry> entries_;
};

// undo [--list] [RUN]
int RunUndo(const TCommandLine& line, TOutput& out);

}  // namespace Cli
