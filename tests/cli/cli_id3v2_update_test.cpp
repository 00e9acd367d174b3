// tagvane-cli write --id3v2: the changed fields carried into the ID3v2 tag in place, held
// against what mutagen (and eyeD3, when installed) read from the file and against the tag's
// frames as an independent walk finds them; the refusals and their reasons.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "CliRun.h"
#include "TestUtil.h"

using CliRun::Cli;
using nlohmann::json;
using TestUtil::Bytes;
using TestUtil::TempDir;

namespace {

// A Python 3 that has mutagen and whose output this process gets, or empty.
std::string PythonWithMutagen() {
    // Tries the system's interpreter first, then the one on the PATH. An interpreter that cannot
    // be started, or has no mutagen, only moves the search on to the next.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        try {
            // The printed word is checked beside the status, because an interpreter that succeeds
            // but whose output does not arrive could not serve as the oracle.
            TestUtil::RunResult result = TestUtil::Run({python, "-c", "import mutagen; print('mutagen')"});
            if (result.status == 0 && result.out.rfind("mutagen", 0) == 0) {
                return python;
            }
        } catch (const std::exception&) {
        }
    }
    return std::string();
}

// The script is called in two ways: "make" writes the fixtures into a folder, "read" prints as
// JSON what it finds in a file.
std::string Script() { return std::string(TAGVANE_SOURCE_DIR) + "/tests/cli/id3v2_update_oracle.py"; }

// TagLib's reading, where the tests have it: whether the tag reads, its version, how many
// frames it holds and the text of the first frame of each ID.
struct TTagLibReading {
    // Stays false when the reader prints no "valid" line, so a silent reader fails the test and
    // does not pass it.
    bool valid = false;
    int version = 0;
    std::size_t frames = 0;
    std::map<std::string, std::string> first;
};

// Gives nullopt when the build defines no TagLib reader; the caller then leaves out the TagLib
// checks and the test still runs.
std::optional<TTagLibReading> TagLibReads(const std::string& path) {
#ifdef TAGVANE_TAGLIB_READ
    auto result = TestUtil::Run({TAGVANE_TAGLIB_READ, path});
    EXPECT_EQ(result.status, 0) << result.err;
    TTagLibReading reading;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The reader prints one item a line: "valid 1", "version 4", "frames 7", then an ID, a tab
        // and the text for each frame. The numbers 8 and 7 in the substr calls below are the
        // lengths of "version " and "frames ".
        if (line.rfind("valid ", 0) == 0) {
            reading.valid = line == "valid 1";
        } else if (line.rfind("version ", 0) == 0) {
            reading.version = std::stoi(line.substr(8));
        } else if (line.rfind("frames ", 0) == 0) {
            reading.frames = std::stoul(line.substr(7));
        } else if (auto tab = line.find('\t'); tab != std::string::npos) {
            // emplace does not overwrite, so of several frames with the same ID the first one
            // stays. The text is cut at the first tab only and may hold further tabs.
            reading.first.emplace(line.substr(0, tab), line.substr(tab + 1));
        }
    }
    return reading;
#else
    (void)path;
    return std::nullopt;
#endif
}

