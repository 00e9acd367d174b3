// tagvane-cli undo over journals as a crash or an older version leaves them: a real write or
// remove over a few small files, its journal then altered in the state folder, then undo;
// each file's bytes and time compared with the state the case promises.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "CliRun.h"
#include "MpegFixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"
#include "platform/File.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using TestUtil::Bytes;

// The journals go to a folder of the test's own while it lives; the user's state folder is
// never touched.
class TStateHome {
public:
    TStateHome() {
        if (const char* old = std::getenv(kVariable)) {
            old_ = old;
        }
        Set(TestUtil::PathText(dir_.Path()));
    }
    ~TStateHome() {
        if (old_) {
            Set(*old_);
        } else {
#ifdef _WIN32
            ::_putenv_s(kVariable, "");
#else
            ::unsetenv(kVariable);
#endif
        }
    }
    TStateHome(const TStateHome&) = delete;
    TStateHome& operator=(const TStateHome&) = delete;

    // The journal files kept, by run name.
    std::map<std::string, fs::path> Journals() const {
        std::map<std::string, fs::path> journals;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir_.Path() / "tagvane" / "journal", error)) {
            if (entry.path().extension() == ".json") {
                journals[entry.path().stem().string()] = entry.path();
            }
        }
        return journals;
    }

private:
#ifdef _WIN32
    static constexpr const char* kVariable = "LOCALAPPDATA";
    static void Set(const std::string& value) { ::_putenv_s(kVariable, value.c_str()); }
#else
    static constexpr const char* kVariable = "XDG_STATE_HOME";
    static void Set(const std::string& value) { ::setenv(kVariable, value.c_str(), 1); }
#endif
    TestUtil::TempDir dir_;
    std::optional<std::string> old_;
};

std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

struct TFileState {
    Bytes bytes;
    fs::file_time_type time;
    bool operator==(const TFileState&) const = default;
};

// Three songs, a year old: a.mp3 and c.mp3 tagged (titles "Old a", "Old c"), b.mp3 without
// a tag. A write changes all three, a remove a.mp3 and c.mp3.
class TSongs {
public:
    TSongs() {
        for (const char* name : kNames) {
            TestUtil::WriteFile(Text(name), MpegFixtures::CbrFile(2000));
        }
        for (const char* name : {"a.mp3", "c.mp3"}) {
            MP3Tools::TTagData tag;
            tag.Title = std::string("Old ") + name[0];
            tag.Artist = "Band";
            MP3Tools::WriteTag(tag, Text(name), false);
        }
        for (const char* name : kNames) {
            fs::last_write_time(dir_.Path() / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
        }
    }
    std::string Text(const std::string& name) const { return dir_.File(name); }
    TFileState State(const std::string& name) const {
        return {TestUtil::ReadFile(Text(name)), fs::last_write_time(dir_.Path() / name)};
    }
    std::map<std::string, TFileState> States() const {
        std::map<std::string, TFileState> states;
        for (const char* name : kNames) {
            states[name] = State(name);
        }
        return states;
    }
    void Put(const std::string& name, const TFileState& state) const {
        TestUtil::WriteFile(Text(name), state.bytes);
        fs::last_write_time(dir_.Path() / name, state.time);
    }
    static constexpr const char* kNames[] = {"a.mp3", "b.mp3", "c.mp3"};

private:
    TestUtil::TempDir dir_;
};

// A run's journal by its lines: the head, then each file's "before" and "after" line by the
// file's name, each line with its line break.
struct TJournalLines {
    std::string head;
    std::map<std::string, std::string> before, after;

    std::string Befores() const { return Joined(before); }
    std::string Afters() const { return Joined(after); }
    std::string Whole() const { return head + Befores() + Afters(); }

