// Workflows of tagvane-cli over a small collection made here: each run compares every file's
// bytes, name and time before and after with what the workflow promises, and the tag
// values it wrote are read back with mutagen, an independent ID3v1 reader.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "MpegFixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace {

namespace fs = std::filesystem;
using TestUtil::Bytes;
using TestUtil::TempDir;

// ---------------------------------------------------------------------------
// The collection

constexpr const char* kIntro = "Album One/01 Intro.mp3";       // tagged: "Intro", "Band", track 1
constexpr const char* kUmlaut = "Album One/02 Über Straße.mp3";  // no tag
// The name starts with "-" so that a bare argument reads as an option: the workflows pass it after
// "--", in a file list, or bare where the refusal itself is tested.
constexpr const char* kDash = "-lead.mp3";                      // tagged: "Lead"
// A cover of 700 bytes whose "TAG" stands at offset 572. A tool that looked at the last 128 bytes
// alone would take it for a tagged file, so the workflows expect a refusal unless --force is
// given.
constexpr const char* kCover = "Album One/cover.jpg";          // its last 128 bytes begin "TAG"
constexpr const char* kCue = "Album One/album.cue";
constexpr const char* kDeep = "Album One/Disc 2/01 Deep.mp3";   // no tag
constexpr const char* kLocked = "locked.mp3";                   // read-only, no tag
// Judged by its content when named as an argument, and then written like an MP3 file. A walk with
// -r goes by the extension and passes it over, so it is missing from the changed files there.
constexpr const char* kStream = "stream.bin";                   // MPEG audio under another name
// Reached through its own folder only. Were a walk of "Album One" to follow the link, this file
// would change and the run's comparison would fail.
constexpr const char* kElsewhere = "Elsewhere/e.mp3";           // behind the link "Album One/Link"
#ifndef _WIN32
constexpr const char* kNewline = "Album One/Disc 2/line\nbreak.mp3";  // no tag
#endif

// A time long past, given to every file before a run, so a file the run wrote shows.
const fs::file_time_type kOldTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

// 3000 bytes of constant-bitrate audio without a tag. The numbers count elsewhere: with the 128
// bytes of an ID3v1 tag a file has 3128 bytes, the size the info --format workflow expects for "01
// Intro.mp3".
Bytes Audio() { return MpegFixtures::CbrFile(3000); }

// Writes the tag through the library instead of the command-line tool, so the starting state does
// not depend on the program under test. Album and year stay empty, and the genre is always "Rock",
// which mutagen reports as the number 17; the expected genre fields rely on that.
void Tag(const fs::path& file, const char* title, const char* artist, const char* track, const char* comment) {
    MP3Tools::TTagData tag;
    tag.Title = title;
    tag.Artist = artist;
    tag.Track = track;
    tag.Comment = comment;
    tag.Genre = "Rock";
    MP3Tools::WriteTag(tag, TestUtil::PathText(file), false);
}

// The folder tree that each workflow starts from, built anew by the constructor. The files cover
// the cases the tool must tell apart: tagged and untagged, MPEG under another name, not MPEG at
// all, read-only, and behind a link. A file added here also shows up in the walks with -r and so
// changes the expected lists of several tests.
class TCollection {
public:
    // The order matters. Folders come before the files in them, tags are written before the times
    // are set back, and the file to be locked has its content before it becomes read-only. A file
    // written after the last loop would carry a fresh time instead of the old one.
    TCollection() {
        fs::create_directories(Path("Album One/Disc 2"));
        fs::create_directories(Path("Elsewhere"));
        std::error_code noLinks;  // a Windows user may not make links: then there is none
        // The target is relative to the folder that holds the link, so ".." leads from "Album One"
        // to the root and on to "Elsewhere".
        fs::create_directory_symlink(fs::path("..") / "Elsewhere", Path("Album One/Link"), noLinks);
        for (const char* name : {kIntro, kUmlaut, kDash, kDeep, kLocked, kElsewhere}) {
            TestUtil::WriteFile(Text(name), Audio());
        }
        Tag(Path(kIntro), "Intro", "Band", "1", "Ripped by Someone");
        Tag(Path(kDash), "Lead", "Band", "", "");
        Bytes cover(700, 0x20);
        MpegFixtures::Put(cover, 0, {0xFF, 0xD8, 0xFF, 0xE0});  // a JPEG's start
        MpegFixtures::PutText(cover, 700 - 128, "TAG");  // a JPEG whose tail reads like a tag
        TestUtil::WriteFile(Text(kCover), cover);
        TestUtil::WriteFile(Text(kCue), TestUtil::TextBytes("FILE \"01 Intro.mp3\" MP3\n  TRACK 01 AUDIO\n"));
        TestUtil::WriteFile(Text(kStream), Audio());
#ifndef _WIN32
        TestUtil::WriteFile(Text(kNewline), Audio());
#endif
        TestUtil::MakeReadOnly(Text(kLocked));
        // Setting the times comes last because each write above renews them. The iterator does not
        // descend into linked folders, so the file in "Elsewhere" is met once, under its own path.
        for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
            if (entry.is_regular_file()) {
                fs::last_write_time(entry.path(), kOldTime);
            }
        }
    }
    // The names are UTF-8, and u8path says so. A path made from the plain string would be read in
    // the active code page on Windows, and "Über Straße" would name another file.
    fs::path Path(const std::string& name) const { return dir_.Path() / fs::u8path(name); }
    // The same path as text, for the helpers that take a string. It is the full path, while the
    // workflows' arguments are relative to the root.
    std::string Text(const std::string& name) const { return TestUtil::PathText(Path(name)); }
    const fs::path& Root() const { return dir_.Path(); }