// The fixtures in a folder of their own, and what the oracle reads from a file.
class CliId3v2Update : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so the files are made afresh each time
    // and a test may alter them. A skip or a failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        python_ = PythonWithMutagen();
        if (python_.empty()) {
            GTEST_SKIP() << "python3 with mutagen is not installed";
        }
        auto result = TestUtil::Run({python_, Script(), "make", dir_.File("")});
        ASSERT_EQ(result.status, 0) << result.err;
    }

    std::string File(const std::string& name) const { return dir_.File(name); }

    // The oracle's JSON is keyed by path. The tests use its "header" (hex), "size", "audio",
    // "padding_zero", "frames" and "mutagen", and "eyed3" where present. Output that is no JSON,
    // or lacks the path, throws and so fails the test.
    json Read(const std::string& path) const {
        auto result = TestUtil::Run({python_, Script(), "read", path});
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out).at(path);
    }

    // The frames whose ID is not among ids, in order.
    static json FramesBut(const json& read, const std::set<std::string>& ids) {
        // Whole entries are kept, not just IDs, so comparing two results also finds a changed byte
        // or a changed order among the remaining frames.
        json kept = json::array();
        for (const json& frame : read.at("frames")) {
            if (ids.count(frame[0].get<std::string>()) == 0) {
                kept.push_back(frame);
            }
        }
        return kept;
    }

    // The frames' IDs, for a message.
    static std::string Ids(const json& read) {
        std::string ids;
        for (const json& frame : read.at("frames")) {
            ids += frame[0].get<std::string>() + " ";
        }
        return ids;
    }

    // The data of the first frame of id, as hex; empty when there is none.
    static std::string FrameData(const json& read, const std::string& id) {
        // An entry holds the ID at index 0 and the data at index 2. Two hex digits stand for a
        // byte, so "0054" is the text encoding byte 00 followed by "T".
        for (const json& frame : read.at("frames")) {
            if (frame[0] == id) {
                return frame[2];
            }
        }
        return std::string();
    }

private:
    TempDir dir_;
    std::string python_;
};

// One edit: the fixture, the options, what mutagen then reads (null: no such frame), the
// IDs whose frames may change, and the start of the first changed frame's data (hex).
struct TEditCase {
    const char* name;
    const char* fixture;
    // Without "write", "--id3v2" and the path, which the test adds around them.
    std::vector<std::string> options;
    // Only the keys listed here are compared; frames outside "changed" are covered by the
    // comparison with the state before.
    json expected;  // mutagen's keys and values
    std::set<std::string> changed;
    // Empty when the edit removes the frame, which leaves no data to look at.
    std::string firstChanged;  // an ID
    std::string dataStarts;    // hex
};

