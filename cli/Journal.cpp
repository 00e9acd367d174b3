#include "cli/Journal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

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

// The calling thread's line, empty: the lines of a run are put together there, so a file's
// lines cost no allocation.
std::string& LineBuffer() {
    thread_local std::string line;
    line.clear();
    return line;
}

// The 64-bit FNV-1a digest of a block.
std::uint64_t Digest(std::string_view bytes) {
    std::uint64_t digest = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        digest = (digest ^ c) * 1099511628211ull;
    }
    return digest;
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
    if (auto digest = object.find("blockDigest"); digest != object.end()) {
        const std::optional<std::string> bytes = FromHex(digest->get<std::string>());
        if (!bytes || bytes->size() != sizeof(std::uint64_t)) {
            throw std::runtime_error("a journal block digest is not 16 hex digits");
        }
        mark.blockDigest = 0;
        for (unsigned char c : *bytes) {
            mark.blockDigest = (*mark.blockDigest << 8) | c;
        }
    } else if (!object.at("block").is_null()) {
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

}  // namespace

bool Holds(const TFileMark& now, const TFileMark& kept) {
    if (!kept.blockDigest) {
        return now == kept;
    }
    return now.exists == kept.exists && now.size == kept.size && now.time == kept.time && now.block &&
           Digest(*now.block) == *kept.blockDigest;
}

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
    std::string& line = LineBuffer();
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
    std::string& line = LineBuffer();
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