private:
    TempDir dir_;
};

// Every file of the collection by its name below the root: its bytes and its time.
struct TFileState {
    Bytes bytes;
    fs::file_time_type time;
};
using TSnapshot = std::map<std::string, TFileState>;

// Taken before and after a run and then compared. Folders are not recorded, so a folder that a
// rename creates shows only through the files in it. A linked folder is neither a regular file nor
// entered, so its content is listed once.
TSnapshot Snapshot(const fs::path& root) {
    TSnapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // The generic form uses "/" on both systems, so the keys equal the constants above on
            // Windows too. The result consists of char8_t, which does not convert to std::string,
            // hence the copy byte by byte on the next line.
            const std::u8string relative = fs::relative(entry.path(), root).generic_u8string();
            std::string name(relative.begin(), relative.end());
            files[name] = {TestUtil::ReadFile(TestUtil::PathText(entry.path())), entry.last_write_time()};
        }
    }
    return files;
}

// ---------------------------------------------------------------------------
// mutagen

// The Python that has mutagen, if any (none for the Windows build: it runs under Wine, where
// the system's Python is no Windows program).
std::optional<std::string> Mutagen() {
    // The search starts processes, so its result is kept in a static and made once per test
    // program. The trial import names the very module that the script in MutagenFields uses; a
    // mutagen without it counts as absent, and the workflows then skip the tag values but still
    // check bytes, names and times.
    static const std::optional<std::string> python = []() -> std::optional<std::string> {
#ifdef _WIN32
        return std::nullopt;
#endif
        for (const char* candidate : {"/usr/bin/python3", "python3"}) {
            if (TestUtil::Run({candidate, "-c", "import mutagen.id3._id3v1"}).status == 0) {
                return std::string(candidate);
            }
        }
        return std::nullopt;
    }();
    return python;
}

// The ID3v1 fields of a file as mutagen reads them: title, artist, album, year, comment,
// track and the genre byte's number; empty when there is no tag.
std::map<std::string, std::string> MutagenFields(const std::string& python, const std::string& path) {
    const char* script =
        "import sys, json\n"
        "from mutagen.id3._id3v1 import ParseID3v1\n"
        "data = open(sys.argv[1], 'rb').read()[-128:]\n"
        "frames = ParseID3v1(data) if len(data) == 128 else None\n"
        "names = {'TIT2': 'title', 'TPE1': 'artist', 'TALB': 'album', 'TDRC': 'year',\n"
        "         'COMM': 'comment', 'TRCK': 'track', 'TCON': 'genre'}\n"
        "print(json.dumps({names[k]: str(v.text[0]) for k, v in (frames or {}).items() if k in names}))\n";
    TestUtil::RunResult result = TestUtil::Run({python, "-c", script, path});
    EXPECT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::string> fields;
    // When the script fails, the check above has recorded its error text, but parsing goes on;
    // output that is no JSON throws here and ends the test.
    const nlohmann::json object = nlohmann::json::parse(result.out);
    for (auto it = object.begin(); it != object.end(); ++it) {
        fields[it.key()] = it.value().get<std::string>();
    }
    return fields;
}

// ---------------------------------------------------------------------------
// The workflows

using TFields = std::map<std::string, std::string>;

// One run of the tool and what it must leave behind. The cases fill it by position, so a new
// member belongs at the end with a default value; in the middle it would shift the values of the
// cases.
struct TWorkflow {
    const char* name;
    std::vector<std::string> args;  // names relative to the collection's root
    // The cases hold to three values: 0 when all was done, warnings included; 1 when at least one
    // file was refused while the others could go on; 2 for a usage error, after which no file may
    // have changed.
    int status;
    // Names as they were before the run, spelled exactly as in the constants. The check walks the
    // names of the first snapshot, so an entry that is not among them has no effect.
    std::set<std::string> changed;  // the files whose bytes change; all others keep bytes and time
    std::vector<std::string> errors = {};  // texts standard error holds
    // Keyed by the file's name after the run, since the file is read from disk at that point. List
    // the fields that matter; those left out are not compared.
    std::map<std::string, TFields> fields = {};  // ID3v1 fields expected afterwards, by mutagen
    std::string out = "";  // the whole standard output, when given
    std::string input = "";  // standard input
    // A renamed file that is not in changed must also keep its bytes and its time under the new
    // name. Files without an entry must keep their names.
    std::map<std::string, std::string> renamed = {};  // old name -> new name; bytes and time kept
};

