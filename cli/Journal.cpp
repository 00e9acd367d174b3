#include "cli/Journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>

#include "cli/Output.h"
#include "cli/RenameSteps.h"
#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "platform/Home.h"
#include "platform/PathStyle.h"
#include "services/DirTools.h"
#include "text/Text.h"

namespace Cli {

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr std::size_t kBlockSize = 128;

std::string JournalFolder() {
    return Platform::StateFolder() + Platform::kFolderSeparator + "tagvane" + Platform::kFolderSeparator + "journal";
}

fs::path PathOf(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

// The working folder, read once: the run does not change it.
const fs::path& WorkingFolder() {
    static const fs::path folder = [] {
        std::error_code error;
        return fs::current_path(error);
    }();
    return folder;
}

std::string Absolute(const std::string& path) {
    const fs::path given = PathOf(path);
    if (!given.is_absolute() && WorkingFolder().empty()) {
        return path;
    }
    const std::u8string text = (given.is_absolute() ? given : WorkingFolder() / given).lexically_normal().u8string();
    return std::string(text.begin(), text.end());
}

// Paths and blocks are bytes, which JSON texts cannot hold as they are: they are kept as hex.
void AddHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * 2);
    char* digit = out.data() + at;
    for (unsigned char c : bytes) {
        *digit++ = kDigits[c >> 4];
        *digit++ = kDigits[c & 15];
    }
}