    // The form older runs left: one object {"run", "command", "files": [...]}, each file with
    // its old and new state. indentedHex: the first one, indented by one space, each path
    // (and old name) as hex, the path's text beside it ("shown"); else unindented, as text.
    std::string OneObject(bool indentedHex) const {
        const ordered_json headObject = ordered_json::parse(head);
        ordered_json files = ordered_json::array();
        for (const auto& [name, line] : before) {
            const ordered_json b = ordered_json::parse(line);
            const std::string path = b.at("path").get<std::string>();
            ordered_json file;
            if (indentedHex) {
                file["shown"] = path;
                file["path"] = Hex(path);
                if (b.contains("from")) {
                    file["from"] = Hex(b.at("from").get<std::string>());
                }
            } else {
                file["path"] = path;
                if (b.contains("from")) {
                    file["from"] = b.at("from");
                }
            }
            file["before"] = b.at("before");
            file["after"] = after.count(name) ? ordered_json::parse(after.at(name)).at("after") : b.at("before");
            file["id3v2"] = nullptr;
            files.push_back(std::move(file));
        }
        const ordered_json whole{{"run", headObject.at("run")}, {"command", headObject.at("command")}, {"files", files}};
        return (indentedHex ? whole.dump(1) : whole.dump()) + "\n";
    }

private:
    static std::string Joined(const std::map<std::string, std::string>& lines) {
        std::string text;
        for (const auto& entry : lines) {
            text += entry.second;
        }
        return text;
    }
};

TJournalLines LinesOf(const std::string& text) {
    TJournalLines lines;
    std::map<std::int64_t, std::string> names;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end + 1 - at);
        if (at == 0) {
            lines.head = line;
            continue;
        }
        const nlohmann::json object = nlohmann::json::parse(line);
        const std::int64_t number = object.at("file").get<std::int64_t>();
        if (object.contains("before")) {
            const std::string name = TestUtil::PathOf(object.at("path").get<std::string>()).filename().string();
            names[number] = name;
            lines.before[name] = line;
        } else {
            lines.after[names.at(number)] = line;
        }
    }
    return lines;
}

// The first half of line, its line break lost with the rest: a line torn by a crash.
std::string Torn(const std::string& line) { return line.substr(0, line.size() / 2); }

std::string Zeros(std::size_t count) { return std::string(count, '\0'); }

struct TJournalCase {
    const char* name;
    const char* command;  // "write" or "remove"
    std::function<std::string(const TJournalLines&)> journal;  // the journal as undo finds it
    int status;
    std::vector<std::string> undone;  // as before the run; the others as the run left them
    std::vector<std::string> errors;  // texts standard error holds
    std::vector<std::string> notWritten = {};  // put back by hand first: the run stopped before them
};

void RunCase(const TJournalCase& c) {
    SCOPED_TRACE(c.name);
    const TStateHome state;
    const TSongs songs;
    const auto original = songs.States();
    // One file after the other: each case needs every line there before it alters them.
    std::vector<std::string> args{c.command, "--jobs", "1"};
    if (std::string(c.command) == "write") {
        args.insert(args.end(), {"--title", "New"});
    }
    for (const char* name : TSongs::kNames) {
        args.push_back(songs.Text(name));
    }
    const TestUtil::RunResult run = CliRun::Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto journals = state.Journals();
    ASSERT_EQ(journals.size(), 1u);
    const fs::path journal = journals.begin()->second;
    const TJournalLines lines = LinesOf(TextOf(TestUtil::ReadFile(TestUtil::PathText(journal))));
    ASSERT_EQ(lines.before.size(), lines.after.size());

    for (const std::string& name : c.notWritten) {
        songs.Put(name, original.at(name));
    }
    const std::string altered = c.journal(lines);
    TestUtil::WriteFile(TestUtil::PathText(journal), Bytes(altered.begin(), altered.end()));
    auto expected = songs.States();
    for (const std::string& name : c.undone) {
        expected[name] = original.at(name);
    }

    const TestUtil::RunResult undo = CliRun::Cli({"undo"});
    EXPECT_EQ(undo.status, c.status) << undo.err;
    for (const std::string& text : c.errors) {
        EXPECT_NE(undo.err.find(text), std::string::npos) << "missing '" << text << "' in: " << undo.err;
    }
    for (const std::string& name : c.undone) {
        EXPECT_EQ(undo.err.find(name), std::string::npos) << name << " is named: " << undo.err;
    }
    for (const char* name : TSongs::kNames) {
        EXPECT_TRUE(songs.State(name) == expected.at(name)) << name << ": bytes or time not as promised";
    }
    // A journal read is used up; one that cannot be read stays for another look.
    EXPECT_EQ(fs::exists(journal), c.status == 1 && undo.err.find("unreadable journal") != std::string::npos);
}

const std::vector<std::string> kAll{"a.mp3", "b.mp3", "c.mp3"};

