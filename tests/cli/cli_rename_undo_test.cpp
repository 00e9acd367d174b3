// tagvane-cli rename and undo over a small collection made here: each run compares every
// file's name, bytes and time before and after with what the run promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "CliRun.h"
#include "MpegFixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"
#include "platform/File.h"

namespace {

namespace fs = std::filesystem;
using TestUtil::Bytes;

// Runs the command line program as a child process in a temporary folder made anew for each case,
// and judges it by what it leaves on disk. The usual path is a snapshot before, the run, a
// snapshot after, and a comparison with a map worked out from the moves the case lists. The
// journals go to one folder shared by the tests here, so a test that counts or undoes runs clears
// it first. Undo is then checked by coming back to an earlier snapshot. Later groups use their own
// small folders for names that block each other, renames disturbed half way, and folders a rename
// makes.
constexpr const char* kIntro = "Album/01 Intro.mp3";   // "Intro" by "Band", track 1
constexpr const char* kStrasse = "Album/Über.mp3";     // "Straße" by "Zoë", track 12
constexpr const char* kDash = "Album/-lead.MP3";       // "Lead?/x" by "A:B", no track
constexpr const char* kLocked = "Album/locked.mp3";    // read-only; "Locked" by "Band", track 7
constexpr const char* kUntagged = "Album/untagged.mp3";
constexpr const char* kBand = "Album/Band.mp3";  // untagged
constexpr const char* kCover = "Album/cover.jpg";

// The journal of every run of this test program goes to a folder of its own, never into the
// user's state folder.
class TStateHome {
public:
    // Sets the variable in this process, and the child processes inherit it. dir_ is a member, so
    // it exists before this body reads its path. The value stays set until the program ends.
    TStateHome() {
#ifdef _WIN32
        ::_putenv_s("LOCALAPPDATA", TestUtil::PathText(dir_.Path()).c_str());
#else
        ::setenv("XDG_STATE_HOME", TestUtil::PathText(dir_.Path()).c_str(), 1);
#endif
    }
    // The folder need not exist: it is looked for where the program keeps its journals, and before
    // the first journaled run there may be nothing there. Clear and JournalCount both allow for
    // that.
    fs::path Journal() const { return dir_.Path() / "tagvane" / "journal"; }
    // Forgets every run kept.
    void Clear() const {
        // With an error code remove_all does not throw, and a folder that is not there counts as
        // nothing removed. A removal that fails goes unreported here and would show in the journal
        // counts of the test that follows.
        std::error_code ignored;
        fs::remove_all(Journal(), ignored);
    }

private:
    TestUtil::TempDir dir_;
};
// A namespace-scope object, so it is built before main starts the tests and the variable is in
// place for their first run. It is const because Clear changes only the disk, not the object.
const TStateHome kStateHome;

// Computed once, so the files given this time compare equal. It lies 400 days back: a file that a
// run rewrites without restoring its time gets one near now and differs in the snapshot even if
// its bytes came out the same.
const fs::file_time_type kOldTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

// Fields are the tag's bytes: ISO-8859-1.
void Tag(const std::string& path, const char* title, const char* artist, const char* track) {
    MP3Tools::TTagData tag;
    tag.Title = title;
    tag.Artist = artist;
    tag.Track = track;
    // The same genre for each file tagged here. The "%{Genre} 100% %{TITLE}" case reads it back,
    // giving "Rock 100% Intro". The album is left unset, and the case with "%{album}" in a folder
    // part needs it empty.
    tag.Genre = "Rock";
    MP3Tools::WriteTag(tag, path, false);
}

// The seven files most tests here start from. The steps of the constructor have an order: the
// songs are written, then tagged, one is then made read-only, and the times are set last.
class TCollection {
public:
    TCollection() {
        // Makes Album as well as Sub. Sub stays empty so that a pattern starting with "Sub/" can
        // move a song into a folder that exists already; snapshots list files only, so the empty
        // folder does not show in them.
        fs::create_directories(Path("Album/Sub"));
        for (const char* name : {kIntro, kStrasse, kDash, kLocked, kUntagged, kBand}) {
            TestUtil::WriteFile(Text(name), MpegFixtures::CbrFile(2000));
        }
        Tag(Text(kIntro), "Intro", "Band", "1");
        // The first literal is split because a hex escape takes every hex digit after it: "\xdfe"
        // would be read as one escape that is too large for a char. "Zo\xeb" ends right after its
        // escape and needs no split.
        Tag(Text(kStrasse), "Stra\xdf" "e", "Zo\xeb", "12");
        // Each part of this tag tests a replacement: ':', '?' and '/' become '_' in a name, and
        // the track counts as empty. With "%{artist} - %{track:02} %{title}" that gives "A_B -
        // Lead__x", where the two spaces are those on either side of the missing track.
        Tag(Text(kDash), "Lead?/x", "A:B", "-");
        Tag(Text(kLocked), "Locked", "Band", "7");
        TestUtil::WriteFile(Text(kCover), TestUtil::TextBytes("not a song"));
        // Only after the tag is written, since a write to a read-only file is refused unless the
        // attribute is cleared.
        TestUtil::MakeReadOnly(Text(kLocked));
        // Last, because writing a file or its tag sets a new time. If this loop ran earlier, the
        // tagged songs would start with the current time and a later rewrite would be harder to
        // tell.
        for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
            if (entry.is_regular_file()) {
                fs::last_write_time(entry.path(), kOldTime);
            }
        }
    }
    // Names in the tests are UTF-8 text. u8path reads them as such on each platform, where a plain
    // narrow string would go through the code page on Windows and spoil "Über" or "Straße".
    fs::path Path(const std::string& name) const { return dir_.Path() / fs::u8path(name); }
    std::string Text(const std::string& name) const { return TestUtil::PathText(Path(name)); }
    const fs::path& Root() const { return dir_.Path(); }

private:
    TestUtil::TempDir dir_;
};

// The defaulted comparison takes in both members, so whole snapshots can be compared with ==. The
// read-only attribute is not part of it, and tests that care about it ask
// Platform::ReadOnlyAttribute themselves.
struct TFileState {
    Bytes bytes;
    fs::file_time_type time;
    bool operator==(const TFileState&) const = default;
};

// Every file below root by its name (with "/"), its bytes and its time.
std::map<std::string, TFileState> Snapshot(const fs::path& root) {
    std::map<std::string, TFileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // The generic form has "/" on Windows too, so the keys match the constants above. It
            // is made of char8_t, hence the copy by iterators into a plain string. Only regular
            // files get a key, so a folder made or left behind goes unseen here; Folders is for
            // that.
            const std::u8string relative = fs::relative(entry.path(), root).generic_u8string();
            files[std::string(relative.begin(), relative.end())] = {
                TestUtil::ReadFile(TestUtil::PathText(entry.path())), entry.last_write_time()};
        }
    }
    return files;
}

