#include "cli/Journal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "cli/Output.h"
#include "platform/File.h"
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

std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::u8string text = fs::absolute(PathOf(path), error).lexically_normal().u8string();
    return error ? path : std::string(text.begin(), text.end());
}

// Paths and blocks are bytes, which JSON texts cannot hold as they are: they are kept as hex.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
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

// A path as a JSON text when it is valid UTF-8, else its bytes as hex under KEYHex.
void PathJson(ordered_json& object, const std::string& key, const std::string& path) {
    if (Text::PathText(path) == path) {
        object[key] = path;
    } else {
        object[key + "Hex"] = Hex(path);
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

ordered_json MarkJson(const TFileMark& mark) {
    ordered_json object{{"exists", mark.exists}, {"size", mark.size}, {"time", mark.time}};
    object["block"] = mark.block ? ordered_json(Hex(*mark.block)) : ordered_json(nullptr);
    return object;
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

// Puts one file back as it was before the run; gives the reason when it is left alone.
std::optional<std::string> PutBack(const nlohmann::json& entry) {
    const std::string path = PathFrom(entry, "path");
    const std::string from = PathFrom(entry, "from");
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
    if (!from.empty()) {
        if (Platform::FileExists(from)) {
            return from + " exists: left alone";
        }
        if (!Platform::RenameFileNoReplace(path, from)) {
            return from + " exists: left alone";
        }
        return std::nullopt;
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
      jobs_(line.jobs),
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

void TJournal::SaveOrStop() {
    if (entries_.empty()) {
        return;  // no file that could be marked: nothing to put back
    }
    try {
        Save();
    } catch (const std::exception& error) {
        // The run goes on without one: a state folder that cannot be written must not stop
        // every write.
        std::fprintf(stderr, "tagvane-cli: warning: no journal of this run, undo cannot put it back (%s)\n",
                     error.what());
        on_ = false;
    }
}

namespace {

// Calls work(i) for each i below count on jobs threads, each taking the next index.
template <typename Work>
void InParallel(std::size_t count, int jobs, Work work) {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            work(i);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min<int>(jobs, static_cast<int>(count)); ++t) {
        threads.emplace_back(run);
    }
    run();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace

void TJournal::Before(const std::vector<std::string_view>& files) {
    if (!on_) {
        return;
    }
    // Marked on the run's threads, as the run itself reads the files.
    std::vector<TEntry> marked(files.size());
    InParallel(files.size(), jobs_, [&](std::size_t i) {
        TEntry& entry = marked[i];
        entry.path = std::string(files[i]);
        entry.before = Mark(entry.path);
        if (keepId3v2_ && entry.before.exists) {
            try {
                entry.oldId3v2 = Id3v2Region(Platform::TFile(entry.path, Platform::TFile::Access::Read));
            } catch (const Platform::EFileError&) {
                entry.before = TFileMark{};  // not readable now: the run will fail it too
            }
        }
    });
    for (TEntry& entry : marked) {
        if (entry.before.exists) {
            entries_.push_back(std::move(entry));
        }
    }
    SaveOrStop();
}

void TJournal::BeforeRenames(const std::vector<std::pair<std::string, std::string>>& renames) {
    if (!on_) {
        return;
    }
    for (const auto& [from, to] : renames) {
        TEntry entry;
        entry.path = to;
        entry.from = from;
        entry.before = Mark(from);
        entries_.push_back(std::move(entry));
    }
    SaveOrStop();
}

void TJournal::Finish() {
    if (!on_ || run_.empty()) {
        return;
    }
    InParallel(entries_.size(), jobs_, [this](std::size_t i) { entries_[i].after = Mark(entries_[i].path); });
    std::erase_if(entries_, [](const TEntry& entry) {
        // A rename done leaves the file under its new name with its marks; a write changes them.
        return entry.from.empty() ? entry.after == entry.before || !entry.after.exists
                                  : !entry.after.exists || Platform::FileExists(entry.from);
    });
    if (entries_.empty()) {
        Platform::RemoveFile(JournalPath(run_));
        return;
    }
    SaveOrStop();
}

void TJournal::Save() const {
    TJournal& self = const_cast<TJournal&>(*this);
    if (self.run_.empty()) {
        // A name no other run took; then the oldest journals beyond the kept number go.
        const std::vector<std::string> runs = Runs();
        std::string name = RunName();
        for (int n = 2; std::find(runs.begin(), runs.end(), name) != runs.end(); ++n) {
            name = RunName() + "-" + std::to_string(n);
        }
        self.run_ = name;
        for (std::size_t i = 0; i + kKeptRuns < runs.size() + 1; ++i) {
            Platform::RemoveFile(JournalPath(runs[i]));
        }
    }
    ordered_json files = ordered_json::array();
    for (const TEntry& entry : entries_) {
        ordered_json object = ordered_json::object();
        PathJson(object, "path", Absolute(entry.path));
        if (!entry.from.empty()) {
            PathJson(object, "from", Absolute(entry.from));
        }
        object["before"] = MarkJson(entry.before);
        // Until the run is over the marks after it are the ones before: undo finds them
        // changed and leaves such a file alone.
        object["after"] = MarkJson(entry.after.exists || !entry.from.empty() ? entry.after : entry.before);
        object["id3v2"] = entry.oldId3v2 ? ordered_json(Hex(*entry.oldId3v2)) : ordered_json(nullptr);
        files.push_back(std::move(object));
    }
    ordered_json journal{{"run", run_}, {"command", command_}, {"files", std::move(files)}};
    Platform::WriteFileReplacing(JournalFolder(), run_ + ".json", journal.dump() + "\n");
}

int RunUndo(const TCommandLine& line, TOutput& out) {
    const std::vector<std::string> runs = Runs();
    const bool list = line.values.count("list") != 0;
    if (line.files.size() > 1 || (list && !line.files.empty())) {
        return UsageError("undo", list ? "--list takes no RUN" : "undo takes one RUN");
    }
    auto read = [](const std::string& run) { return nlohmann::json::parse(ReadWhole(JournalPath(run))); };
    if (list) {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            try {
                const nlohmann::json journal = read(*it);
                const std::size_t count = journal.at("files").size();
                out.Add(*it + "\t" + journal.at("command").get<std::string>() + "\t" + std::to_string(count) +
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
    nlohmann::json journal;
    try {
        journal = read(run);
    } catch (const std::exception& error) {
        ReportFailure(JournalPath(run), std::string("unreadable journal: ") + error.what());
        return kExitFileFailed;
    }
    int status = kExitOk;
    const bool verbose = line.values.count("verbose") != 0;
    // The last change first, so the files go back the way they came.
    const nlohmann::json& files = journal.at("files");
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        std::string shown = "?";
        try {
            shown = Text::PathText(PathFrom(*it, "path"));
        } catch (const std::exception&) {
        }
        std::optional<std::string> failure;
        try {
            failure = PutBack(*it);
        } catch (const std::exception& error) {
            failure = ReasonOf(error);
        }
        if (failure) {
            ReportFailure(shown, *failure);
            status = kExitFileFailed;
        } else if (verbose) {
            out.Add("restored: " + shown + "\n");
        }
    }
    // The run is undone: the next undo takes the one before it.
    Platform::RemoveFile(JournalPath(run));
    return status;
}

}  // namespace Cli
