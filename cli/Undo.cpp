// undo: a run's journal read back, and its files put back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "cli/Journal.h"
#include "cli/JournalFormat.h"
#include "cli/Output.h"
#include "cli/RenameSteps.h"
#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "text/Text.h"

namespace Cli {

namespace {

std::string ReadWhole(const std::string& path) {
    Platform::TFile file(path, Platform::TFile::Access::Read);
    std::string text(static_cast<std::size_t>(file.SizeAtOpen()), '\0');
    file.ReadExact(0, text.data(), text.size());
    return text;
}

// Sets the modification time back; the access time stays as it is now.
void SetTime(const std::string& path, std::int64_t time) {
    if (std::optional<Platform::TFileTimes> times = Platform::ReadFileTimes(path)) {
        times->modification = time;
        Platform::WriteFileTimes(path, *times);
    }
}

// Puts one file that a write or remove changed back as it was before the run; gives the
// reason when it is left alone.
std::optional<std::string> PutBack(const nlohmann::json& entry) {
    const std::string path = PathFrom(entry, "path");
    const TFileMark before = MarkFrom(entry.at("before"));
    const TFileMark after = MarkFrom(entry.at("after"));
    // A run that could change the ID3v2 tag kept its old bytes.
    std::optional<std::string> oldId3v2;
    if (const nlohmann::json kept = entry.value("id3v2", nlohmann::json()); !kept.is_null()) {
        oldId3v2 = FromHex(kept.get<std::string>());
        if (!oldId3v2) {
            throw std::runtime_error("a journal's ID3v2 bytes are not hex");
        }
    }
    // The run made the file writable for its write: it is read-only again.
    auto readOnlyAgain = [&]() -> std::optional<std::string> {
        if (entry.value("madeWritable", false) && !Platform::SetReadOnlyAttribute(path)) {
            return std::string("put back, but it could not be made read-only again");
        }
        return std::nullopt;
    };
    // A run that stopped before its "after" lines has the old state there: a file it had not
    // come to yet is as before, and there is nothing to put back but its attribute.
    const TFileMark now = MarkOf(path);
    if (!Holds(now, after)) {
        return std::string("changed since the run: left alone");
    }
    if (now == before) {
        return readOnlyAgain();
    }
    {
        Platform::TFile file(path, Platform::TFile::Access::ReadWrite);
        file.Lock(std::chrono::seconds(10));
        if (file.Size() != after.size) {
            return std::string("changed since the run: left alone");
        }
        if (oldId3v2) {
            // Written back in place; a tag that grew or shrank moved the audio, which is not
            // put back.
            const std::string now = Id3v2Region(file);
            if (now.size() != oldId3v2->size()) {
                return std::string("its ID3v2 tag changed size: cannot be put back, left alone");
            }
        }
        if (oldId3v2 && !oldId3v2->empty()) {
            file.WriteExact(0, oldId3v2->data(), oldId3v2->size());
        }
        if (before.block && after.HasBlock() && before.size == after.size) {
            file.WriteExact(after.size - kBlockSize, before.block->data(), kBlockSize);
        } else if (!before.block && after.HasBlock() &&
                   after.size == before.size + static_cast<std::int64_t>(kBlockSize)) {
            file.Truncate(before.size);
        } else if (before.block && !after.HasBlock() &&
                   before.size == after.size + static_cast<std::int64_t>(kBlockSize)) {
            file.AppendAt(after.size, before.block->data(), kBlockSize);
        } else {
            return std::string("the run's change cannot be put back");
        }
        file.Close();
    }
    SetTime(path, before.time);
    return readOnlyAgain();
}

// Where the file of a rename is now, when it holds what the run left: under the name the run
// left it with, or, for a run that stopped on its way, under the temporary name it went to or
// still under its old name.
std::optional<std::string> RenamedFileAt(const nlohmann::json& entry) {
    const TFileMark after = MarkFrom(entry.at("after"));
    for (const char* key : {"path", "parked", "from"}) {
        const std::string at = PathFrom(entry, key);
        if (!at.empty() && Holds(MarkOf(at), after)) {
            return at;
        }
    }
    return std::nullopt;
}


// A run's journal as undo reads it: its command and its files, each with its old state and
// the one the run left ("after"), in the order they were journaled. A file without its new
// state (a run that stopped first) has its old one there: undo finds it changed, or puts
// back what it holds already. A renamed file's "path" is where the run left it; "parked", a
// temporary name it went to on its way. A last line cut short is left out.
struct TRunJournal {
    std::string command;
    std::vector<nlohmann::json> files;
    std::vector<std::string> folders;  // the folders a rename made, in the order made
};

// Moves the path keyed key (its text or its hex) of from into to, in place of to's own.
void MovePath(const nlohmann::json& from, nlohmann::json& to, const std::string& key) {
    if (!from.contains(key) && !from.contains(key + "Hex")) {
        return;
    }
    to.erase(key);
    to.erase(key + "Hex");
    for (const std::string& name : {key, key + "Hex"}) {
        if (auto it = from.find(name); it != from.end()) {
            to[name] = *it;
        }
    }
}

// A journal of one JSON object {"run", "command", "files": [...]}, as older runs left them,
// complete already: at first indented, each path as hex (its text beside it, "shown"), later
// unindented with the paths as the lines have them. Nothing when text is not one.
std::optional<TRunJournal> OneObjectJournal(const std::string& text) {
    const nlohmann::json whole = nlohmann::json::parse(text, nullptr, false);
    if (whole.is_discarded() || !whole.is_object() || !whole.contains("files")) {
        return std::nullopt;
    }
    TRunJournal journal;
    journal.command = whole.at("command").get<std::string>();
    for (nlohmann::json file : whole.at("files")) {
        if (file.contains("shown")) {
            for (const std::string key : {"path", "from"}) {
                if (auto it = file.find(key); it != file.end()) {
                    file[key + "Hex"] = std::move(*it);
                    file.erase(key);
                }
            }
        }
        journal.files.push_back(std::move(file));
    }
    return journal;
}

TRunJournal ReadJournal(const std::string& path) {
    const std::string text = ReadWhole(path);
    if (std::optional<TRunJournal> whole = OneObjectJournal(text)) {
        return std::move(*whole);
    }
    TRunJournal journal;
    std::map<std::int64_t, std::size_t> places;
    std::vector<bool> unchanged;
    bool head = true;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        const bool last = end == std::string::npos;
        end = last ? text.size() : end;
        // A run stopped while its threads wrote may leave a range of zeros where a line was
        // to go, or a line cut short and then zeros: what the last zero ends is the line.
        std::size_t from = at;
        if (const std::size_t zero = text.rfind('\0', end); zero != std::string::npos && zero >= at) {
            from = zero + 1;
        }
        at = end + 1;
        if (from == end) {
            continue;
        }
        nlohmann::json line = nlohmann::json::parse(text.begin() + from, text.begin() + end, nullptr, false);
        if (line.is_discarded()) {
            if (last) {
                break;
            }
            throw std::runtime_error("a journal line is not JSON");
        }
        if (head) {
            head = false;
            journal.command = line.at("command").get<std::string>();
            continue;
        }
        if (line.contains("made")) {
            journal.folders.push_back(PathFrom(line, "path"));
            continue;
        }
        const std::int64_t number = line.at("file").get<std::int64_t>();
        if (line.contains("before")) {
            places[number] = journal.files.size();
            journal.files.push_back(std::move(line));
            unchanged.push_back(false);
        } else if (auto it = places.find(number); it != places.end()) {
            nlohmann::json& file = journal.files[it->second];
            if (!line.contains("after")) {
                MovePath(line, file, "parked");
                continue;
            }
            const nlohmann::json& after = line.at("after");
            if (after.is_null()) {
                unchanged[it->second] = true;
            } else {
                file["after"] = after;
                MovePath(line, file, "path");
            }
        }
    }
    if (head) {
        throw std::runtime_error("an empty journal");
    }
    std::vector<nlohmann::json> kept;
    for (std::size_t i = 0; i < journal.files.size(); ++i) {
        if (!unchanged[i]) {
            nlohmann::json& file = journal.files[i];
            if (!file.contains("after")) {
                file["after"] = file.at("before");
            }
            kept.push_back(std::move(file));
        }
    }
    journal.files = std::move(kept);
    return journal;
}

}  // namespace