// One run of the program. args starts with the subcommand, and its paths are relative to the
// collection's root, where the run takes place. In these cases status is 0 when each file went
// well, 1 when a file was skipped or refused, and 2 when the command line itself is wrong.
struct TRenameCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::map<std::string, std::string> moves;  // old name -> new name; every other file stays
    std::vector<std::string> errors = {};      // texts standard error holds
};

void RunCases(const std::vector<TRenameCase>& cases) {
    for (const TRenameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new collection for each case, so a rename in one case cannot take or free a name for
        // the next.
        TCollection collection;
        const auto before = Snapshot(collection.Root());
        TestUtil::RunResult result = CliRun::CliIn(collection.Root(), c.args);
        const auto after = Snapshot(collection.Root());

        EXPECT_EQ(result.status, c.status) << result.err;
        for (const std::string& text : c.errors) {
            EXPECT_NE(result.err.find(text), std::string::npos) << "missing '" << text << "' in: " << result.err;
        }
        // The same bytes and times under the promised names: a rename changes no file.
        std::map<std::string, TFileState> expected;
        for (const auto& [name, state] : before) {
            auto move = c.moves.find(name);
            // Each state keeps its bytes and time and changes only its key. For a move of
            // "Album/01 Intro.mp3" to "Album/Intro.mp3" the other six files stay under their own
            // keys.
            expected[move == c.moves.end() ? name : move->second] = state;
        }
        // Checks the case table, not the program. Two files promised one name would overwrite each
        // other in the map, leaving six entries for seven files, and the comparison below would
        // then be against a wrong promise.
        EXPECT_EQ(expected.size(), before.size()) << "two files promised one name";
        std::vector<std::string> names;
        for (const auto& entry : after) {
            names.push_back(entry.first);
        }
        std::vector<std::string> expectedNames;
        for (const auto& entry : expected) {
            expectedNames.push_back(entry.first);
        }
        // Names are compared before contents, so a failure prints two short lists and not file
        // bytes. ASSERT also returns from RunCases, so the cases after a failed one are not run.
        ASSERT_EQ(names, expectedNames);
        EXPECT_TRUE(after == expected) << "bytes or times changed";
    }
}

// The pattern is applied in the file's own folder and the extension is kept as it was, ".MP3"
// included. Two kinds of clash differ: a name held by a file outside the run refuses only the song
// that wants it, so "Zoë.mp3" is still made beside an existing Band.mp3, while two songs of the
// run wanting one name stop the whole run, so the same "Zoë.mp3" is not made.
TEST(CliRename, NamesFromTheTag) {
    // Paths are compared as places and not as text, which is why "Album/./locked.mp3" still
    // clashes and "Album/./01 Intro.mp3" is the same song again. The -r case ends with 1 only
    // because of the two untagged songs; cover.jpg causes an error when it is named outright. The
    // last four cases are wrong command lines, and they must leave each file where it is.
    RunCases({
        {"artist, padded track and title; spaces, non-ASCII, a leading dash, a read-only file",
         {"rename", "%{artist} - %{track:02} %{title}", "--", kIntro, kStrasse, kDash, kLocked},
         0,
         {{kIntro, "Album/Band - 01 Intro.mp3"},
          {kStrasse, "Album/Zoë - 12 Straße.mp3"},
          {kDash, "Album/A_B -  Lead__x.MP3"},
          {kLocked, "Album/Band - 07 Locked.mp3"}}},
        {"a '/' in the pattern moves into that folder beside the file",
         {"rename", "Sub/%{track}.%{title}", kIntro},
         0,
         {{kIntro, "Album/Sub/1.Intro.mp3"}}},
        {"a key in any letter case, a '%' and a genre", {"rename", "%{Genre} 100% %{TITLE}", kIntro}, 0,
         {{kIntro, "Album/Rock 100% Intro.mp3"}}},
        {"a file without a tag is named, the others renamed",
         {"rename", "%{title}", kUntagged, kIntro},
         1,
         {{kIntro, "Album/Intro.mp3"}},
         {"untagged.mp3: no tag to name it by"}},
        {"an existing file is never replaced: that file fails, the others go on",
         {"rename", "%{artist}", kIntro, kStrasse},
         1,
         {{kStrasse, "Album/Zoë.mp3"}},
         {"01 Intro.mp3: would replace Album/Band.mp3"}},
        {"two files to one name: nothing is renamed", {"rename", "%{artist}", kStrasse, kIntro, kLocked}, 1, {},
         {"Album/01 Intro.mp3 and Album/locked.mp3 would both be named Album/Band.mp3: nothing renamed"}},
        {"two spellings of one place clash too", {"rename", "%{artist}", kIntro, "Album/./locked.mp3"}, 1, {},
         {"nothing renamed"}},
        {"one file named twice is renamed once", {"rename", "%{title}", kIntro, "Album/./01 Intro.mp3"}, 0,
         {{kIntro, "Album/Intro.mp3"}}},
        {"a name the file already has", {"rename", "01 %{title}", kIntro}, 0, {}},
        {"the folders of the pattern are made", {"rename", "New/%{title}", kIntro}, 0, {{kIntro, "Album/New/Intro.mp3"}}},
        {"an empty value, '.' or '..' in a folder part is '_'", {"rename", "%{album}/../%{title}", kIntro}, 0,
         {{kIntro, "Album/_/_/Intro.mp3"}}},
        {"a pattern from the root stays beside the file", {"rename", "/%{title}", kIntro}, 0,
         {{kIntro, "Album/_/Intro.mp3"}}},
        {"a file not named .mp3 without MPEG audio", {"rename", "%{title}", kCover}, 1, {}, {"not an MP3 file"}},
        {"--dry-run renames nothing", {"rename", "--dry-run", "%{title}", kIntro, kStrasse}, 0, {}},
        {"-r walks the folder", {"rename", "-r", "%{title}", "Album"}, 1,
         {{kIntro, "Album/Intro.mp3"}, {kStrasse, "Album/Straße.mp3"}, {kDash, "Album/Lead__x.MP3"},
          {kLocked, "Album/Locked.mp3"}},
         {"untagged.mp3: no tag", "Band.mp3: no tag"}},
        {"a pattern with no field", {"rename", "song", kIntro}, 2, {}, {"names no field"}},
        {"an unknown key", {"rename", "%{lyrics}", kIntro}, 2, {}, {"not '%{lyrics}'"}},
        {"a bad width", {"rename", "%{title:3}", kIntro}, 2, {}, {":0N"}},
        {"no file", {"rename", "%{title}"}, 2, {}, {"no FILE given"}},
    });
}