// Runs the cases one after the other, each on a collection of its own, so no case sees what
// another wrote and their order is free. The result is judged by two snapshots, by the program's
// output and, where mutagen is at hand, by an independent reading of the tags.
void RunWorkflows(const std::vector<TWorkflow>& workflows) {
    std::optional<std::string> python = Mutagen();
    if (!python) {
        std::printf("python3-mutagen is absent: the tag values are not checked\n");
    }
    for (const TWorkflow& flow : workflows) {
        // Adds the case's name to each failure below; the line number alone would be the same for
        // all cases.
        SCOPED_TRACE(flow.name);
        TCollection collection;
        const TSnapshot before = Snapshot(collection.Root());
        TestUtil::RunResult result = CliRun::CliIn(collection.Root(), flow.args, flow.input);
        const TSnapshot after = Snapshot(collection.Root());

        EXPECT_EQ(result.status, flow.status) << result.err;
        // The texts are searched for as parts, in no given order, so a message may hold more, such
        // as the name of the system's code page.
        for (const std::string& text : flow.errors) {
            EXPECT_NE(result.err.find(text), std::string::npos) << "missing '" << text << "' in: " << result.err;
        }
        // An empty text counts as not given, and standard output is then not compared.
        if (!flow.out.empty()) {
            EXPECT_EQ(result.out, flow.out);
        }
        // The names expected are the old ones with the renames applied. Comparing whole sets finds
        // a lost file as well as one left over, such as a temporary file that the tool did not
        // delete.
        std::set<std::string> namesExpected, namesAfter;
        for (const auto& entry : before) {
            auto renamed = flow.renamed.find(entry.first);
            namesExpected.insert(renamed != flow.renamed.end() ? renamed->second : entry.first);
        }
        for (const auto& entry : after) namesAfter.insert(entry.first);
        // A fatal check, because after.at below would throw for a name that is gone. It returns
        // from this function, so the remaining cases of the list do not run either.
        ASSERT_EQ(namesAfter, namesExpected);
        for (const auto& [name, state] : before) {
            auto renamed = flow.renamed.find(name);
            const TFileState& now = after.at(renamed != flow.renamed.end() ? renamed->second : name);
            // For a file in changed it is enough that the bytes differ; what they hold is left to
            // the fields. For the others the time is compared too: it was set 400 days back, so
            // even a write of the same bytes shows.
            if (flow.changed.count(name) != 0) {
                EXPECT_NE(now.bytes, state.bytes) << name << " should have changed";
            } else {
                EXPECT_EQ(now.bytes, state.bytes) << name << " should be as it was";
                EXPECT_EQ(now.time, state.time) << name << " should keep its time";
            }
        }
        for (const auto& [name, expected] : flow.fields) {
            if (!python) {
                break;
            }
            // A field that mutagen does not report is missing from the map, and read[field] then
            // yields empty text. An expected "" therefore covers both an empty field and an absent
            // one.
            TFields read = MutagenFields(*python, collection.Text(name));
            for (const auto& [field, value] : expected) {
                EXPECT_EQ(read[field], value) << name << ": " << field;
            }
        }
    }
}

