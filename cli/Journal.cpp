#include "cli/Journal.h"
#include "cli/JournalFormat.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "platform/PathStyle.h"
#include "text/Text.h"

namespace Cli {

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

fs::path PathOf(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

// The working folder with a separator at its end, read once: the run does not change it.
// Empty when it cannot be read.
const std::string& WorkingFolder() {
    static const std::string folder = [] {
        std::error_code error;
        const std::u8string text = fs::current_path(error).u8string();
        return text.empty() ? std::string() : Text::WithSeparator(std::string(text.begin(), text.end()), Platform::kFolderSeparator);
    }();
    return folder;
}

// The journal's lines are put together by hand: one a file, on the run's threads, so they
// must cost little next to the write itself.

// text, valid UTF-8, escaped for a JSON string.
void AddEscaped(std::string& out, std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        } else {
            out += c;
        }
    }
}

// ,"KEY":PATH with PATH in two pieces: as a JSON text when it is valid UTF-8, else its
// bytes as hex under KEYHex.
void AddPathPieces(std::string& out, std::string_view key, std::string_view head, std::string_view rest) {
    const bool text = Text::IsUtf8(head) && Text::IsUtf8(rest);
    out += ",\"";
    out += key;
    out += text ? "\":\"" : "Hex\":\"";
    if (text) {
        AddEscaped(out, head);
        AddEscaped(out, rest);
    } else {
        AddHex(out, head);
        AddHex(out, rest);
    }
    out += '"';
}

// ,"KEY":PATH, the path from the root, so undo finds the file from any folder. A name
// relative to the working folder is joined to it as it stands (without a leading "./"),
// a file at a time, so cheaply; the other forms, a root without a drive or a drive
// without its root on Windows, are left to std::filesystem.
void AddPath(std::string& out, std::string_view key, const std::string& path) {
    const std::string_view separators = Platform::kFolderSeparators;
    const bool rooted = !path.empty() && separators.find(path[0]) != std::string_view::npos;
    const bool drive = separators.size() > 1 && path.size() > 1 && path[1] == ':';
    if (!rooted && !drive && !WorkingFolder().empty()) {
        std::string_view name = path;
        while (name.size() > 2 && name[0] == '.' && separators.find(name[1]) != std::string_view::npos) {
            name.remove_prefix(2);
        }
        AddPathPieces(out, key, WorkingFolder(), name);
        return;
    }
    const fs::path given = PathOf(path);
    if (given.is_absolute() || WorkingFolder().empty()) {
        AddPathPieces(out, key, {}, path);
        return;
    }
    const std::u8string text = fs::absolute(given).u8string();
    AddPathPieces(out, key, {}, std::string(text.begin(), text.end()));
}

void AddNumber(std::string& out, std::int64_t number) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// An empty line with room for a file's line, so it is built in one allocation. (A buffer
// kept per thread was tried and dropped: the Windows build crashed in the heap with it,
// under Wine, when many runs wrote at once.)
std::string LineBuffer() {
    std::string line;
    line.reserve(480);
    return line;
}

// The mark as a JSON object; with digest, the block is given by its digest (16 hex digits),
// which is all undo needs of a state it only compares with.
void AddMark(std::string& out, const TFileMark& mark, bool digest = false) {
    out += mark.exists ? "{\"exists\":true,\"size\":" : "{\"exists\":false,\"size\":";
    AddNumber(out, mark.size);
    out += ",\"time\":";
    AddNumber(out, mark.time);
    if (mark.block && digest) {
        static constexpr char kDigits[] = "0123456789abcdef";
        const std::uint64_t value = Digest(*mark.block);
        out += ",\"blockDigest\":\"";
        for (int shift = 60; shift >= 0; shift -= 4) {
            out += kDigits[(value >> shift) & 15];
        }
        out += "\"}";
    } else if (mark.block) {
        out += ",\"block\":\"";
        AddHex(out, *mark.block);
        out += "\"}";
    } else {
        out += ",\"block\":null}";
    }
}

// A run's name: the time it began, UTC, to the millisecond, so names sort as the runs began.
std::string RunName() {
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

}  // namespace

TJournal::TJournal(std::string command, const TCommandLine& line)
    : on_(line.values.count("dry-run") == 0 && line.values.count("no-journal") == 0),
      keepAccess_(line.values.count("preserve-times") != 0),
      keepId3v2_(line.values.count("id3v2") != 0),
      command_(std::move(command)) {}

TFileMark TJournal::Mark(const std::string& path) const {
    // With --preserve-times the journal's reads are no access of the run either.
    const std::optional<Platform::TFileTimes> times = keepAccess_ ? Platform::ReadFileTimes(path) : std::nullopt;
    TFileMark mark = MarkOf(path);
    if (times) {
        Platform::WriteFileTimes(path, *times);
    }
    return mark;
}