// Needed apart from the cases above because a snapshot does not hold the attribute. The names
// differ only in the case of one letter, so on a file system that ignores case the new name
// already leads to the file being renamed.
TEST(CliRename, ReadOnlyStaysReadOnly) {
    TCollection collection;
    TestUtil::RunResult result = CliRun::CliIn(collection.Root(), {"rename", "%{title}", kLocked});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Platform::ReadOnlyAttribute(collection.Text("Album/Locked.mp3")), std::optional<bool>(true));
}

// The first two runs are previews and must change nothing, since the third run works on the same
// collection and expects the same three files.
TEST(CliRename, DryRunAndVerboseShowEachFile) {
    TCollection collection;
    TestUtil::RunResult plain =
        CliRun::CliIn(collection.Root(), {"rename", "-n", "%{artist} %{title}", kIntro, kStrasse, kUntagged});
    EXPECT_EQ(plain.status, 1);
    // The whole text is compared, so its wording and order are fixed: one line a file, in the
    // order given. The skipped song has its line here, while the reason goes to standard error.
    EXPECT_EQ(plain.out,
              "would be renamed: Album/01 Intro.mp3 \u2192 Album/Band Intro.mp3\n"
              "would be renamed: Album/Über.mp3 \u2192 Album/Zoë Straße.mp3\n"
              "skipped: Album/untagged.mp3\n");
    EXPECT_NE(plain.err.find("untagged.mp3: no tag to name it by"), std::string::npos) << plain.err;

    TestUtil::RunResult json =
        CliRun::CliIn(collection.Root(), {"rename", "-n", "--json", "01 %{title}", kIntro, kUntagged, kStrasse});
    EXPECT_EQ(json.status, 1);
    // Both sides are parsed, so spacing and the order of keys do not matter, but the order of the
    // array does. The first song is "unchanged" because "01 %{title}" gives "01 Intro", the name
    // it has.
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"([
        {"path": "Album/01 Intro.mp3", "result": "unchanged", "new": "Album/01 Intro.mp3"},
        {"path": "Album/untagged.mp3", "result": "skipped", "error": "no tag to name it by, left alone"},
        {"path": "Album/Über.mp3", "result": "would be renamed", "new": "Album/01 Straße.mp3"}])"));

    // The same run for real.
    TestUtil::RunResult verbose =
        CliRun::CliIn(collection.Root(), {"rename", "-v", "01 %{title}", kIntro, kUntagged, kStrasse});
    EXPECT_EQ(verbose.out, "unchanged: Album/01 Intro.mp3\nskipped: Album/untagged.mp3\n"
                           "renamed: Album/Über.mp3 \u2192 Album/01 Straße.mp3\n");
    EXPECT_TRUE(fs::exists(collection.Path("Album/01 Straße.mp3")));
    // Starts from the name the run before has just made, so it also shows that the song can be
    // found under it. Without a width the track is written as it stands: 12 gives "12.mp3".
    TestUtil::RunResult results = CliRun::CliIn(collection.Root(), {"rename", "--json", "%{track}", "Album/01 Straße.mp3"});
    EXPECT_EQ(results.status, 0) << results.err;
    EXPECT_EQ(nlohmann::json::parse(results.out),
              nlohmann::json::parse(R"([{"path": "Album/01 Straße.mp3", "result": "renamed", "new": "Album/12.mp3"}])"));
}

// ---------------------------------------------------------------------------
// undo

std::size_t JournalCount() {
    std::size_t count = 0;
    // With an error code a missing folder gives an empty range and so a count of 0. The form
    // without it would throw after Clear, when no run has been journaled since.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kStateHome.Journal(), error)) {
        // The comparison adds 1 for a .json file and 0 for anything else in the folder.
        count += entry.path().extension() == ".json";
    }
    return count;
}