// Named files are judged by their content: stream.bin is written, while the cover and the cue
// sheet are refused and the rest of the list goes on. Fields not given keep their values, so
// "Intro" still has track 1 and genre 17 after a new artist. Control characters, a missing field
// or an unknown option are found before the first write, so even the valid files of such a call
// stay as they were.
TEST(CliCollection, WritesChangeOnlyMp3Files) {
    RunWorkflows({
        {"a folder's every file: only the MP3 files and the MPEG stream are written",
         {"write", "--artist", "Zoë", "Album One/01 Intro.mp3", "Album One/02 Über Straße.mp3", "Album One/cover.jpg",
          "Album One/album.cue", "stream.bin"},
         1,
         {kIntro, kUmlaut, kStream},
         {"cover.jpg: not an MP3 file", "album.cue: not an MP3 file"},
         {{kIntro, {{"title", "Intro"}, {"artist", "Zo\u00eb"}, {"track", "1"}, {"genre", "17"}}},
          {kUmlaut, {{"title", ""}, {"artist", "Zo\u00eb"}}},
          {kStream, {{"artist", "Zo\u00eb"}}}}},
        {"remove leaves a cover whose tail reads like a tag",
         {"remove", "Album One/cover.jpg", "Album One/01 Intro.mp3"},
         1,
         {kIntro},
         {"cover.jpg: not an MP3 file"}},
        {"--force writes any file", {"write", "--force", "--comment", "c", "Album One/cover.jpg"}, 0, {kCover}, {}, {}},
        {"--force removes from any file", {"remove", "--force", "Album One/cover.jpg"}, 0, {kCover}, {}, {}},
        {"write without a field writes nothing", {"write", "Album One/02 Über Straße.mp3"}, 2, {}, {"no field"}},
        {"write with only empty values writes nothing",
         {"write", "--title=", "--artist", "", "Album One/02 Über Straße.mp3"},
         2,
         {},
         {"no field"}},
        {"a value with a newline writes nothing",
         {"write", "--title", "x\nArtist:  Fake", "Album One/02 Über Straße.mp3", "Album One/01 Intro.mp3"},
         2,
         {},
         {"--title holds a control character"}},
        {"a value with DEL writes nothing", {"write", "--album", "a\x7f", "Album One/01 Intro.mp3"}, 2, {}, {"control"}},
        {"a name with a leading dash is no option", {"write", "--title", "T", "-lead.mp3"}, 2, {}, {"unknown option"}},
        {"a read-only file is named, the others written; a leading dash after --",
         {"write", "--title", "T", "--", "locked.mp3", "-lead.mp3", "Album One/Disc 2/01 Deep.mp3"},
         1,
         {kDash, kDeep},
         {"locked.mp3: read-only"},
         {{kDash, {{"title", "T"}, {"artist", "Band"}}}, {kDeep, {{"title", "T"}}}}},
#ifndef _WIN32
        {"a name with a newline", {"write", "--album", "A", kNewline}, 0, {kNewline}, {}, {{kNewline, {{"album", "A"}}}}},
#endif
    });
}

// --clear takes a list with commas, may be given again, ignores letter case ("Title") and combines
// with other fields. A file without a tag changes too when a field is cleared: it gets a tag with
// empty texts. Genres are accepted by number, and 148 is the first one refused.
TEST(CliCollection, ClearAndGenreNumbers) {
    RunWorkflows({
        {"--clear comment drops the comment and keeps every other field",
         {"write", "--clear", "comment", kIntro, kDeep},
         0,
         {kIntro, kDeep},
         {},
         {{kIntro, {{"title", "Intro"}, {"artist", "Band"}, {"comment", ""}, {"track", "1"}, {"genre", "17"}}},
          {kDeep, {{"title", ""}, {"comment", ""}}}}},
        {"--clear of a list and given again",
         {"write", "--clear", "track,genre", "--clear=Title", "--artist", "New", kIntro},
         0,
         {kIntro},
         {},
         {{kIntro, {{"title", ""}, {"artist", "New"}, {"comment", "Ripped by Someone"}, {"track", ""}, {"genre", ""}}}}},
        {"--genre takes the number genres prints", {"write", "--genre", "80", kUmlaut}, 0, {kUmlaut}, {},
         {{kUmlaut, {{"genre", "80"}}}}},
        {"a field both given and cleared", {"write", "--title", "x", "--clear", "title", kIntro}, 2, {},
         {"--title is both given and cleared"}},
        {"an unknown field to clear", {"write", "--clear", "title,lyrics", kIntro}, 2, {}, {"not 'lyrics'"}},
        {"an empty field to clear", {"write", "--clear=", kIntro}, 2, {}, {"--clear takes"}},
        {"a genre number past the table", {"write", "--genre", "148", kIntro}, 2, {}, {"unknown genre '148'"}},
    });
}

// A walk picks files by extension, so stream.bin stays untouched here although it is written when
// named directly, and covers are passed over without an error. Over the root the read-only file
// makes the status 1, while "Elsewhere" is reached as a folder of its own. In a file list blank
// lines are skipped and "-lead.mp3" needs no "--". With -0 the names end in a zero byte, which is
// appended as std::string(1, '\0') because a literal "\0" would add nothing.
TEST(CliCollection, ManyFiles) {
    RunWorkflows({
        {"-r walks a folder: its MP3 files, then its subfolders', not links or other files",
         {"write", "-r", "--album", "X", "Album One"},
         0,
         {kIntro, kUmlaut, kDeep,
#ifndef _WIN32
          kNewline
#endif
         },
         {},
         {{kIntro, {{"album", "X"}, {"title", "Intro"}}}, {kDeep, {{"album", "X"}}}}},
        {"--recursive over the root names the read-only file and writes the others",
         {"write", "--recursive", "--comment", "c", "."},
         1,
         {kIntro, kUmlaut, kDash, kDeep, kElsewhere,
#ifndef _WIN32
          kNewline
#endif
         },
         {"locked.mp3: read-only"}},
        {"without -r a folder fails as a file", {"write", "--album", "X", "Album One", kIntro}, 1, {kIntro},
         {"Album One: "}},
        {"--files-from - takes a name a line", {"write", "--files-from", "-", "--year", "2001"}, 0, {kIntro, kDash},
         {}, {{kIntro, {{"year", "2001"}}}}, "", std::string(kIntro) + "\n\n-lead.mp3\n"},
        {"--files-from with -r walks a listed folder", {"write", "-r", "--files-from=-", "--year", "2001", "--", kDash}, 0,
         {kDash, kDeep,
#ifndef _WIN32
          kNewline
#endif
         },
         {}, {}, "", "Album One/Disc 2\n"},
#ifndef _WIN32
        {"-0 takes names with newlines", {"write", "--files-from", "-", "-0", "--year", "2001"}, 0,
         {kNewline, kIntro}, {}, {{kNewline, {{"year", "2001"}}}}, "",
         std::string(kNewline) + std::string(1, '\0') + kIntro + std::string(1, '\0')},
#endif
        {"-0 without a list", {"write", "-0", "--year", "2001", kIntro}, 2, {}, {"--files-from"}},
        {"a list that is missing", {"write", "--files-from", "none.txt", "--year", "2001", kIntro}, 2, {},
         {"none.txt"}},
        {"an empty list does nothing", {"write", "--files-from", "-", "--year", "2001"}, 0, {}, {}},
    });
}