void TJournal::Start() {
    // A name no other run took; then the oldest journals beyond the kept number go.
    const std::vector<std::string> runs = Runs();
    const std::string base = RunName();
    std::string name = base;
    for (int n = 2; std::find(runs.begin(), runs.end(), name) != runs.end(); ++n) {
        name = base + "-" + std::to_string(n);
    }
    std::vector<std::string> old;
    for (std::size_t i = 0; i + kKeptRuns < runs.size() + 1; ++i) {
        old.push_back(JournalPath(runs[i]));
    }
    // Removing a large journal takes the file system a while: done beside the run, which
    // waits for it at its end, or here when no thread can start.
    auto removeOld = [old = std::move(old)] {
        for (const std::string& path : old) {
            Platform::RemoveFile(path);
        }
    };
    try {
        pruning_ = std::thread(removeOld);
    } catch (const std::system_error&) {
        removeOld();
    }
    // Made in place, not synced: the run's own writes are not synced either. Another run
    // that began in the same millisecond may have taken the name meanwhile: then the next.
    Platform::MakeFolders(JournalFolder());
    for (int n = 2;; ++n) {
        try {
            file_.emplace(JournalPath(name), Platform::TFile::Access::Create);
            break;
        } catch (const Platform::EFileError& error) {
            if (n > 100 || !Platform::FileExists(JournalPath(name))) {
                // Named by its folder: the run's name differs from run to run.
                throw Platform::EFileError(error.Code(), JournalFolder(), "Cannot write in");
            }
            name = base + "-" + std::to_string(n);
        }
    }
    run_ = name;
    const std::string head = ordered_json{{"run", run_}, {"command", command_}}.dump() + "\n";
    file_->AppendWhole(head.data(), head.size(), static_cast<std::int64_t>(head.size()));
    end_ = static_cast<std::int64_t>(head.size());
}

bool TJournal::Append(std::string_view line) {
    if (!on_) {
        return false;
    }
    // The run goes on without a journal: a state folder that cannot be written must not stop
    // every write. Said at the end, so the output is the same on any number of threads.
    // Called with mutex_ held.
    auto stop = [this](const std::exception& error) {
        if (on_.exchange(false)) {
            warning_ = error.what();
        }
        return false;
    };
    if (!started_.load(std::memory_order_acquire)) {
        const std::lock_guard lock(mutex_);
        if (!on_) {
            return false;  // another thread's start failed
        }
        if (!file_) {
            try {
                Start();
            } catch (const std::exception& error) {
                return stop(error);  // before another thread can take the lock and try again
            }
        }
        started_.store(true, std::memory_order_release);
    }
    try {
        // Each line takes a range of its own: the threads write without waiting for each other.
        const auto size = static_cast<std::int64_t>(line.size());
        file_->AppendWhole(line.data(), line.size(), end_.fetch_add(size) + size);
        return true;
    } catch (const std::exception& error) {
        const std::lock_guard lock(mutex_);
        return stop(error);
    }
}

std::optional<std::size_t> TJournal::AppendBefore(const TEntry& entry) {
    const std::size_t number = numbers_.fetch_add(1);
    std::string line = LineBuffer();
    BeforeLine(line, number, entry);
    return Append(line) ? std::optional<std::size_t>(number) : std::nullopt;
}

void TJournal::BeforeLine(std::string& line, std::size_t number, const TEntry& entry) const {
    line += "{\"file\":";
    AddNumber(line, static_cast<std::int64_t>(number));
    AddPath(line, "path", entry.path);
    if (!entry.from.empty()) {
        AddPath(line, "from", entry.from);
    }
    line += ",\"before\":";
    AddMark(line, entry.before);
    if (entry.madeWritable) {
        line += ",\"madeWritable\":true";
    }
    if (entry.oldId3v2) {
        line += ",\"id3v2\":\"";
        AddHex(line, *entry.oldId3v2);
        line += '"';
    }
    line += "}\n";
}

void TJournal::Changed(std::size_t number, const TFileMark& after) {
    std::string line = LineBuffer();
    line += "{\"file\":";
    AddNumber(line, static_cast<std::int64_t>(number));
    line += ",\"after\":";
    if (after.exists) {
        AddMark(line, after, true);
    } else {
        line += "null";
    }
    line += "}\n";
    if (after.exists && Append(line)) {
        changed_.store(true, std::memory_order_relaxed);
    }
}

TJournal::TFileRecord TJournal::File(const std::string& path) { return TFileRecord(*this, path); }