std::vector<TEditCase> EditCases() {
    // Two comments in one tag: an edit must replace the one with the empty description and keep
    // its language "deu", and must leave the iTunNORM one alone.
    const json oldComments = json::array({{"deu", "", "Old comment"}, {"eng", "iTunNORM", " 00000A2B 00000B3C"}});
    // The data begins with the encoding byte: 00 for ISO-8859-1, 01 for UTF-16, 03 for UTF-8. The
    // Cyrillic capital U+041C is thus 01 fffe 1c04 in v2.3 (byte order mark, then little endian)
    // and 03 d09c in v2.4, which allows UTF-8. The year goes to TYER in v2.3 and TDRC in v2.4, but
    // a v2.3 tag that already has TDRC keeps using it. The literal "\x9f" "e" is split because "e"
    // would otherwise be read as another hex digit.
    return {
        {"title_v24", "v24.mp3", {"--title", "T"}, {{"TIT2", {"T"}}, {"TPE1", {"Old Artist"}}}, {"TIT2"}, "TIT2", "0054"},
        {"title_v23", "v23.mp3", {"--title", "T"}, {{"TIT2", {"T"}}, {"version", "2.3"}}, {"TIT2"}, "TIT2", "0054"},
        {"artist", "v24.mp3", {"--artist", "A"}, {{"TPE1", {"A"}}, {"TIT2", {"Old Title"}}}, {"TPE1"}, "TPE1", "0041"},
        {"album", "v23.mp3", {"--album", "B"}, {{"TALB", {"B"}}}, {"TALB"}, "TALB", "0042"},
        {"year_v24", "v24.mp3", {"--year", "2020"}, {{"TDRC", {"2020"}}, {"TYER", nullptr}}, {"TDRC"}, "TDRC",
         "0032303230"},
        {"year_v23", "v23.mp3", {"--year", "2020"}, {{"TYER", {"2020"}}, {"TDRC", nullptr}}, {"TYER"}, "TYER",
         "0032303230"},
        {"comment_keeps_language", "v24.mp3", {"--comment", "New"},
         {{"COMM", {{"deu", "", "New"}, {"eng", "iTunNORM", " 00000A2B 00000B3C"}}}}, {"COMM"}, "COMM",
         "0064657500"},
        {"track_keeps_total", "v24.mp3", {"--track", "5"}, {{"TRCK", {"5/12"}}, {"COMM", oldComments}}, {"TRCK"},
         "TRCK", "00352f3132"},
        {"genre_by_name", "v23.mp3", {"--genre", "Jazz"}, {{"TCON", {"Jazz"}}}, {"TCON"}, "TCON", "004a617a7a"},
        {"genre_144", "v24.mp3", {"--genre", "Trash Metal"}, {{"TCON", {"Thrash Metal"}}}, {"TCON"}, "TCON", "00"},
        {"genre_133", "v24.mp3", {"--genre", "Negerpunk"}, {{"TCON", {"Afro-Punk"}}}, {"TCON"}, "TCON", "00"},
        {"track_emptied", "v24.mp3", {"--track", "-"}, {{"TRCK", nullptr}, {"TIT2", {"Old Title"}}}, {"TRCK"}, "", ""},
        {"genre_emptied", "v23.mp3", {"--genre", "-"}, {{"TCON", nullptr}}, {"TCON"}, "", ""},
        {"added_in_padding_v23", "v23_sparse.mp3",
         {"--title", "T", "--artist", "A", "--album", "B", "--year", "2001", "--comment", "C", "--track", "4",
          "--genre", "Jazz"},
         {{"TIT2", {"T"}}, {"TPE1", {"A"}}, {"TALB", {"B"}}, {"TYER", {"2001"}}, {"TDRC", nullptr},
          {"COMM", {{"XXX", "", "C"}}}, {"TRCK", {"4"}}, {"TCON", {"Jazz"}}},
         {"TIT2", "TPE1", "TALB", "TYER", "COMM", "TRCK", "TCON"}, "COMM", "0058585800"},
        {"added_in_padding_v24", "v24_sparse.mp3", {"--year", "2001", "--artist", "A"},
         {{"TIT2", {"Only"}}, {"TPE1", {"A"}}, {"TDRC", {"2001"}}, {"TYER", nullptr}}, {"TPE1", "TDRC"}, "TDRC",
         "0032303031"},
        {"utf16_to_latin1", "v24_utf16.mp3", {"--title", "Gr\xc3\xbc\xc3\x9f" "e"}, {{"TIT2", {"Gr\xc3\xbc\xc3\x9f" "e"}}},
         {"TIT2"}, "TIT2", "004772fcdf65"},
        {"cyrillic_v23", "v23.mp3", {"--code-page", "windows-1251", "--title", "\u041c\u0430\u0440\u0438\u044f"},
         {{"TIT2", {"\u041c\u0430\u0440\u0438\u044f"}}}, {"TIT2"}, "TIT2", "01fffe1c04"},
        {"cyrillic_v24", "v24.mp3", {"--code-page", "windows-1251", "--title", "\u041c\u0430\u0440\u0438\u044f"},
         {{"TIT2", {"\u041c\u0430\u0440\u0438\u044f"}}}, {"TIT2"}, "TIT2", "03d09c"},
        {"v23_holding_tdrc", "v23_tdrc.mp3", {"--year", "2020"}, {{"TDRC", {"2020"}}, {"TYER", nullptr}},
         {"TDRC"}, "TDRC", "0032303230"},
        {"two_titles", "v24_two_tit2.mp3", {"--title", "T"}, {{"TIT2", {"T"}}, {"TIT2_count", 1}, {"TPE1", {"Artist"}}},
         {"TIT2"}, "TIT2", "0054"},
    };
}

}  // namespace