// In byte order "C" (0x43) would come before "b" (0x62); the expected list has them the other way
// round. The files of a folder come before those of its subfolders.
TEST(CliCollection, RecursiveOrderIsTheWindows) {
    TCollection collection;
    // Names that bytes and the user's order sort apart: the window lists "b" before "C".
    for (const char* name : {"Album One/C.mp3", "Album One/b.mp3", "Album One/Disc 2/A.mp3"}) {
        TestUtil::WriteFile(collection.Text(name), Audio());
    }
    TestUtil::RunResult result = CliRun::CliIn(collection.Root(), {"tag", "--json", "-r", "Album One"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> paths;
    for (const auto& element : nlohmann::json::parse(result.out)) {
        paths.push_back(element["path"].get<std::string>());
    }
    std::vector<std::string> expected = {"Album One/01 Intro.mp3", "Album One/02 Über Straße.mp3",
                                         "Album One/b.mp3", "Album One/C.mp3", "Album One/Disc 2/01 Deep.mp3",
                                         "Album One/Disc 2/A.mp3",
#ifndef _WIN32
                                         "Album One/Disc 2/line\nbreak.mp3"
#endif
    };
    for (std::string& path : expected) {
        path = TestUtil::Native(path);
    }
    // Comparing the whole list also shows that the cover, the cue sheet and the file behind the
    // link are not listed, while files without a tag are.
    EXPECT_EQ(paths, expected);
}

TEST(CliCollection, PreviewsSameValuesAndWarnings) {
    // substr(0, 30) below drops the last "!", which is what the 30-byte title field of ID3v1 has
    // room for.
    const std::string title31 = "A title of thirty-one letters!!";  // one past the field
    // A track number takes the last two of the comment's 30 bytes. "01 Intro.mp3" has track 1, so
    // its comment ends after 28 letters, while the untagged file keeps all 29. The same text thus
    // gives a warning for one file and none for the other, which the --strict case uses: the first
    // is left alone, the second written.
    const std::string comment29 = "A comment of 29 letters......";      // one past 28
    RunWorkflows({
        {"the same values again leave the file and its time",
         {"write", "-v", "--title", "Intro", "--artist", "Band", "--track", "1", "--genre", "rock", "--comment",
          "Ripped by Someone", kIntro},
         0,
         {},
         {},
         {},
         "unchanged: Album One/01 Intro.mp3\n"},
        {"-v lists each file written, unchanged or skipped",
         {"write", "-v", "--title", "Intro", kIntro, kUmlaut, kCover, "missing.mp3"},
         1,
         {kUmlaut},
         {"missing.mp3: No such file", "cover.jpg: not an MP3 file"},
         {},
         "unchanged: Album One/01 Intro.mp3\nwritten: Album One/02 Über Straße.mp3\n"
         "skipped: Album One/cover.jpg\nskipped: missing.mp3\n"},
        {"without -v a write is quiet", {"write", "--title", "Intro", kIntro, kUmlaut}, 0, {kUmlaut}, {}, {}, ""},
        {"--dry-run shows each field's old and new value and writes nothing",
         {"write", "--dry-run", "--title", "New", "--clear", "comment", kIntro, kUmlaut, "locked.mp3"},
         1,
         {},
         {"locked.mp3: read-only"},
         {},
         "Album One/01 Intro.mp3\n  would be written\n  Title:   Intro \u2192 New\n"
         "  Comment: Ripped by Someone \u2192 \n"
         "Album One/02 Über Straße.mp3\n  would be written\n  Title:    \u2192 New\n  Genre:    \u2192 -\n"
         "locked.mp3\n  skipped\n"},
        {"-n of the values the file holds", {"write", "-n", "--title", "Intro", kIntro}, 0, {}, {}, {},
         "Album One/01 Intro.mp3\n  unchanged\n"},
        {"--dry-run --json names each file and its changes",
         {"write", "-n", "--json", "--artist", "Zoë", kIntro},
         0,
         {},
         {},
         {},
         "[\n  {\n    \"path\": \"Album One/01 Intro.mp3\",\n    \"result\": \"would be written\",\n"
         "    \"changes\": {\n      \"Artist\": {\n        \"old\": \"Band\",\n        \"new\": \"Zoë\"\n      }\n"
         "    }\n  }\n]\n"},
        {"remove -n writes nothing", {"remove", "-n", kIntro, kUmlaut}, 0, {}, {}, {},
         "Album One/01 Intro.mp3\n  would be removed\n  Title:   Intro \u2192 \n  Artist:  Band \u2192 \n"
         "  Comment: Ripped by Someone \u2192 \n  Genre:   Rock \u2192 \n  Track:   1 \u2192 \n"
         "Album One/02 Über Straße.mp3\n  unchanged\n"},
        {"remove --json -v", {"remove", "--json", kUmlaut}, 0, {}, {}, {},
         "[\n  {\n    \"path\": \"Album One/02 Über Straße.mp3\",\n    \"result\": \"unchanged\"\n  }\n]\n"},
        {"a cut title and a character outside the page: warnings, the file written",
         {"write", "--title", title31, "--album", "Жук", "--year", "19999", kUmlaut},
         0,
         {kUmlaut},
         {"02 Über Straße.mp3: warning: title cut to 30 characters",
          "02 Über Straße.mp3: warning: album holds a character ",  // the page's name, then
          " cannot hold, stored as \"?\"",
          "02 Über Straße.mp3: warning: year cut to 4 characters"},
         {{kUmlaut, {{"title", title31.substr(0, 30)}, {"album", "???"}, {"year", "1999"}}}}},
        {"a comment shortened for the file's track",
         {"write", "--comment", comment29, kIntro, kUmlaut},
         0,
         {kIntro, kUmlaut},
         {"01 Intro.mp3: warning: comment shortened to 28 characters for the track"},
         {{kIntro, {{"comment", comment29.substr(0, 28)}, {"track", "1"}}}, {kUmlaut, {{"comment", comment29}}}}},
        {"--strict: a warning is an error that writes nothing for that file",
         {"write", "--strict", "--comment", comment29, kIntro, kUmlaut},
         1,
         {kUmlaut},
         {"01 Intro.mp3: warning: comment shortened", "01 Intro.mp3: not written (--strict)"}},
    });
}

// The tool adds no line break of its own: "\\n" reaches it as a backslash and an n, which the
// template turns into one, and "%%" gives a single "%". A key without a value gives empty text, as
// Bitrate does for the cover. Each command has its own keys. In the expected text of the marked
// name the literal is split before "break" because "b" would otherwise be read as a further hex
// digit.
TEST(CliCollection, Templates) {
    RunWorkflows({
        {"tag --format fills each file's keys, nothing between files",
         {"tag", "--format", "%{Track}. %{Title}\t%{Genre} 100%% (%{path}) %{Present}\\n", kIntro, kUmlaut},
         0,
         {},
         {},
         {},
         "1. Intro\tRock 100% (Album One/01 Intro.mp3) true\n. \t 100% (Album One/02 Über Straße.mp3) false\n"},
        {"info --format takes the keys of info's object",
         {"info", "--format", "%{FileName}: %{FileSize} %{Found} %{Bitrate}\\n", kIntro, kCover, "missing.mp3"},
         1,
         {},
         {"missing.mp3: No such file"},
         {},
         "Album One/01 Intro.mp3: 3128 true 128\nAlbum One/cover.jpg: 700 false \n"},
#ifndef _WIN32
        {"a control character of a name is marked", {"tag", "--format", "[%{path}]\\n", kNewline}, 0, {}, {}, {},
         "[Album One/Disc 2/line\xEF\xBF\xBD" "break.mp3]\n"},
#endif
        {"an unknown key", {"tag", "--format", "%{Lyrics}", kIntro}, 2, {}, {"unknown key 'Lyrics'"}},
        {"a key of the other command", {"tag", "--format", "%{Bitrate}", kIntro}, 2, {}, {"unknown key"}},
        {"a lone %", {"info", "--format", "50%", kIntro}, 2, {}, {"--format"}},
        {"an open key", {"tag", "--format", "%{Title", kIntro}, 2, {}, {"without '}'"}},
        {"with --json", {"tag", "--json", "--format", "%{Title}", kIntro}, 2, {}, {"do not go together"}},
    });
}

// Numbers follow the order of the arguments, or that of the walk: starting at 5, "Intro" gets 5,
// "Über Straße" 6 and "Deep" in the subfolder 7. ID3v1 keeps the track in one byte, so two files
// starting at 255 are refused before either is written. With "%{track} %{title}" the name "02 Über
// Straße" gives track 2; "01 Intro" gives the values its tag already holds, so that file stays
// unchanged.
TEST(CliCollection, NumbersAndNames) {
    RunWorkflows({
        {"--number-tracks numbers the files in the order given",
         {"write", "--number-tracks", kUmlaut, kDeep, kIntro},
         0,
         {kUmlaut, kDeep, kIntro},
         {},
         {{kUmlaut, {{"track", "1"}}}, {kDeep, {{"track", "2"}}}, {kIntro, {{"track", "3"}, {"title", "Intro"}}}}},
        {"--number-tracks=START after -r, in the window's order",
         {"write", "-r", "--number-tracks=5", "Album One"},
         0,
         {kIntro, kUmlaut, kDeep,
#ifndef _WIN32
          kNewline
#endif
         },
         {},
         {{kIntro, {{"track", "5"}}}, {kUmlaut, {{"track", "6"}}}, {kDeep, {{"track", "7"}}}}},
        {"numbers past 255", {"write", "--number-tracks=255", kIntro, kUmlaut}, 2, {}, {"past track 255"}},
        {"numbers and a track", {"write", "--number-tracks", "--track", "3", kIntro}, 2, {}, {"do not go together"}},
        {"--from-name PATTERN: a name that does not match is named and left alone; the same values write nothing",
         {"write", "--from-name", "%{track} %{title}", kIntro, kUmlaut, "--", kDash},
         1,
         {kUmlaut},
         {"-lead.mp3: the name does not match"},
         {{kUmlaut, {{"track", "2"}, {"title", "Über Straße"}}}}},
        {"--from-name alone splits \"Song - Artist\" as the window does",
         {"write", "--from-name", "--album", "A", kDeep},
         0,
         {kDeep},
         {},
         {{kDeep, {{"title", "01 Deep"}, {"artist", ""}, {"album", "A"}}}}},
        {"--from-name and the same field given", {"write", "--from-name", "%{title}", "--title", "x", kIntro}, 2, {},
         {"taken from the name"}},
        {"--from-name with an unknown key", {"write", "--from-name", "%{lyrics}", kIntro}, 2, {}, {"not '%{lyrics}'"}},
    });
}

// The new name is relative to the file's own folder and keeps the extension. Track 1 with ":02"
// gives "01", so "01 Intro" is already right and counts as unchanged. In "%{album}locked" the
// empty album leaves "locked", and since locked.mp3 exists the rename is refused. Bytes and time
// are compared under the new names as well.
TEST(CliCollection, Renames) {
    RunWorkflows({
        {"rename from the tag, in the file's folder",
         {"rename", "-v", "%{artist} - %{title}", kIntro},
         0,
         {},
         {},
         {},
         "renamed: Album One/01 Intro.mp3 \u2192 Album One/Band - Intro.mp3\n",
         "",
         {{kIntro, "Album One/Band - Intro.mp3"}}},
        {"a padded track, a name the tag already gives", {"rename", "-v", "%{track:02} %{title}", kIntro}, 0, {}, {},
         {}, "unchanged: Album One/01 Intro.mp3\n"},
        {"a slash of the pattern goes into a folder",
         {"rename", "%{artist}/%{title}", "--", kDash},
         0,
         {},
         {},
         {},
         "",
         "",
         {{kDash, "Band/Lead.mp3"}}},
        {"an existing file is never replaced", {"rename", "%{album}locked", "--", kDash}, 1, {}, {"would replace"}},
        {"a file without a tag is named and left alone", {"rename", "%{title}", kUmlaut}, 1, {},
         {"no tag to name it by"}},
        {"-n renames nothing", {"rename", "-n", "%{title}", kIntro}, 0, {}, {}, {},
         "would be renamed: Album One/01 Intro.mp3 \u2192 Album One/Intro.mp3\n"},
        {"an unknown key", {"rename", "%{lyrics}", kIntro}, 2, {}, {"not '%{lyrics}'"}},
        {"a bad width", {"rename", "%{track:2}", kIntro}, 2, {}, {":0N"}},
    });
}

// Both files give "Intro (Band)", and neither may be renamed, not even the first, whose new name
// is still free at that moment.
TEST(CliCollection, RenamesNothingWhenTwoNamesClash) {
    TCollection collection;
    Tag(collection.Path(kUmlaut), "Intro", "Band", "2", "");  // the title of "01 Intro.mp3"
    // Taken after the second file got its new tag, so that this change is not part of the
    // comparison.
    const TSnapshot before = Snapshot(collection.Root());
    TestUtil::RunResult result =
        CliRun::CliIn(collection.Root(), {"rename", "%{title} (%{artist})", kIntro, kUmlaut});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("would both be named"), std::string::npos) << result.err;
    const TSnapshot after = Snapshot(collection.Root());
    // Equal counts together with each old name being found prove that the set of names is the
    // same.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, state] : before) {
        ASSERT_EQ(after.count(name), 1u) << name;
    }
    // Characters a name cannot hold become "_".
    Tag(collection.Path(kDeep), "a/b: c?", "Band", "3", "");
    // The title "a/b: c?" gives "a_b_ c_": one "_" for each of the three characters, with the
    // space kept. A slash from a tag's value makes no folder, unlike a slash of the pattern
    // itself.
    result = CliRun::CliIn(collection.Root(), {"rename", "%{title}", kDeep});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(collection.Path("Album One/Disc 2/a_b_ c_.mp3")));
}