// Builds a stack of three runs and takes it down again. The states go original, written, removed,
// renamed; each undo takes the newest journal left and must land exactly on the state before that
// run.
TEST(CliUndo, PutsBackEveryByteNameAndTime) {
    kStateHome.Clear();
    TCollection collection;
    const fs::path root = collection.Root();
    // Returns the state after the run, so that each step can be compared with a later undo. root
    // is captured by reference and stays the same for the test.
    auto run = [&](std::vector<std::string> args, int status) {
        TestUtil::RunResult result = CliRun::CliIn(root, std::move(args));
        EXPECT_EQ(result.status, status) << result.err;
        return Snapshot(root);
    };
    const auto original = Snapshot(root);
    // The read-only file fails and Straße holds these values already: neither is journaled.
    const auto written = run({"write", "--artist", "Zoë", "--clear", "comment", kIntro, kStrasse, kUntagged, kLocked}, 1);
    const auto removed = run({"remove", "--", kIntro, kDash}, 0);
    const auto renamed = run({"rename", "%{artist} %{title}", kStrasse, kUntagged}, 0);  // the untagged one has a tag now
    // If the rename had done nothing, the first undo below would match without having put anything
    // back, so the test stops here in that case.
    ASSERT_NE(renamed, removed);
    // One journal for each run, the write among them although it ended with 1: it is kept for the
    // files that did change.
    EXPECT_EQ(JournalCount(), 3u);

    TestUtil::RunResult list = CliRun::Cli({"undo", "--list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("\trename\t2 files\n"), std::string::npos) << list.out;
    // Four files were named in the write, one was refused and one held the values already, so 4 -
    // 2 = 2 are counted.
    EXPECT_NE(list.out.find("\twrite\t2 files\n"), std::string::npos) << list.out;
    EXPECT_LT(list.out.find("rename"), list.out.find("write")) << "the last run first";

    // An undone run leaves the journal, so the same command reaches the run before it next time.
    // That is how three plain undos walk back to the start and leave a count of 0.
    EXPECT_EQ(run({"undo"}, 0), removed);
    EXPECT_EQ(run({"undo"}, 0), written);
    EXPECT_EQ(run({"undo", "-v"}, 0), original);
    EXPECT_EQ(JournalCount(), 0u);
    TestUtil::RunResult none = CliRun::Cli({"undo"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no run to undo"), std::string::npos) << none.err;
}

TEST(CliUndo, LeavesAFileChangedSinceAlone) {
    kStateHome.Clear();
    TCollection collection;
    const fs::path root = collection.Root();
    const auto original = Snapshot(root);
    EXPECT_EQ(CliRun::CliIn(root, {"write", "--title", "New", kIntro, kStrasse, kDash}).status, 0);
    // Another writer changes two files after the run, one of them keeping its times, so only
    // its block tells.
    EXPECT_EQ(CliRun::CliIn(root, {"write", "--no-journal", "--album", "Later", kIntro}).status, 0);
    // Neither of the two later writes keeps a journal, so the undo below takes the first run and
    // not one of these.
    EXPECT_EQ(CliRun::CliIn(root, {"write", "--no-journal", "--preserve-times", "--album", "Later", kDash}).status, 0);
    // Holds the new title together with the later album. Undo must leave both in the two changed
    // songs: putting back the old state would lose what was written since.
    const auto changed = Snapshot(root);

    TestUtil::RunResult undo = CliRun::CliIn(root, {"undo"});
    // The result is 1 because two files were left alone, yet the third is still put back. One
    // changed file does not stop the others.
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("01 Intro.mp3: changed since the run: left alone"), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("-lead.MP3: changed since the run: left alone"), std::string::npos) << undo.err;
    const auto after = Snapshot(root);
    EXPECT_EQ(after.at(kIntro), changed.at(kIntro));
    EXPECT_EQ(after.at(kDash), changed.at(kDash));
    EXPECT_EQ(after.at(kStrasse), original.at(kStrasse));
}

// A run that cleared a read-only attribute to write or remove leaves a read-only file
// again when it is undone; a file that was writable before stays writable.
TEST(CliUndo, MakesAFileReadOnlyAgainWhenTheRunClearedIt) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"write", "--clear-read-only", "--title", "New"},
                                                 std::vector<std::string>{"remove", "--clear-read-only"}}) {
        SCOPED_TRACE(args[0]);
        kStateHome.Clear();
        TCollection collection;
        const fs::path root = collection.Root();
        const auto original = Snapshot(root);
        std::vector<std::string> run = args;
        // kLocked needs its attribute cleared and kIntro does not, so one run holds both kinds and
        // undo has to tell them apart.
        run.insert(run.end(), {kLocked, kIntro});
        ASSERT_EQ(CliRun::CliIn(root, run).status, 0);
        EXPECT_EQ(Platform::ReadOnlyAttribute(collection.Text(kLocked)), std::optional<bool>(false));
        ASSERT_NE(Snapshot(root), original);

        TestUtil::RunResult undo = CliRun::CliIn(root, {"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(Snapshot(root), original);
        // Asked for separately, since equal snapshots say nothing about the attribute.
        EXPECT_EQ(Platform::ReadOnlyAttribute(collection.Text(kLocked)), std::optional<bool>(true));
        EXPECT_EQ(Platform::ReadOnlyAttribute(collection.Text(kIntro)), std::optional<bool>(false));
    }
}

TEST(CliUndo, RenameBackOnlyToAFreeName) {
    kStateHome.Clear();
    TCollection collection;
    const fs::path root = collection.Root();
    EXPECT_EQ(CliRun::CliIn(root, {"rename", "%{title}", kIntro, kStrasse}).status, 0);
    // Takes the name the first song had, after the run has freed it. Moving the song back would
    // now destroy this file.
    TestUtil::WriteFile(collection.Text(kIntro), TestUtil::TextBytes("a new file under the old name"));
    const auto before = Snapshot(root);
    TestUtil::RunResult undo = CliRun::CliIn(root, {"undo"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("01 Intro.mp3 exists: left alone"), std::string::npos) << undo.err;
    auto after = Snapshot(root);
    // The blocked song stays under its new name and the newcomer keeps its bytes, while the other
    // song goes back to "Über.mp3" because nothing holds that name.
    EXPECT_TRUE(after.count("Album/Intro.mp3"));
    EXPECT_TRUE(after.count(kStrasse));
    EXPECT_FALSE(after.count("Album/Straße.mp3"));
    EXPECT_EQ(after.at(kIntro), before.at(kIntro));
}

TEST(CliUndo, PreviewsAndNoJournalKeepNone) {
    kStateHome.Clear();
    TCollection collection;
    const fs::path root = collection.Root();
    // The order of these runs counts. The second one sets the title "T", and only then does the
    // last one find nothing to change. The real rename takes kLocked, so kIntro keeps the name the
    // last run asks for. The first element spells out its type because the type of the list is
    // deduced from it.
    for (std::vector<std::string> args : {std::vector<std::string>{"write", "-n", "--title", "T", kIntro},
                                          {"write", "--no-journal", "--title", "T", kIntro},
                                          {"remove", "--dry-run", kIntro},
                                          {"rename", "-n", "%{title}", kIntro},
                                          {"rename", "--no-journal", "%{title}", kLocked},
                                          {"write", "--title", "T", kIntro}}) {  // already so: unchanged
        EXPECT_EQ(CliRun::CliIn(root, args).status, 0) << args[0];
    }
    EXPECT_EQ(JournalCount(), 0u);
}

// Follows the limit on kept journals with numbers: of runs 1 to 22 the first two are dropped,
// leaving 3 to 22, twenty in all. Undoing run 3 by name uses up its journal without changing the
// file, so nineteen are left for the loop near the end.
TEST(CliUndo, KeepsTheLastTwentyRunsAndUndoesANamedOne) {
    kStateHome.Clear();
    TCollection collection;
    const fs::path root = collection.Root();
    const auto original = Snapshot(root);
    for (int i = 1; i <= 22; ++i) {
        // Each round writes another track number, because a run that changes nothing keeps no
        // journal. They all work on one file, so the state one run leaves is the state the next
        // one starts from.
        EXPECT_EQ(CliRun::CliIn(root, {"write", "--track", std::to_string(i), kUntagged}).status, 0);
    }
    EXPECT_EQ(JournalCount(), 20u);
    TestUtil::RunResult list = CliRun::Cli({"undo", "--list"});
    std::vector<std::string> runs;
    // Walks the list line by line. A line holds the run's name, a tab, the command, a tab and the
    // file count, so the name is the text from start to the first tab. The newest run comes first,
    // which makes runs.back() the oldest.
    for (std::size_t start = 0, end; (end = list.out.find('\n', start)) != std::string::npos; start = end + 1) {
        runs.push_back(list.out.substr(start, list.out.find('\t', start) - start));
    }
    ASSERT_EQ(runs.size(), 20u);
    // The oldest run kept wrote track 3 over track 2; the file holds 22 now: left alone, and
    // the run is gone from the journal.
    TestUtil::RunResult old = CliRun::Cli({"undo", runs.back()});
    EXPECT_EQ(old.status, 1);
    EXPECT_NE(old.err.find("changed since the run"), std::string::npos) << old.err;
    // An unknown name is a failure with status 1; two names, or a name together with --list, are a
    // wrong command line with status 2. None of the three uses up a journal, as the nineteen undos
    // below still find theirs.
    EXPECT_EQ(CliRun::Cli({"undo", "no-such-run"}).status, 1);
    EXPECT_EQ(CliRun::Cli({"undo", "a", "b"}).status, 2);
    EXPECT_EQ(CliRun::Cli({"undo", "--list", "a"}).status, 2);
    // Undone one by one from the last, the file comes back to track 3, the tag of run 3.
    for (int i = 0; i < 19; ++i) {
        // Takes back runs 22 down to 4, nineteen in all. Each succeeds because the file then holds
        // just what that run left.
        EXPECT_EQ(CliRun::Cli({"undo"}).status, 0);
    }
    EXPECT_EQ(JournalCount(), 0u);
    MP3Tools::TTagData tag;
    MP3Tools::ReadTag(tag, collection.Text(kUntagged));
    EXPECT_EQ(std::string(tag.Track), "3");
    // The start cannot be reached again, since the journals of runs 1 and 2 are gone.
    EXPECT_NE(Snapshot(root), original);
}

}  // namespace

namespace {

// An ID3v2.3 tag holding the title as one TIT2 frame, and padding zeros after it.
Bytes Id3v2Tag(const std::string& title, std::size_t padding) {
    // A frame is its four-letter id, a four-byte size, two flag bytes, and then the content, here
    // one zero byte for the encoding and the title. The size counts that byte: "Old" gives 4, and
    // the whole frame is 14 bytes. Only the lowest size byte is filled, so a title may have at
    // most 254 bytes. The zeros are added as single chars because a literal would end at the first
    // one.
    std::string frame = std::string("TIT2") + '\0' + '\0' + '\0' + static_cast<char>(title.size() + 1) + '\0' +
                        '\0' + '\0' + title;
    const std::size_t size = frame.size() + padding;
    std::string tag = std::string("ID3") + '\3' + '\0' + '\0';
    // The tag's size is stored with seven bits to a byte and leaves out the ten-byte header. For a
    // frame of 14 and padding of 256 it is 270 = 2 * 128 + 14, so the four bytes are 0, 0, 2 and
    // 14.
    for (int shift : {21, 14, 7, 0}) {
        tag += static_cast<char>((size >> shift) & 0x7F);
    }
    tag += frame + std::string(padding, '\0');
    return Bytes(tag.begin(), tag.end());
}

TEST(CliUndo, PutsBackTheId3v2TagWrittenInPlace) {
    kStateHome.Clear();
    TestUtil::TempDir dir;
    const std::string padded = dir.File("padded.mp3"), tight = dir.File("tight.mp3");
    // Two files that differ only in the room after the frame. At one byte a letter the later title
    // is 19 long against 3, so the frame grows by 16 bytes: 256 bytes of padding hold that, none
    // do not.
    for (const auto& [path, padding] : {std::pair{padded, std::size_t{256}}, std::pair{tight, std::size_t{0}}}) {
        Bytes bytes = Id3v2Tag("Old", padding);
        for (unsigned char byte : MpegFixtures::CbrFile(2000)) {
            bytes.push_back(byte);
        }
        TestUtil::WriteFile(path, bytes);
        Tag(path, "Old", "Band", "1");
    }
    // Read after both tags are in place, so undo is held to the state just before the run and not
    // to the bare fixture.
    const Bytes paddedBefore = TestUtil::ReadFile(padded), tightBefore = TestUtil::ReadFile(tight);
    // The tight tag has no room for the longer title: it is refused, the block still written.
    TestUtil::RunResult write =
        CliRun::Cli({"write", "--id3v2", "--title", "A much longer title", padded, tight});
    EXPECT_EQ(write.status, 1);
    EXPECT_NE(write.err.find("tight.mp3: ID3v2 not updated"), std::string::npos) << write.err;
    ASSERT_NE(TestUtil::ReadFile(padded), paddedBefore);
    ASSERT_NE(TestUtil::ReadFile(tight), tightBefore);
    // An equal length shows that the longer title took its room from the padding and moved nothing
    // behind it.
    ASSERT_EQ(TestUtil::ReadFile(padded).size(), paddedBefore.size());
    const Bytes paddedWritten = TestUtil::ReadFile(padded);
    // The check that the file changed would pass on the block alone. The ID3v2 tag takes 10 + 14 +
    // 256 = 280 bytes at the start, so a difference within the first 300 bytes shows that this tag
    // was written too.
    ASSERT_NE(Bytes(paddedWritten.begin(), paddedWritten.begin() + 300),
              Bytes(paddedBefore.begin(), paddedBefore.begin() + 300))
        << "the ID3v2 tag is written in place";

    TestUtil::RunResult undo = CliRun::Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(TestUtil::ReadFile(padded), paddedBefore);
    EXPECT_EQ(TestUtil::ReadFile(tight), tightBefore);
}

}  // namespace

// ---------------------------------------------------------------------------
// renames whose new names other files of the run hold: chains, swaps, rings

namespace {

// A folder of songs made here, each named and tagged as a case says: title "x", the track
// given (no tag for nullptr), all with one old time.
class TDisc {
public:
    explicit TDisc(const std::vector<std::pair<std::string, const char*>>& songs) {
        fs::create_directories(dir_.Path() / "Disc");
        for (const auto& [name, track] : songs) {
            const std::string path = Text(name);
            TestUtil::WriteFile(path, MpegFixtures::CbrFile(2000));
            // A null track leaves the song without a tag, which makes it a file of the run that
            // cannot be named.
            if (track != nullptr) {
                Tag(path, "x", "Band", track);
            }
            // After the tag, as writing it sets a new time.
            fs::last_write_time(Path(name), kOldTime);
        }
    }
    // Adds "Disc" itself, so the names given to this class are bare, while arguments and moves are
    // seen from the root and start with "Disc/".
    fs::path Path(const std::string& name) const { return dir_.Path() / "Disc" / fs::u8path(name); }
    std::string Text(const std::string& name) const { return TestUtil::PathText(Path(name)); }
    const fs::path& Root() const { return dir_.Path(); }

private:
    TestUtil::TempDir dir_;
};

// The names below root, each with what it holds, after the moves (old name -> new name).
std::map<std::string, TFileState> Moved(const std::map<std::string, TFileState>& before,
                                        const std::map<std::string, std::string>& moves) {
    std::map<std::string, TFileState> expected;
    for (const auto& [name, state] : before) {
        // Looks names up in the state before the run and writes to a second map, so the order of
        // moves does not matter. For a swap, the state of 01 goes to key 02 and that of 02 to key
        // 01; moving entries within one map would overwrite one of them.
        auto move = moves.find(name);
        expected[move == moves.end() ? name : move->second] = state;
    }
    return expected;
}

// The map's keys in sorted order, for comparing names alone and printing a short list when they
// differ.
std::vector<std::string> Names(const std::map<std::string, TFileState>& files) {
    std::vector<std::string> names;
    for (const auto& entry : files) {
        names.push_back(entry.first);
    }
    return names;
}

struct TChainCase {
    const char* name;
    std::vector<std::pair<std::string, const char*>> songs;  // name in Disc/, track
    std::vector<std::string> given;                          // the songs renamed, in this order
    int status;
    std::map<std::string, std::string> moves;  // below the root; every other file stays
    std::vector<std::string> errors = {};
};

// Each song is renamed "%{track:02} x", given in the order that meets each taken name first;
// then undo puts every name back, and a preview showed what the run did.
TEST(CliRename, ChainsAndRingsTakeTheNamesTheRunFrees) {
    // In a chain 01 to 02 to 03 to 04 only the last song has a free name, so it must move first
    // although it is given last. In a ring no name is free, so one song has to step aside under a
    // temporary name. A chain whose end cannot move is blocked backwards: if 03 stays, 02 cannot
    // take its name, and so 01 cannot take 02's.
    const std::vector<TChainCase> cases = {
        {"a chain of three",
         {{"01 x.mp3", "2"}, {"02 x.mp3", "3"}, {"03 x.mp3", "4"}},
         {"01 x.mp3", "02 x.mp3", "03 x.mp3"},
         0,
         {{"Disc/01 x.mp3", "Disc/02 x.mp3"}, {"Disc/02 x.mp3", "Disc/03 x.mp3"}, {"Disc/03 x.mp3", "Disc/04 x.mp3"}}},
        {"a swap of two", {{"01 x.mp3", "2"}, {"02 x.mp3", "1"}}, {"01 x.mp3", "02 x.mp3"}, 0,
         {{"Disc/01 x.mp3", "Disc/02 x.mp3"}, {"Disc/02 x.mp3", "Disc/01 x.mp3"}}},
        {"a ring of three",
         {{"01 x.mp3", "2"}, {"02 x.mp3", "3"}, {"03 x.mp3", "1"}},
         {"01 x.mp3", "02 x.mp3", "03 x.mp3"},
         0,
         {{"Disc/01 x.mp3", "Disc/02 x.mp3"}, {"Disc/02 x.mp3", "Disc/03 x.mp3"}, {"Disc/03 x.mp3", "Disc/01 x.mp3"}}},
        {"two swaps, a chain into a swap's free end and a file on its own",
         {{"01 x.mp3", "2"}, {"02 x.mp3", "1"}, {"03 x.mp3", "4"}, {"04 x.mp3", "3"},
          {"05 x.mp3", "6"}, {"06 x.mp3", "7"}, {"10 x.mp3", "12"}},
         {"06 x.mp3", "01 x.mp3", "04 x.mp3", "05 x.mp3", "02 x.mp3", "03 x.mp3", "10 x.mp3"},
         0,
         {{"Disc/01 x.mp3", "Disc/02 x.mp3"}, {"Disc/02 x.mp3", "Disc/01 x.mp3"}, {"Disc/03 x.mp3", "Disc/04 x.mp3"},
          {"Disc/04 x.mp3", "Disc/03 x.mp3"}, {"Disc/05 x.mp3", "Disc/06 x.mp3"}, {"Disc/06 x.mp3", "Disc/07 x.mp3"},
          {"Disc/10 x.mp3", "Disc/12 x.mp3"}}},
        // The end of the chain stays, so no file of the chain can take its new name: each is
        // named, and the others of the run are renamed.
        {"a chain whose end is held by a file not renamed",
         {{"01 x.mp3", "2"}, {"02 x.mp3", "3"}, {"03 x.mp3", "9"}, {"10 x.mp3", "11"}},
         {"01 x.mp3", "02 x.mp3", "10 x.mp3"},
         1,
         {{"Disc/10 x.mp3", "Disc/11 x.mp3"}},
         {"Disc/01 x.mp3: would replace Disc/02 x.mp3, left alone",
          "Disc/02 x.mp3: would replace Disc/03 x.mp3, left alone"}},
        {"a chain whose end is a file of the run that cannot be renamed",
         {{"01 x.mp3", "2"}, {"02 x.mp3", "3"}, {"03 x.mp3", nullptr}},
         {"01 x.mp3", "02 x.mp3", "03 x.mp3"},
         1,
         {},
         {"Disc/03 x.mp3: no tag to name it by", "Disc/02 x.mp3: would replace Disc/03 x.mp3",
          "Disc/01 x.mp3: would replace Disc/02 x.mp3"}},
    };
    for (const TChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The undo below takes the newest journal. Without this, a case that renames nothing would
        // undo a run of the case before it.
        kStateHome.Clear();
        TDisc disc(c.songs);
        std::vector<std::string> args = {"rename", "%{track:02} %{title}"};
        for (const std::string& song : c.given) {
            args.push_back("Disc/" + song);
        }
        const auto before = Snapshot(disc.Root());

        // The preview names the same files and changes nothing.
        std::vector<std::string> preview = args;
        // Goes right after the subcommand in a copy of the arguments, so preview and real run get
        // the same songs in the same order.
        preview.insert(preview.begin() + 1, "-n");
        TestUtil::RunResult shown = CliRun::CliIn(disc.Root(), preview);
        EXPECT_EQ(shown.status, c.status) << shown.err;
        EXPECT_EQ(Snapshot(disc.Root()), before);
        for (const auto& [from, to] : c.moves) {
            // A preview has to work out the names the run itself will free: for the swap it shows
            // both renames although each new name is still held.
            EXPECT_NE(shown.out.find("would be renamed: " + from + " \u2192 " + to + "\n"), std::string::npos)
                << shown.out;
        }

        TestUtil::RunResult result = CliRun::CliIn(disc.Root(), args);
        EXPECT_EQ(result.status, c.status) << result.err;
        for (const std::string& text : c.errors) {
            EXPECT_NE(result.err.find(text), std::string::npos) << "missing '" << text << "' in: " << result.err;
        }
        const auto expected = Moved(before, c.moves);
        const auto after = Snapshot(disc.Root());
        // Stops the test on a wrong set of names, before contents are compared and before undo
        // could hide it.
        ASSERT_EQ(Names(after), Names(expected)) << "no file lost, none left under a temporary name";
        EXPECT_TRUE(after == expected) << "bytes or times changed";

        TestUtil::RunResult undo = CliRun::Cli({"undo"});
        // When no song moved there is no journal, so undo finds no run and gives 1. Otherwise it
        // gives 0, even where the run itself ended with 1, because the songs that did move can all
        // go back.
        EXPECT_EQ(undo.status, c.moves.empty() ? 1 : 0) << undo.err;
        const auto undone = Snapshot(disc.Root());
        EXPECT_EQ(Names(undone), Names(before));
        EXPECT_TRUE(undone == before) << "bytes or times changed";
    }
}

// A swap needs three renames on disk, but the results and the journal's list speak of two files,
// each with its final name and no temporary one.
TEST(CliRename, ASwapShowsAsTwoRenames) {
    kStateHome.Clear();
    TDisc disc({{"01 x.mp3", "2"}, {"02 x.mp3", "1"}});
    TestUtil::RunResult json =
        CliRun::CliIn(disc.Root(), {"rename", "--json", "%{track:02} %{title}", "Disc/01 x.mp3", "Disc/02 x.mp3"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"([
        {"path": "Disc/01 x.mp3", "result": "renamed", "new": "Disc/02 x.mp3"},
        {"path": "Disc/02 x.mp3", "result": "renamed", "new": "Disc/01 x.mp3"}])"));
    // The names alone look the same before and after a swap, so the tag is read: the song now
    // called 01 must be the one with track 1, which was called 02.
    MP3Tools::TTagData tag;
    MP3Tools::ReadTag(tag, disc.Text("01 x.mp3"));
    EXPECT_EQ(std::string(tag.Track), "1");
    TestUtil::RunResult list = CliRun::Cli({"undo", "--list"});
    EXPECT_NE(list.out.find("\trename\t2 files\n"), std::string::npos) << list.out;
}

#ifndef _WIN32
// tagvane-cli with the rename fault of write_fault.c named by variable (TAGVANE_TEST_RENAME_TAKEN
// or _STOP) at its Nth renameat2.
TestUtil::RunResult CliWithRenameFault(const char* variable, int call, const fs::path& folder,
                                       std::vector<std::string> args) {
    ::setenv("LD_PRELOAD", TAGVANE_WRITE_FAULT, 1);
    ::setenv(variable, std::to_string(call).c_str(), 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    // The child inherits the variables set above. They are taken away again right after it ends,
    // so the plain undo that follows runs without the fault.
    TestUtil::RunResult result = CliRun::CliIn(folder, std::move(args));
    ::unsetenv("LD_PRELOAD");
    ::unsetenv(variable);
    ::unsetenv("ASAN_OPTIONS");
    return result;
}

// Meant for a TDisc where 01 has track 2 and 02 has track 1. That makes three renames, which is
// why the fault tests count their calls from 1 to 3.
const std::vector<std::string> kSwap = {"rename", "%{track:02} %{title}", "Disc/01 x.mp3", "Disc/02 x.mp3"};

// A swap goes 01 -> a temporary name, 02 -> 01, the temporary name -> 02. When another
// program takes a name on the way, no file is replaced, the file under the temporary name is
// named, and once the other program's file is gone undo puts every name back.
TEST(CliRename, ANameTakenOnTheWayReplacesNothing) {
    struct TTakenCase {
        const char* name;
        int call;                   // the renameat2 that finds its name taken
        const char* taken;          // the name taken, below Disc/
        std::vector<std::string> errors;  // none: the run succeeds
        std::map<std::string, std::string> moves;  // the songs' names after the run
    };
    // With the temporary name taken, the next one serves and the swap succeeds. At the second call
    // 02 cannot move to 01, so it keeps its name, and the first song can go neither on to 02 nor
    // back to 01. At the third call 02 has already become 01, so the first song finds its new name
    // taken by the stranger and its old one by the second song.
    const std::vector<TTakenCase> cases = {
        {"the temporary name: the next is taken", 1, ".tagvane-rename-1", {}, 
         {{"Disc/01 x.mp3", "Disc/02 x.mp3"}, {"Disc/02 x.mp3", "Disc/01 x.mp3"}}},
        {"the first file's name, before the second takes it", 2, "01 x.mp3",
         {"Disc/02 x.mp3: would replace Disc/01 x.mp3, left alone",
          "Disc/01 x.mp3: would replace Disc/02 x.mp3; its old name is taken too, so it is now named "
          "Disc/.tagvane-rename-1"},
         {{"Disc/01 x.mp3", "Disc/.tagvane-rename-1"}}},
        {"the second file's name, once it left it", 3, "02 x.mp3",
         {"Disc/01 x.mp3: would replace Disc/02 x.mp3; its old name is taken too, so it is now named "
          "Disc/.tagvane-rename-1"},
         {{"Disc/01 x.mp3", "Disc/.tagvane-rename-1"}, {"Disc/02 x.mp3", "Disc/01 x.mp3"}}},
    };
    for (const TTakenCase& c : cases) {
        SCOPED_TRACE(c.name);
        kStateHome.Clear();
        TDisc disc({{"01 x.mp3", "2"}, {"02 x.mp3", "1"}});
        const auto before = Snapshot(disc.Root());
        TestUtil::RunResult result = CliWithRenameFault("TAGVANE_TEST_RENAME_TAKEN", c.call, disc.Root(), kSwap);
        const fs::path taken = disc.Path(c.taken);
        // The fault itself creates the taken file, so its absence means the fault had no effect.
        // Only the first case can show this: a normal swap leaves no temporary name but does leave
        // 01 and 02. It therefore has to stay first, and the skip ends the whole test.
        if (!fs::exists(taken)) {
            GTEST_SKIP() << "the rename faults do not reach tagvane-cli in this build (a sanitizer's own renameat2)";
        }
        EXPECT_EQ(result.status, c.errors.empty() ? 0 : 1) << result.err;
        for (const std::string& text : c.errors) {
            EXPECT_NE(result.err.find(text), std::string::npos) << "missing '" << text << "' in: " << result.err;
        }
        // The fault's file holds the text "taken". Had a rename gone over it, the bytes of a song
        // would be here.
        EXPECT_EQ(TestUtil::ReadFile(TestUtil::PathText(taken)), TestUtil::TextBytes("taken")) << "never replaced";
        // Removed for two reasons: the expected map knows only the two songs, and undo needs the
        // name free to put them back.
        fs::remove(taken);
        const auto after = Snapshot(disc.Root());
        EXPECT_TRUE(after == Moved(before, c.moves)) << result.err;

        TestUtil::RunResult undo = CliRun::Cli({"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_TRUE(Snapshot(disc.Root()) == before) << undo.err;
    }
}

// A swap killed before its first, second or third rename (into the temporary name, 02 -> 01,
// the temporary name -> 02): undo finds each file where the run left it.
TEST(CliUndo, PutsBackASwapStoppedOnItsWay) {
    for (int call : {1, 2, 3}) {
        SCOPED_TRACE(call);
        kStateHome.Clear();
        TDisc disc({{"01 x.mp3", "2"}, {"02 x.mp3", "1"}});
        const auto before = Snapshot(disc.Root());
        TestUtil::RunResult result = CliWithRenameFault("TAGVANE_TEST_RENAME_STOP", call, disc.Root(), kSwap);
        // A run that was stopped cannot end with 0, so 0 means the fault did not take hold and
        // there is nothing to test.
        if (result.status == 0) {
            GTEST_SKIP() << "the rename faults do not reach tagvane-cli in this build (a sanitizer's own renameat2)";
        }
        // Stopped at the first call, nothing has moved yet. At the second the first song is under
        // the temporary name and 02 is in place; at the third 02 has already become 01. Undo must
        // give 0 and the old names in each of these states.
        if (call > 1) {
            ASSERT_TRUE(fs::exists(disc.Path(".tagvane-rename-1"))) << "stopped with a file on its way";
        }
        TestUtil::RunResult undo = CliRun::Cli({"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_TRUE(Snapshot(disc.Root()) == before) << undo.err;
    }
}
#endif

// ---------------------------------------------------------------------------
// the folders a rename makes

// Every folder below root, with "/".
std::vector<std::string> Folders(const fs::path& root) {
    std::vector<std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory()) {
            const std::u8string relative = fs::relative(entry.path(), root).generic_u8string();
            folders.emplace_back(relative.begin(), relative.end());
        }
    }
    // The directory iterator promises no order, and the result is compared with lists written out
    // in sorted order.
    std::sort(folders.begin(), folders.end());
    return folders;
}

// Apart from Tag because the folder pattern needs an album, which Tag leaves empty; an empty one
// would make a folder named "_".
void TagWithAlbum(const std::string& path, const char* title, const char* artist, const char* album, const char* track) {
    MP3Tools::TTagData tag;
    tag.Title = title;
    tag.Artist = artist;
    tag.Album = album;
    tag.Track = track;
    MP3Tools::WriteTag(tag, path, false);
}

// Inbox holds three songs and the folder Band, with notes, from before the run; the pattern
// makes Band/Live, Other and Other/Best.
class TInbox {
public:
    TInbox() {
        fs::create_directories(dir_.Path() / "Inbox" / "Band");
        // This file keeps the folder Band in use from the start, so undo must tell it from the
        // folders the run adds inside and beside it.
        TestUtil::WriteFile(Text("Inbox/Band/notes.txt"), TestUtil::TextBytes("notes"));
        // The first two songs share Band/Live, so that folder becomes empty only once both are
        // back. The third needs two new folders, one within the other.
        for (const auto& [name, title, artist, album, track] :
             {std::tuple{"Inbox/a.mp3", "One", "Band", "Live", "1"}, std::tuple{"Inbox/b.mp3", "Two", "Band", "Live", "2"},
              std::tuple{"Inbox/c.mp3", "Three", "Other", "Best", "3"}}) {
            TestUtil::WriteFile(Text(name), MpegFixtures::CbrFile(2000));
            TagWithAlbum(Text(name), title, artist, album, track);
        }
    }
    std::string Text(const std::string& name) const { return TestUtil::PathText(Root() / fs::u8path(name)); }
    const fs::path& Root() const { return dir_.Path(); }

private:
    TestUtil::TempDir dir_;
};

TEST(CliUndo, RemovesTheFoldersTheRunMadeOnceEmpty) {
    // New names start from the song's own folder, so "Band/Live/01 One" ends up below Inbox. Both
    // blocks use these arguments, each with an inbox of its own.
    const std::vector<std::string> args = {"rename", "%{artist}/%{album}/%{track:02} %{title}", "Inbox/a.mp3",
                                           "Inbox/b.mp3", "Inbox/c.mp3"};
    {
        SCOPED_TRACE("every file back: only the folders from before stay");
        kStateHome.Clear();
        TInbox inbox;
        const auto files = Snapshot(inbox.Root());
        const auto folders = Folders(inbox.Root());
        ASSERT_EQ(CliRun::CliIn(inbox.Root(), args).status, 0);
        EXPECT_EQ(Folders(inbox.Root()), (std::vector<std::string>{"Inbox", "Inbox/Band", "Inbox/Band/Live",
                                                                   "Inbox/Other", "Inbox/Other/Best"}));
        EXPECT_TRUE(fs::exists(inbox.Root() / "Inbox/Other/Best/03 Three.mp3"));
        TestUtil::RunResult undo = CliRun::Cli({"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(undo.err, "");
        // Folders are compared as well as files because an empty folder left behind would not show
        // in a snapshot.
        EXPECT_EQ(Folders(inbox.Root()), folders);
        EXPECT_TRUE(Snapshot(inbox.Root()) == files);
    }
    {
        SCOPED_TRACE("a folder the run made that holds a file now stays, and its parent");
        kStateHome.Clear();
        TInbox inbox;
        const auto files = Snapshot(inbox.Root());
        ASSERT_EQ(CliRun::CliIn(inbox.Root(), args).status, 0);
        // Put there after the run, so no journal knows of it. It keeps Best from being empty, and
        // Best in turn keeps Other.
        TestUtil::WriteFile(inbox.Text("Inbox/Other/Best/cover.jpg"), TestUtil::TextBytes("a cover"));
        TestUtil::RunResult undo = CliRun::Cli({"undo", "-v"});
        // A folder that is kept is no failure: the status is 0, standard error stays empty, and
        // only the verbose output mentions it.
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(undo.err, "");
        EXPECT_NE(undo.out.find("kept: "), std::string::npos) << undo.out;
        // Band/Live is gone, since both its songs went back and nothing else was in it.
        EXPECT_EQ(Folders(inbox.Root()),
                  (std::vector<std::string>{"Inbox", "Inbox/Band", "Inbox/Other", "Inbox/Other/Best"}));
        auto expected = files;
        // The cover's entry is copied from the present state, as its time is that of the write
        // above. What is really tested here is that the three songs are back and no other file has
        // appeared.
        expected["Inbox/Other/Best/cover.jpg"] = Snapshot(inbox.Root()).at("Inbox/Other/Best/cover.jpg");
        EXPECT_TRUE(Snapshot(inbox.Root()) == expected);
    }
}

}  // namespace