TEST(CliJournal, UndoReadsWhatACrashOrAnOlderVersionLeft) {
    const TJournalCase cases[] = {
        {"the journal as the run left it", "write", [](const TJournalLines& j) { return j.Whole(); }, 0, kAll, {}},
        {"the last line torn mid-line: that file is left alone, the others undone", "write",
         [](const TJournalLines& j) {
             return j.head + j.Befores() + j.after.at("a.mp3") + j.after.at("b.mp3") + Torn(j.after.at("c.mp3"));
         },
         1, {"a.mp3", "b.mp3"}, {"c.mp3: changed since the run: left alone"}},
        {"the last line without its line break", "write",
         [](const TJournalLines& j) {
             const std::string whole = j.Whole();
             return whole.substr(0, whole.size() - 1);
         },
         0, kAll, {}},
        {"a before line torn last: the run stopped before that file, the others are named", "write",
         [](const TJournalLines& j) {
             return j.head + j.before.at("a.mp3") + j.before.at("b.mp3") + Torn(j.before.at("c.mp3"));
         },
         1, {"c.mp3"}, {"a.mp3: changed since the run: left alone", "b.mp3: changed since the run: left alone"},
         {"c.mp3"}},
        {"gaps of zeros before lines (a line reserved, never written) are skipped", "write",
         [](const TJournalLines& j) {
             return j.head + j.before.at("a.mp3") + Zeros(300) + j.before.at("b.mp3") + j.before.at("c.mp3") +
                    Zeros(1) + j.Afters() + Zeros(64);
         },
         0, kAll, {}},
        {"a line cut short by zeros (its writer stopped while copying it), whole lines after", "write",
         [](const TJournalLines& j) {
             return j.head + Torn(j.before.at("a.mp3")) + Zeros(40) + j.before.at("b.mp3") + j.before.at("c.mp3") +
                    j.after.at("b.mp3") + j.after.at("c.mp3");
         },
         0, {"b.mp3", "c.mp3"}, {}},
        {"zeros and a torn line after the last whole line", "remove",
         [](const TJournalLines& j) { return j.Whole() + Zeros(90) + Torn(j.after.at("a.mp3")); }, 0,
         {"a.mp3", "c.mp3"}, {}},
        {"before lines only: a file changed is left alone, named; the others are as before", "write",
         [](const TJournalLines& j) { return j.head + j.Befores(); }, 1, {"a.mp3", "b.mp3"},
         {"c.mp3: changed since the run: left alone"}, {"a.mp3", "b.mp3"}},
        {"before lines only, the run stopped before any change", "remove",
         [](const TJournalLines& j) { return j.head + j.Befores(); }, 0, kAll, {}, {"a.mp3", "c.mp3"}},
        {"the older one-object form", "write", [](const TJournalLines& j) { return j.OneObject(false); }, 0, kAll,
         {}},
        {"the first one-object form: indented, the paths as hex", "remove",
         [](const TJournalLines& j) { return j.OneObject(true); }, 0, kAll, {}},
        {"an empty file", "write", [](const TJournalLines&) { return std::string(); }, 1, {},
         {"unreadable journal"}},
        {"zeros only", "write", [](const TJournalLines&) { return Zeros(512); }, 1, {}, {"unreadable journal"}},
        {"a line in the middle that is not JSON", "write",
         [](const TJournalLines& j) { return j.head + j.before.at("a.mp3") + "{\"file\":7,\n" + j.Afters(); }, 1, {},
         {"unreadable journal"}},
        {"a line in the middle torn", "write",
         [](const TJournalLines& j) { return j.head + Torn(j.before.at("a.mp3")) + "\n" + j.Afters(); }, 1, {},
         {"unreadable journal"}},
    };
    for (const TJournalCase& c : cases) {
        RunCase(c);
    }
}

// A rename that stopped part way: its before lines are written before the first rename.
TEST(CliJournal, UndoOfARenameThatStoppedPartWay) {
    const TStateHome state;
    const TSongs songs;
    const auto original = songs.States();
    ASSERT_EQ(CliRun::Cli({"rename", "%{title}", songs.Text("a.mp3"), songs.Text("c.mp3")}).status, 0);
    const auto journals = state.Journals();
    ASSERT_EQ(journals.size(), 1u);
    const std::string journal = TestUtil::PathText(journals.begin()->second);
    const TJournalLines lines = LinesOf(TextOf(TestUtil::ReadFile(journal)));
    ASSERT_EQ(lines.before.size(), 2u);
    // The run stopped after renaming a.mp3: c.mp3 keeps its name, nothing says what it left.
    fs::rename(TestUtil::PathOf(songs.Text("Old c.mp3")), TestUtil::PathOf(songs.Text("c.mp3")));
    const std::string altered = lines.head + lines.Befores();
    TestUtil::WriteFile(journal, Bytes(altered.begin(), altered.end()));

    const TestUtil::RunResult undo = CliRun::Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(songs.States() == original);
    EXPECT_FALSE(fs::exists(TestUtil::PathOf(songs.Text("Old a.mp3"))));
}