// Works on a copy named after the case, since several cases share a fixture and each needs it
// unedited. The state before and after is read by the same oracle, so the checks compare like with
// like.
TEST_F(CliId3v2Update, EachFieldReplacesItsFramesAndNothingElseMoves) {
    for (const TEditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = File(std::string(c.name) + ".mp3");
        std::filesystem::copy_file(File(c.fixture), path);
        const json before = Read(path);
        std::vector<std::string> args = {"write", "--id3v2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        auto result = Cli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const json after = Read(path);

        EXPECT_EQ(after["header"], before["header"]) << "version, flags and size stay";
        EXPECT_EQ(after["size"].get<int>(), before["size"].get<int>() + 128) << "only the ID3v1 block was added";
        EXPECT_EQ(after["audio"], before["audio"]);
        // A shorter frame moves the later ones forward and frees bytes at the end; those must be
        // zeroed, or remains of old frames would stand in the padding.
        EXPECT_TRUE(after["padding_zero"].get<bool>());
        // EXPECT_TRUE over == and not EXPECT_EQ, so that a failure prints the short list of IDs
        // and not the full hex of every frame.
        EXPECT_TRUE(FramesBut(after, c.changed) == FramesBut(before, c.changed))
            << "every other frame as it was: " << Ids(after) << " from " << Ids(before);
        EXPECT_FALSE(after["mutagen"].contains("error")) << after["mutagen"];
        for (const auto& [key, value] : c.expected.items()) {
            // "after" is const, and operator[] on a const json needs the key to exist. The oracle
            // therefore has to give every key a case expects, with null for a frame that is
            // absent.
            EXPECT_EQ(after["mutagen"][key], value) << key;
        }
        if (!c.firstChanged.empty()) {
            EXPECT_EQ(FrameData(after, c.firstChanged).rfind(c.dataStarts, 0), 0u)
                << c.firstChanged << ": " << FrameData(after, c.firstChanged);
        }
        if (after.contains("eyed3")) {
            EXPECT_FALSE(after["eyed3"].contains("error")) << after["eyed3"];
            EXPECT_EQ(after["eyed3"]["title"], after["mutagen"]["TIT2"].is_null() ? json(nullptr)
                                                                               : after["mutagen"]["TIT2"][0]);
        }
        if (auto taglib = TagLibReads(path)) {
            EXPECT_TRUE(taglib->valid);
            // The header is hex text: digits 0 to 5 are "494433" for "ID3", and digits 6 and 7 the
            // major version, so "04" gives 4.
            EXPECT_EQ(taglib->version, std::stoi(after["header"].get<std::string>().substr(6, 2), nullptr, 16));
            EXPECT_EQ(taglib->frames, after["frames"].size());
            for (const char* id : {"TIT2", "TPE1", "TALB", "TRCK"}) {
                const json& value = after["mutagen"][id];
                EXPECT_EQ(taglib->first.count(id) != 0, !value.is_null()) << "TagLib, " << id;
                // The count is asked again because operator[] on the map would insert an empty
                // text for a missing ID and report the same fault twice.
                if (!value.is_null() && taglib->first.count(id) != 0) {
                    EXPECT_EQ(taglib->first[id], value[0].get<std::string>()) << "TagLib, " << id;
                }
            }
        }
    }
}

// The test of single fields leaves the changed frames out of its comparison and so cannot see
// where they ended up; this one compares the sequence of all IDs. Two frames change in one run,
// one of them to a shorter text.
TEST_F(CliId3v2Update, ReplacedFramesStandWhereTheOldOnesStood) {
    const std::string path = File("order.mp3");
    std::filesystem::copy_file(File("v24.mp3"), path);
    const json before = Read(path);
    ASSERT_EQ(Cli({"write", "--id3v2", "--title", "T", "--track", "9", path}).status, 0);
    const json after = Read(path);
    std::vector<std::string> idsBefore, idsAfter;
    for (const json& frame : before["frames"]) {
        idsBefore.push_back(frame[0]);
    }
    for (const json& frame : after["frames"]) {
        idsAfter.push_back(frame[0]);
    }
    EXPECT_EQ(idsAfter, idsBefore);
    // Only the number before the slash is replaced; the total of 12 comes from the old frame.
    EXPECT_EQ(after["mutagen"]["TRCK"], json({"9/12"}));
}

// Filling the ID3v1 tag from the ID3v2 tag gives nothing to carry back: a title longer than
// the block's 30 bytes, and one in Cyrillic, keep their frames.
TEST_F(CliId3v2Update, FromId3v2CarriesNothingBack) {
    // v24_long.mp3 brings a title that the ID3v1 block can hold only in part. Carrying the block's
    // value back would shorten the frame, which is what the comparison of frames would show.
    for (const char* fixture : {"v24.mp3", "v23.mp3", "v24_long.mp3"}) {
        SCOPED_TRACE(fixture);
        const std::string path = File(std::string("from-") + fixture);
        std::filesystem::copy_file(File(fixture), path);
        const json before = Read(path);
        auto result = Cli({"write", "--from-id3v2", "--id3v2", path});
        EXPECT_EQ(result.status, 0) << result.err;
        json after = Read(path);
        EXPECT_EQ(after["frames"], before["frames"]);
        // A later edit of another field leaves the long title as it is.
        ASSERT_EQ(Cli({"write", "--id3v2", "--artist", "Other", path}).status, 0);
        after = Read(path);
        // By now the block holds the cut title, which differs from the full one in the frame. That
        // difference must not count as an edit: only the artist was given, so only TPE1 may
        // change.
        EXPECT_EQ(FramesBut(after, {"TPE1"}), FramesBut(before, {"TPE1"}));
        EXPECT_EQ(after["mutagen"]["TPE1"], json({"Other"}));
    }
}

// A write that sets a field to the value the ID3v2 tag already gives changes no byte there.
TEST_F(CliId3v2Update, AFieldEqualToTheTagsValueIsNotCarried) {
    const std::string path = File("equal.mp3");
    std::filesystem::copy_file(File("v24_utf16.mp3"), path);
    const json before = Read(path);
    // The fixture stores this title in UTF-16, and the edit cases show that a new title is written
    // there as ISO-8859-1. A needless rewrite would therefore show up as changed frame data even
    // though the text is the same.
    ASSERT_EQ(Cli({"write", "--id3v2", "--title", "Old Title", path}).status, 0);
    EXPECT_EQ(Read(path)["frames"], before["frames"]) << "the UTF-16 frame stays UTF-16";
}

TEST_F(CliId3v2Update, RefusalsLeaveTheId3v2BytesAndWriteTheBlock) {
    // Each fixture maps to the reason the program must print. The search below includes the line
    // end, so a reason with more text after it does not match.
    const std::map<std::string, std::string> reasons = {
        {"no_room.mp3", "no room"},
        {"unsynchronised.mp3", "unsynchronised"},
        {"v22.mp3", "version 2.2"},
        {"extended_header.mp3", "extended header"},
        {"footer.mp3", "footer"},
        {"compressed.mp3", "compressed or encrypted frame"},
        {"overrun.mp3", "frames not understood"},
        {"plain_sizes.mp3", "frames not understood"},
        {"unreadable.mp3", "unreadable"},
    };
    for (const auto& [fixture, reason] : reasons) {
        SCOPED_TRACE(fixture);
        const std::string path = File("refused-" + fixture);
        std::filesystem::copy_file(File(fixture), path);
        const Bytes before = TestUtil::ReadFile(path);
        auto result = Cli({"write", "--id3v2", "--title", "New title", path});
        // Status 1 although the ID3v1 block was written: the refusal concerns the ID3v2 part
        // alone. A failed write of the ID3v2 tag is treated otherwise and leaves no block, as a
        // later test checks.
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(path + ": ID3v2 not updated: " + reason + "\n"), std::string::npos) << result.err;
        const Bytes after = TestUtil::ReadFile(path);
        ASSERT_EQ(after.size(), before.size() + 128);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the ID3v2 tag and audio as they were";
        // The block takes the last 128 bytes and begins with "TAG", so the title starts 125 bytes
        // before the end; "New title" has 9 bytes and ends at 125 - 9 = 116 before it.
        EXPECT_EQ(std::string(after.end() - 125, after.end() - 116), "New title") << "the ID3v1 block is written";
    }
}