TJournal::TFileRecord::TFileRecord(TJournal& journal, const std::string& path) : journal_(journal), path_(path) {
    if (!journal_.on_) {
        return;
    }
    watch_.Before = [this](const Platform::TFile& file, const MP3Tools::TWriteStart& start) {
        TEntry entry;
        entry.path = path_;
        entry.before.exists = true;
        entry.before.size = start.size;
        entry.before.time = start.time;
        if (!start.block.empty()) {
            entry.before.block = std::string(start.block);
        }
        entry.madeWritable = start.madeWritable;
        if (journal_.keepId3v2_) {
            entry.oldId3v2 = Id3v2Region(file);
        }
        if (std::optional<std::size_t> number = journal_.AppendBefore(entry)) {
            number_ = number;
            before_ = std::move(entry.before);
        }
    };
    watch_.After = [this](const MP3Tools::TWriteEnd& end) {
        afterSize_ = end.size;
        afterTime_ = end.time;
        after_ = std::string(end.tail);
    };
}

TJournal::TFileRecord::~TFileRecord() {
    try {
        Done();
    } catch (const std::exception&) {
    }
}

void TJournal::TFileRecord::Done() {
    if (!number_) {
        return;  // not changed, or no journal
    }
    TFileMark after;
    if (after_) {
        // The write told what it left; the time is the one the run leaves, which is the old
        // one again with --preserve-times.
        const std::optional<Platform::TFileTimes> times =
            journal_.keepAccess_ ? Platform::ReadFileTimes(path_) : Platform::TFileTimes{0, afterTime_};
        if (times) {
            after.exists = true;
            after.size = afterSize_;
            after.time = times->modification;
            if (after_->size() == kBlockSize && after_->compare(0, 3, "TAG") == 0) {
                after.block = std::move(*after_);
            }
        }
    } else {
        after = journal_.Mark(path_);  // a write that failed part way: the file as it is now
    }
    const std::size_t number = *number_;
    number_.reset();
    journal_.Changed(number, after == *before_ && !after_ ? TFileMark{} : after);
}

void TJournal::BeforeRenames(const std::vector<std::pair<std::string, std::string>>& renames) {
    if (!on_) {
        return;
    }
    std::string lines;
    for (const auto& [from, to] : renames) {
        TEntry entry;
        entry.path = to;
        entry.from = from;
        entry.before = Mark(from);
        BeforeLine(lines, entries_.size(), entry);
        renamedTo_.push_back(from);
        entries_.push_back(std::move(entry));
    }
    numbers_ = entries_.size();
    Append(lines);
}

TJournal::~TJournal() {
    if (pruning_.joinable()) {
        pruning_.join();
    }
}

void TJournal::Parked(std::size_t number, const std::string& at) {
    if (!on_ || number >= entries_.size()) {
        return;
    }
    std::string line = "{\"file\":" + std::to_string(number);
    AddPath(line, "parked", at);
    line += "}\n";
    Append(line);
}

void TJournal::Renamed(std::size_t number, const std::string& at) {
    if (number < renamedTo_.size()) {
        renamedTo_[number] = at;
    }
}

void TJournal::MadeFolder(const std::string& folder) {
    if (!on_) {
        return;
    }
    std::string line = "{\"made\":\"folder\"";
    AddPath(line, "path", folder);
    line += "}\n";
    Append(line);
}

void TJournal::Finish() {
    if (pruning_.joinable()) {
        pruning_.join();
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // Where the file is now, when it left its old name: its new name, or a temporary one
        // it could not leave.
        TEntry& entry = entries_[i];
        const std::string& at = renamedTo_[i];
        entry.after = at == entry.from ? TFileMark{} : Mark(at);
        if (!entry.after.exists || at == entry.path) {
            Changed(i, entry.after);
            continue;
        }
        std::string line = "{\"file\":" + std::to_string(i) + ",\"after\":";
        AddMark(line, entry.after, true);
        AddPath(line, "path", at);
        line += "}\n";
        if (Append(line)) {
            changed_ = true;
        }
    }
    const std::lock_guard lock(mutex_);
    if (!warning_.empty()) {
        std::fprintf(stderr, "tagvane-cli: warning: no journal of this run, undo cannot put it back (%s)\n",
                     warning_.c_str());
        // What the journal holds of a run that lost its lines part way goes too: undo would
        // take it for the last run and put back only some of its files.
        if (file_) {
            file_.reset();
            Platform::RemoveFile(JournalPath(run_));
        }
    } else if (file_ && !changed_) {
        // A run that changed nothing leaves no journal.
        file_.reset();
        Platform::RemoveFile(JournalPath(run_));
    } else if (file_) {
        try {
            file_->Close();
        } catch (const Platform::EFileError& error) {
            std::fprintf(stderr, "tagvane-cli: warning: the journal of this run may be incomplete (%s)\n",
                         error.what());
        }
    }
    file_.reset();
}

}  // namespace Cli