int RunUndo(const TCommandLine& line, TOutput& out) {
    const std::vector<std::string> runs = Runs();
    const bool list = line.values.count("list") != 0;
    if (line.files.size() > 1 || (list && !line.files.empty())) {
        return UsageError("undo", list ? "--list takes no RUN" : "undo takes one RUN");
    }
    auto read = [](const std::string& run) { return ReadJournal(JournalPath(run)); };
    if (list) {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            try {
                const TRunJournal journal = read(*it);
                const std::size_t count = journal.files.size();
                out.Add(*it + "\t" + journal.command + "\t" + std::to_string(count) +
                        (count == 1 ? " file\n" : " files\n"));
            } catch (const std::exception& error) {
                ReportFailure(JournalPath(*it), std::string("unreadable journal: ") + error.what());
            }
        }
        return kExitOk;
    }
    if (runs.empty()) {
        std::fprintf(stderr, "tagvane-cli: no run to undo\n");
        return kExitFileFailed;
    }
    const std::string run = line.files.empty() ? runs.back() : std::string(line.files.front());
    if (std::find(runs.begin(), runs.end(), run) == runs.end()) {
        std::fprintf(stderr, "tagvane-cli: no run '%s' in the journal (see 'tagvane-cli undo --list')\n", run.c_str());
        return kExitFileFailed;
    }
    TRunJournal journal;
    try {
        journal = read(run);
    } catch (const std::exception& error) {
        ReportFailure(JournalPath(run), std::string("unreadable journal: ") + error.what());
        return kExitFileFailed;
    }
    int status = kExitOk;
    const bool verbose = line.values.count("verbose") != 0;
    auto report = [&](const std::string& shown, const std::optional<std::string>& failure) {
        if (failure) {
            ReportFailure(shown, *failure);
            status = kExitFileFailed;
        } else if (verbose) {
            out.Add("restored: " + shown + "\n");
        }
    };
    // The last change first, so the files go back the way they came. The renames go back
    // together, in the order that frees each old name before its turn.
    TRenameSteps renames;
    std::vector<std::string> renamesShown;
    const std::vector<nlohmann::json>& files = journal.files;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        std::string shown = "?";
        try {
            shown = Text::PathText(PathFrom(*it, "path"));
        } catch (const std::exception&) {
        }
        std::optional<std::string> failure;
        try {
            if (const std::string from = PathFrom(*it, "from"); !from.empty()) {
                if (const std::optional<std::string> at = RenamedFileAt(*it); at && *at != from) {
                    renames.Add(*at, from);
                    renamesShown.push_back(Text::PathText(*at));
                    continue;
                } else if (at) {
                    report(shown, std::nullopt);  // the run stopped before this file's turn
                    continue;
                }
                failure = "changed since the run: left alone";
            } else {
                failure = PutBack(*it);
            }
        } catch (const std::exception& error) {
            failure = ReasonOf(error);
        }
        report(shown, failure);
    }
    renames.Plan();
    renames.Run([](std::size_t) {}, [](std::size_t, const std::string&) {});
    for (std::size_t i = 0; i < renames.Size(); ++i) {
        std::optional<std::string> failure;
        const bool stranded = renames.At(i) != renames.From(i);
        if (renames.State(i) == TRenameSteps::TState::Held) {
            failure = renames.To(i) + (stranded ? " exists" : " exists: left alone");
        } else if (renames.State(i) == TRenameSteps::TState::Failed) {
            failure = renames.Reason(i);
        }
        if (failure && stranded) {
            *failure += "; the name it had is taken too, so it is now named " + Text::PathText(renames.At(i));
        }
        report(renamesShown[i], failure);
    }
    // Then the folders the run made, the deepest first (each was made after its parent), each
    // only when empty: one that holds a file left alone, or anything else, stays.
    for (auto it = journal.folders.rbegin(); it != journal.folders.rend(); ++it) {
        try {
            if (!Platform::RemoveEmptyFolder(*it) && verbose) {
                out.Add("kept: " + Text::PathText(*it) + " (not empty)\n");
            }
        } catch (const Platform::EFileError& error) {
            std::fprintf(stderr, "tagvane-cli: warning: %s: the folder the run made stays (%s)\n",
                         Text::PathText(*it).c_str(), error.Reason().c_str());
        }
    }
    // The run is undone: the next undo takes the one before it.
    Platform::RemoveFile(JournalPath(run));
    return status;
}

}  // namespace Cli