std::optional<std::string> FromHex(const std::string& text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    auto digit = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// The journal's lines are put together by hand: one a file, on the run's threads, so they
// must cost little next to the write itself.

// text, valid UTF-8, as a JSON string.
void AddString(std::string& out, std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '"';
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
    out += '"';
}

// ,"KEY":PATH: the path as a JSON text when it is valid UTF-8, else its bytes as hex under
// KEYHex.
void AddPath(std::string& out, std::string_view key, const std::string& path) {
    const bool text = Text::PathText(path) == path;
    out += ",\"";
    out += key;
    out += text ? "\":" : "Hex\":";
    if (text) {
        AddString(out, path);
    } else {
        out += '"';
        AddHex(out, path);
        out += '"';
    }
}

void AddMark(std::string& out, const TFileMark& mark) {
    out += mark.exists ? "{\"exists\":true,\"size\":" : "{\"exists\":false,\"size\":";
    out += std::to_string(mark.size);
    out += ",\"time\":";
    out += std::to_string(mark.time);
    if (mark.block) {
        out += ",\"block\":\"";
        AddHex(out, *mark.block);
        out += "\"}";
    } else {
        out += ",\"block\":null}";
    }
}

std::string PathFrom(const nlohmann::json& entry, const std::string& key) {
    if (auto it = entry.find(key); it != entry.end()) {
        return it->get<std::string>();
    }
    if (auto it = entry.find(key + "Hex"); it != entry.end()) {
        if (auto bytes = FromHex(it->get<std::string>())) {
            return *bytes;
        }
        throw std::runtime_error("a journal's path is not hex");
    }
    return {};
}

TFileMark MarkFrom(const nlohmann::json& object) {
    TFileMark mark;
    mark.exists = object.at("exists").get<bool>();
    mark.size = object.at("size").get<std::int64_t>();
    mark.time = object.at("time").get<std::int64_t>();
    if (!object.at("block").is_null()) {
        mark.block = FromHex(object.at("block").get<std::string>());
        if (!mark.block || mark.block->size() != kBlockSize) {
            throw std::runtime_error("a journal block is not 128 bytes");
        }
    }
    return mark;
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

// The journals kept, oldest first, as their run names.
std::vector<std::string> Runs() {
    std::vector<std::string> paths;
    const std::string folder = JournalFolder();
    if (DirTools::FolderValid(folder)) {
        DirTools::ListFiles(folder + Platform::kFolderSeparator, "json", false, paths);
    }
    std::vector<std::string> runs;
    for (const std::string& path : paths) {
        std::string name = Text::FilePart(path, Platform::kFolderSeparator);
        runs.push_back(name.substr(0, name.size() - 5));
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

std::string JournalPath(const std::string& run) {
    return JournalFolder() + Platform::kFolderSeparator + run + ".json";
}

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

// The ID3v2 tag at the file's head, header (and footer) included; empty when there is none.
std::string Id3v2Region(const Platform::TFile& file) {
    unsigned char header[10] = {};
    if (file.ReadAt(0, header, sizeof header) != sizeof header || header[0] != 'I' || header[1] != 'D' ||
        header[2] != '3') {
        return {};
    }
    const std::int64_t body = (std::int64_t{header[6] & 0x7F} << 21) | (std::int64_t{header[7] & 0x7F} << 14) |
                              (std::int64_t{header[8] & 0x7F} << 7) | std::int64_t{header[9] & 0x7F};
    const std::int64_t size = std::min(file.Size(), 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0));
    std::string region(static_cast<std::size_t>(size), '\0');
    file.ReadExact(0, region.data(), region.size());
    return region;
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
    if (MarkOf(path) != after) {
        return std::string("changed since the run: left alone");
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
        if (before.block && after.block && before.size == after.size) {
            file.WriteExact(after.size - kBlockSize, before.block->data(), kBlockSize);
        } else if (!before.block && after.block && after.size == before.size + static_cast<std::int64_t>(kBlockSize)) {
            file.Truncate(before.size);
        } else if (before.block && !after.block && before.size == after.size + static_cast<std::int64_t>(kBlockSize)) {
            file.AppendAt(after.size, before.block->data(), kBlockSize);
        } else {
            return std::string("the run's change cannot be put back");
        }
        file.Close();
    }
    SetTime(path, before.time);
    return std::nullopt;
}

// Where the file of a rename is now, when it holds what the run left: under the name the run
// left it with, or, for a run that stopped on its way, under the temporary name it went to or
// still under its old name.
std::optional<std::string> RenamedFileAt(const nlohmann::json& entry) {
    const TFileMark after = MarkFrom(entry.at("after"));
    for (const char* key : {"path", "parked", "from"}) {
        const std::string at = PathFrom(entry, key);
        if (!at.empty() && MarkOf(at) == after) {
            return at;
        }
    }
    return std::nullopt;
}

}  // namespace

TFileMark MarkOf(const std::string& path) {
    TFileMark mark;
    const std::optional<Platform::TFileTimes> times = Platform::ReadFileTimes(path);
    if (!times) {
        return mark;
    }
    try {
        Platform::TFile file(path, Platform::TFile::Access::Read);
        mark.exists = true;
        mark.size = file.SizeAtOpen();
        mark.time = times->modification;
        if (mark.size >= static_cast<std::int64_t>(kBlockSize)) {
            std::string block(kBlockSize, '\0');
            file.ReadExact(mark.size - kBlockSize, block.data(), kBlockSize);
            if (block.compare(0, 3, "TAG") == 0) {
                mark.block = std::move(block);
            }
        }
    } catch (const Platform::EFileError&) {
        return TFileMark{};
    }
    return mark;
}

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
    for (std::size_t i = 0; i + kKeptRuns < runs.size() + 1; ++i) {
        Platform::RemoveFile(JournalPath(runs[i]));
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

bool TJournal::Append(const std::string& line) {
    if (!on_) {
        return false;
    }
    try {
        if (!started_.load(std::memory_order_acquire)) {
            const std::lock_guard lock(mutex_);
            if (!file_) {
                Start();
            }
            started_.store(true, std::memory_order_release);
        }
        // Each line goes to the end whole: the threads write without waiting for each other.
        const auto size = static_cast<std::int64_t>(line.size());
        file_->AppendWhole(line.data(), line.size(), end_.fetch_add(size) + size);
        return true;
    } catch (const std::exception& error) {
        // The run goes on without one: a state folder that cannot be written must not stop
        // every write. Said at the end, so the output is the same on any number of threads.
        const std::lock_guard lock(mutex_);
        if (on_.exchange(false)) {
            warning_ = error.what();
        }
        return false;
    }
}

std::optional<std::size_t> TJournal::AppendBefore(const TEntry& entry) {
    const std::size_t number = numbers_.fetch_add(1);
    return Append(BeforeLine(number, entry)) ? std::optional<std::size_t>(number) : std::nullopt;
}

std::string TJournal::BeforeLine(std::size_t number, const TEntry& entry) const {
    std::string line = "{\"file\":" + std::to_string(number);
    line.reserve(entry.before.block ? 420 : 160);
    AddPath(line, "path", Absolute(entry.path));
    if (!entry.from.empty()) {
        AddPath(line, "from", Absolute(entry.from));
    }
    line += ",\"before\":";
    AddMark(line, entry.before);
    if (entry.oldId3v2) {
        line += ",\"id3v2\":\"";
        AddHex(line, *entry.oldId3v2);
        line += '"';
    }
    line += "}\n";
    return line;
}

void TJournal::Changed(std::size_t number, const TFileMark& after) {
    std::string line = "{\"file\":" + std::to_string(number) + ",\"after\":";
    if (after.exists) {
        AddMark(line, after);
    } else {
        line += "null";
    }
    line += "}\n";
    const std::lock_guard lock(mutex_);
    changed_.push_back(std::move(line));
}

TJournal::TFileRecord TJournal::File(const std::string& path) { return TFileRecord(*this, path); }

TJournal::TFileRecord::TFileRecord(TJournal& journal, const std::string& path) : journal_(journal), path_(path) {
    if (!journal_.on_) {
        return;
    }
    watch_.Before = [this](const Platform::TFile& file, std::int64_t size, std::string_view block) {
        TEntry entry;
        entry.path = path_;
        entry.before.exists = true;
        entry.before.size = size;
        entry.before.time = file.ModificationTime();
        if (!block.empty()) {
            entry.before.block = std::string(block);
        }
        if (journal_.keepId3v2_) {
            entry.oldId3v2 = Id3v2Region(file);
        }
        if (std::optional<std::size_t> number = journal_.AppendBefore(entry)) {
            number_ = number;
            before_ = std::move(entry.before);
        }
    };
    watch_.After = [this](std::int64_t size, std::string_view tail) {
        afterSize_ = size;
        after_ = std::string(tail);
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
        // The write told what it left; the time is the one the run leaves.
        if (const std::optional<Platform::TFileTimes> times = Platform::ReadFileTimes(path_)) {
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
        lines += BeforeLine(entries_.size(), entry);
        renamedTo_.push_back(from);
        entries_.push_back(std::move(entry));
    }
    numbers_ = entries_.size();
    Append(lines);
}

void TJournal::Parked(std::size_t number, const std::string& at) {
    if (!on_ || number >= entries_.size()) {
        return;
    }
    std::string line = "{\"file\":" + std::to_string(number);
    AddPath(line, "parked", Absolute(at));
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
    AddPath(line, "path", Absolute(folder));
    line += "}\n";
    Append(line);
}

void TJournal::Finish() {
    if (!on_) {
        if (!warning_.empty()) {
            std::fprintf(stderr, "tagvane-cli: warning: no journal of this run, undo cannot put it back (%s)\n",
                         warning_.c_str());
        }
        return;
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
        AddMark(line, entry.after);
        AddPath(line, "path", Absolute(at));
        line += "}\n";
        const std::lock_guard lock(mutex_);
        changed_.push_back(std::move(line));
    }
    std::string lines;
    bool changed = false;
    {
        const std::lock_guard lock(mutex_);
        if (!file_) {
            return;
        }
        for (const std::string& line : changed_) {
            changed = changed || line.find("\"after\":{") != std::string::npos;
            lines += line;
        }
    }
    if (!changed) {
        // A run that changed nothing leaves no journal.
        file_.reset();
        Platform::RemoveFile(JournalPath(run_));
        return;
    }
    if (!Append(lines)) {
        std::fprintf(stderr, "tagvane-cli: warning: no journal of this run, undo cannot put it back (%s)\n",
                     warning_.c_str());
    } else {
        try {
            file_->Close();
        } catch (const Platform::EFileError& error) {
            std::fprintf(stderr, "tagvane-cli: warning: the journal of this run may be incomplete (%s)\n",
                         error.what());
        }
    }
    file_.reset();
}

namespace {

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

TRunJournal ReadJournal(const std::string& path) {
    const std::string text = ReadWhole(path);
    TRunJournal journal;
    std::map<std::int64_t, std::size_t> places;
    std::vector<bool> unchanged;
    bool head = true;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        const bool last = end == std::string::npos;
        end = last ? text.size() : end;
        // A run stopped while its threads wrote may leave a gap of zeros before a line.
        std::size_t from = at;
        while (from < end && text[from] == '\0') {
            ++from;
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
            if (line.contains("files")) {
                // A journal of one JSON object, as older runs left them: complete already.
                journal.files = line.at("files").get<std::vector<nlohmann::json>>();
                return journal;
            }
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