// What tag prints for the whole collection is handed back to write, which must find nothing to do.
// The rows include untagged files, which must not gain an empty tag, the read-only file, which
// must cause no error as long as its values are equal, and outside Windows a name with a line
// break, which both forms have to carry through.
TEST(CliCollection, TablesGoBackInUnchanged) {
    for (const char* form : {"--json", "--csv"}) {
        SCOPED_TRACE(form);
        TCollection collection;
        const TSnapshot before = Snapshot(collection.Root());
        TestUtil::RunResult table = CliRun::CliIn(collection.Root(), {"tag", form, "-r", "."});
        // Fatal, since without a complete table the second run would prove nothing.
        ASSERT_EQ(table.status, 0) << table.err;
        const std::string from = std::string(form) == "--json" ? "--from-json" : "--from-csv";
        TestUtil::RunResult back = CliRun::CliIn(collection.Root(), {"write", "-v", from, "-"}, table.out);
        EXPECT_EQ(back.status, 0) << back.err;
        // With -v a file that was written gets a line "written: ..."; the word "unchanged" does
        // not contain that text, so the search finds real writes.
        EXPECT_EQ(back.out.find("written"), std::string::npos) << back.out;
        const TSnapshot after = Snapshot(collection.Root());
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [name, state] : before) {
            EXPECT_EQ(after.at(name).bytes, state.bytes) << name;
            EXPECT_EQ(after.at(name).time, state.time) << name;
        }
    }
}