// A run that cleared a file's read-only attribute and stopped before writing it: undo finds
// the file as before and makes it read-only again.
TEST(CliJournal, UndoOfARunThatStoppedMakesAFileReadOnlyAgain) {
    const TStateHome state;
    const TSongs songs;
    TestUtil::MakeReadOnly(songs.Text("b.mp3"));
    const auto original = songs.States();
    ASSERT_EQ(CliRun::Cli({"write", "--clear-read-only", "--title", "New", songs.Text("b.mp3")}).status, 0);
    ASSERT_EQ(Platform::ReadOnlyAttribute(songs.Text("b.mp3")), std::optional<bool>(false));
    const auto journals = state.Journals();
    ASSERT_EQ(journals.size(), 1u);
    const std::string journal = TestUtil::PathText(journals.begin()->second);
    const TJournalLines lines = LinesOf(TextOf(TestUtil::ReadFile(journal)));
    ASSERT_NE(lines.before.at("b.mp3").find("\"madeWritable\":true"), std::string::npos);
    const std::string altered = lines.head + lines.Befores();
    TestUtil::WriteFile(journal, Bytes(altered.begin(), altered.end()));
    songs.Put("b.mp3", original.at("b.mp3"));

    const TestUtil::RunResult undo = CliRun::Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(songs.State("b.mp3") == original.at("b.mp3"));
    EXPECT_EQ(Platform::ReadOnlyAttribute(songs.Text("b.mp3")), std::optional<bool>(true));
}

// The old names kept by the older journals are put back.
TEST(CliJournal, UndoOfARenameInTheOlderForms) {
    for (const bool indentedHex : {false, true}) {
        SCOPED_TRACE(indentedHex ? "indented, hex" : "one line");
        const TStateHome state;
        const TSongs songs;
        const auto original = songs.States();
        ASSERT_EQ(CliRun::Cli({"rename", "%{title}", songs.Text("a.mp3"), songs.Text("c.mp3")}).status, 0);
        const auto journals = state.Journals();
        ASSERT_EQ(journals.size(), 1u);
        const std::string journal = TestUtil::PathText(journals.begin()->second);
        const std::string old = LinesOf(TextOf(TestUtil::ReadFile(journal))).OneObject(indentedHex);
        TestUtil::WriteFile(journal, Bytes(old.begin(), old.end()));

        const TestUtil::RunResult undo = CliRun::Cli({"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_TRUE(songs.States() == original);
    }
}

TEST(CliJournal, ListNamesTheUnreadableJournal) {
    const TStateHome state;
    const TSongs songs;
    // Three runs, each changing one file: a whole journal, a torn one, an empty one.
    for (const char* name : TSongs::kNames) {
        ASSERT_EQ(CliRun::Cli({"write", "--title", std::string("Run ") + name, songs.Text(name)}).status, 0);
    }
    const auto journals = state.Journals();
    ASSERT_EQ(journals.size(), 3u);
    auto run = journals.begin();
    const std::string whole = run->first;
    const std::string torn = (++run)->first;
    const TJournalLines lines = LinesOf(TextOf(TestUtil::ReadFile(TestUtil::PathText(run->second))));
    const std::string tornText = lines.head + lines.Befores() + Torn(lines.Afters());
    TestUtil::WriteFile(TestUtil::PathText(run->second), Bytes(tornText.begin(), tornText.end()));
    ++run;
    const std::string empty = run->first;
    TestUtil::WriteFile(TestUtil::PathText(run->second), Bytes());

    const TestUtil::RunResult list = CliRun::Cli({"undo", "--list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, torn + "\twrite\t1 file\n" + whole + "\twrite\t1 file\n");
    EXPECT_NE(list.err.find(empty + ".json: unreadable journal"), std::string::npos) << list.err;
    EXPECT_EQ(list.err.find(whole), std::string::npos) << list.err;
    EXPECT_EQ(list.err.find(torn), std::string::npos) << list.err;
}

}  // namespace