// Without --id3v2 the ID3v2 tag keeps every byte.
TEST_F(CliId3v2Update, WithoutTheOptionTheId3v2TagStays) {
    const std::string path = File("plain.mp3");
    std::filesystem::copy_file(File("v24.mp3"), path);
    const Bytes before = TestUtil::ReadFile(path);
    // The fixture has a TIT2 frame with another title, so carrying the new one over would change
    // bytes that the comparison below covers.
    ASSERT_EQ(Cli({"write", "--title", "T", path}).status, 0);
    const Bytes after = TestUtil::ReadFile(path);
    ASSERT_EQ(after.size(), before.size() + 128);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
}

#ifndef _WIN32
namespace {

// tagvane-cli with the write faults of write_fault.c loaded into it.
TestUtil::RunResult CliWithFault(const std::string& fault, std::vector<std::string> args) {
    ::setenv("LD_PRELOAD", TAGVANE_WRITE_FAULT, 1);
    ::setenv("TAGVANE_TEST_WRITE_FAULT", fault.c_str(), 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    // The variables are set in this process because the child inherits them; LD_PRELOAD acts only
    // when a program starts, so the running test is not affected. The ASan option is needed since
    // AddressSanitizer otherwise refuses to start when another library is loaded ahead of its own.
    // They are removed afterwards so that later runs work without faults.
    TestUtil::RunResult result = Cli(std::move(args));
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("TAGVANE_TEST_WRITE_FAULT");
    ::unsetenv("ASAN_OPTIONS");
    return result;
}

}  // namespace

// A write that the file system refuses, at once or part way, leaves the old ID3v2 bytes and
// writes no ID3v1 block; the file is named as failed.
TEST_F(CliId3v2Update, AFailedId3v2WriteLeavesTheOldBytesAndNoBlock) {
    const std::string probe = File("probe.mp3");
    std::filesystem::copy_file(File("v24.mp3"), probe);
    // A plain write with every write refused has to fail. If it succeeds, the faults do not take
    // effect and the checks below would say nothing, so the test is skipped.
    if (CliWithFault("refuse", {"write", "--title", "T", probe}).status == 0) {
        GTEST_SKIP() << "the write faults do not reach tagvane-cli in this build (a sanitizer's own pwrite)";
    }
    for (const char* fault : {"refuse", "short:3"}) {
        SCOPED_TRACE(fault);
        // The file is named after the fault's kind, without the ":3" of the second one.
        const std::string path = File(std::string("fault-") + (fault[0] == 'r' ? "refuse" : "short") + ".mp3");
        std::filesystem::copy_file(File("v24.mp3"), path);
        const Bytes before = TestUtil::ReadFile(path);
        auto result = CliWithFault(fault, {"write", "--id3v2", "--title", "A new title", "--artist", "B", path});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(path + ": "), std::string::npos) << result.err;
        // Equality of the whole file covers both promises: a new block would add 128 bytes, and a
        // partly written tag would differ inside the old length.
        EXPECT_TRUE(TestUtil::ReadFile(path) == before) << "old ID3v2 bytes, no ID3v1 block";
    }
}
#endif

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "Id3v2Fixtures.h"