// A field missing from an object keeps its value, while an empty one clears it: "Intro" loses its
// comment but keeps artist and track. Rows are judged one by one, so of four CSV rows the three
// bad ones are reported and "Deep" is written, with status 1. A table of the wrong form, such as
// "{}" in place of an array, is a usage error. In CSV a doubled quote stands for one, and the last
// row ends in "\r\n" to show that this line end is accepted.
TEST(CliCollection, Tables) {
    // Fewer columns than tag --csv prints, and Track before Genre instead of after it: the header
    // decides which column holds which field.
    const std::string csvHeader = "path,Title,Track,Genre\n";
    RunWorkflows({
        {"--from-json writes each object's fields; a field left out is kept; an empty one empties",
         {"write", "--from-json", "-"},
         0,
         {kIntro, kUmlaut},
         {},
         {{kIntro, {{"title", "New"}, {"artist", "Band"}, {"comment", ""}, {"track", "1"}}},
          {kUmlaut, {{"artist", "Zoë"}}}},
         "",
         std::string("[{\"path\": \"") + kIntro + "\", \"Title\": \"New\", \"Comment\": \"\"},"
             "{\"path\": \"" + kUmlaut + "\", \"Artist\": \"Zoë\"}]"},
        {"a row with a missing file or a bad value is named; the others are written",
         {"write", "--from-csv", "-"},
         1,
         {kDeep},
         {"missing.mp3: No such file", "01 Intro.mp3: Track 'x'", "02 Über Straße.mp3: unknown genre 'Polkadot'"},
         {{kDeep, {{"title", "Deep, \"deeper\""}, {"track", "4"}, {"genre", "17"}}}},
         "",
         csvHeader + "missing.mp3,A,1,Rock\n\"" + kIntro + "\",A,x,Rock\n\"" + kUmlaut + "\",A,2,Polkadot\n\"" + kDeep +
             "\",\"Deep, \"\"deeper\"\"\",4,rock\r\n"},
        {"a table that is no JSON array", {"write", "--from-json", "-"}, 2, {}, {"not a JSON array"}, {}, "", "{}"},
        {"a table and FILE arguments", {"write", "--from-json", "-", kIntro}, 2, {}, {"no FILE goes with it"}, {}, "",
         "[]"},
        {"tag --csv goes with neither --json nor --format", {"tag", "--csv", "--json", kIntro}, 2, {}, {"--csv"}},
        {"tag --csv quotes each text", {"tag", "--csv", kIntro, kUmlaut}, 0, {}, {}, {},
         "path,Id,Title,Artist,Album,Year,Comment,Genre,Track,Present\n"
         "\"Album One/01 Intro.mp3\",\"TAG\",\"Intro\",\"Band\",\"\",\"\",\"Ripped by Someone\",\"Rock\",\"1\",true\n"
         "\"Album One/02 Über Straße.mp3\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",false\n"},
    });
}

}  // namespace