// tagvane-cli killed (SIGKILL) in the middle of a batch: every file holds either its old or
// its new ID3v2 tag, and either its old or its new ID3v1 block, each whole.
TEST(CliId3v2UpdateKilled, EachFileIsInItsOldOrNewState) {
    using namespace Id3v2Fixtures;
    // Many files, so that the kill is likely to land while the batch is still under way.
    constexpr int kFiles = 5000;
    TempDir dir;
    // "A new title" is 2 bytes longer than "Old title"; the 256 bytes of padding take that up, so
    // the tag keeps its size and audio and block stay at the same offsets in both states.
    const Bytes tag = Tag(3, Frame(3, "TIT2", Latin1("Old title")) + Frame(3, "TPE1", Latin1("Old artist")) +
                                 Frame(3, "TALB", Latin1("Album")) + Bytes(256, 0));
    // The files already have an ID3v1 block, so a finished write changes no file size. "TAG" and
    // "Old title" make the 12 bytes copied; the last byte is the genre, where 255 is the usual
    // value for none.
    Bytes block(128, 0);
    std::copy_n("TAGOld title", 12, block.begin());
    block[127] = 255;
    const Bytes before = tag + Audio() + block;
    std::vector<std::string> args = {TAGVANE_CLI, "write", "--id3v2", "--jobs", "4", "--title", "A new title"};
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = dir.File("song-" + std::to_string(i) + ".mp3");
        TestUtil::WriteFile(path, before);
        args.push_back(path);
    }
    // The new state, as a run that is not killed leaves it.
    const std::string reference = dir.File("reference.mp3");
    TestUtil::WriteFile(reference, before);
    ASSERT_EQ(Cli({"write", "--id3v2", "--title", "A new title", reference}).status, 0);
    const Bytes after = TestUtil::ReadFile(reference);
    // Later checks compare old, new and current bytes at the same offsets, which makes sense only
    // when both states are equally long.
    ASSERT_EQ(after.size(), before.size());

    // Built before the fork, so the child has nothing to do but call execv. The pointers lead into
    // the strings of args, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Long enough for some files to be done, not for all.
    ::usleep(40 * 1000);
    ::kill(child, SIGKILL);
    // Waiting makes sure the process is gone before the files are read. The status is not
    // examined, and the checks below hold as well for a run that ended before the signal.
    int status = 0;
    ::waitpid(child, &status, 0);

    const std::size_t tagEnd = tag.size();
    // Compares the bytes from "from" up to but not including "to" at the same place in both. Both
    // must be at least "to" long, which the size check at the start of each round ensures.
    auto same = [](const Bytes& a, const Bytes& b, std::size_t from, std::size_t to) {
        return std::equal(a.begin() + static_cast<std::ptrdiff_t>(from), a.begin() + static_cast<std::ptrdiff_t>(to),
                          b.begin() + static_cast<std::ptrdiff_t>(from));
    };
    int newTags = 0, oldTags = 0;
    for (int i = 0; i < kFiles; ++i) {
        const Bytes now = TestUtil::ReadFile(dir.File("song-" + std::to_string(i) + ".mp3"));
        ASSERT_EQ(now.size(), before.size()) << i;
        const bool oldTag = same(now, before, 0, tagEnd);
        const bool newTag = same(now, after, 0, tagEnd);
        EXPECT_TRUE(oldTag || newTag) << "file " << i << ": an ID3v2 tag that is neither";
        EXPECT_TRUE(same(now, before, tagEnd, now.size() - 128)) << "file " << i << ": the audio changed";
        const std::size_t blockAt = now.size() - 128;
        EXPECT_TRUE(same(now, before, blockAt, now.size()) || same(now, after, blockAt, now.size()))
            << "file " << i << ": an ID3v1 block that is neither";
        // Because the ID3v2 tag is written before the block, a kill between the two may leave a
        // new tag with an old block, which is allowed. An old tag with a new block would mean that
        // the order was reversed.
        EXPECT_FALSE(oldTag && !same(now, before, blockAt, now.size()))
            << "file " << i << ": a new block beside the old ID3v2 tag (the ID3v2 tag is written first)";
        (newTag ? newTags : oldTags) += 1;
    }
    // Only information: it shows how far the batch got before the kill. Nothing is asserted about
    // the number, as it depends on the speed of the machine.
    std::printf("killed after %d of %d files had the new ID3v2 tag\n", newTags, kFiles);
}
#endif
