// tagvane-cli with ID3v2 tags: tag shows them beside the ID3v1 tag, write --from-id3v2 and
// a file's own values from them, --preserve-times; run as the real program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "CliRun.h"
#include "Id3v2Fixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"
#include "platform/File.h"

using namespace Id3v2Fixtures;
using CliRun::Cli;
using TestUtil::TempDir;

namespace {

// A v2.3 tag with a UTF-16 title that ISO-8859-1 cannot hold whole, and every other field.
Bytes FullTag() {
    // The title has 45 characters, more than the 30 bytes an ID3v1 title holds, and its en dash is
    // not in ISO-8859-1, so a copy into the block must both cut and replace. "7/9" and "(17)" are
    // there to be turned into track 7 and genre Rock. The 64 zero bytes after the last frame are
    // padding.
    return Tag(3, Frame(3, "TIT2", Utf16(u"Na\u00efve \u2013 a title longer than thirty characters")) +
                      Frame(3, "TPE1", Latin1("Blue Lake")) + Frame(3, "TALB", Latin1("Shore")) +
                      Frame(3, "TYER", Latin1("2004")) + Frame(3, "TRCK", Latin1("7/9")) +
                      Frame(3, "TCON", Latin1("(17)")) + Frame(3, "COMM", Comment("", "Live")) + Bytes(64, 0));
}

// Reads the ID3v1 fields back through MP3Tools and not from the program's printed output, so the
// write tests do not depend on how the tag command shows them.
MP3Tools::TTagData ReadBlock(const std::string& path) {
    MP3Tools::TTagData tag;
    MP3Tools::ReadTag(tag, path);
    return tag;
}

// Writes an ID3v1 block to path through the core.
void WriteBlock(const std::string& path, const std::string& title, const std::string& year) {
    // Only title and year vary between callers. The other fields hold what FullTag() gives after
    // conversion, so a comparison of the block with the ID3v2 tag can differ in Title and Year
    // alone; a caller that wants no difference must pass the title as cut and "2004".
    MP3Tools::TTagData tag;
    tag.Title = title;
    tag.Artist = "Blue Lake";
    tag.Album = "Shore";
    tag.Year = year;
    tag.Comment = "Live";
    tag.Genre = "Rock";
    tag.Track = "7";
    MP3Tools::WriteTag(tag, path, false);
}

}  // namespace

// Three files in one call cover a block with an ID3v2 tag, an ID3v2 tag alone, and an ID3v2 tag
// that cannot be read. None of them is an error for the tag command, so the status stays 0.
TEST(CliId3v2, TagShowsTheId3v2TagBesideTheBlock) {
    TempDir dir;
    const std::string both = dir.File("both.mp3");
    const std::string only = dir.File("only.mp3");
    const std::string unreadable = dir.File("unreadable.mp3");
    TestUtil::WriteFile(both, FullTag() + Audio());
    WriteBlock(both, "Naive", "2003");
    TestUtil::WriteFile(only, FullTag() + Audio());
    // 0x40 goes into the header's flags; in ID3v2.2 that bit marks a compressed tag, so the valid
    // TT2 frame inside must not be shown.
    TestUtil::WriteFile(unreadable, Tag(2, Frame(2, "TT2", Latin1("x")), 0x40) + Audio());

    auto result = Cli({"tag", both, only, unreadable});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string id3v2 = "  ID3v2.3:\n"
                              "    Title:   Naïve – a title longer than thirty characters\n"
                              "    Artist:  Blue Lake\n"
                              "    Album:   Shore\n"
                              "    Year:    2004\n"
                              "    Comment: Live\n"
                              "    Genre:   Rock\n"
                              "    Track:   7\n";
    // The whole output is compared, so blank lines and indentation count too: one empty line
    // between files and none after the last. "Differs" follows the ID3v2 fields and names Title
    // ("Naive" against the long title) and Year (2003 against 2004). The file without a block has
    // no such line.
    EXPECT_EQ(result.out, both + "\n"
                                 "  Title:   Naive\n"
                                 "  Artist:  Blue Lake\n"
                                 "  Album:   Shore\n"
                                 "  Year:    2003\n"
                                 "  Comment: Live\n"
                                 "  Genre:   Rock\n"
                                 "  Track:   7\n" +
                              id3v2 + "    Differs: Title, Year\n\n" + only + "\n  no tag\n" + id3v2 + "\n" + unreadable +
                              "\n  no tag\n  ID3v2.2: unreadable\n");
}

TEST(CliId3v2, TagJsonGivesEachFileItsId3v2Object) {
    TempDir dir;
    const std::string both = dir.File("both.mp3");
    const std::string plain = dir.File("plain.mp3");
    const std::string unreadable = dir.File("unreadable.mp3");
    TestUtil::WriteFile(both, FullTag() + Audio());
    // "Naïve – " takes 8 characters and "a title longer than th" 22, which makes the 30 bytes of
    // the field, with "?" for the en dash. Such a cut and converted title must not count as a
    // difference, hence the empty "Differs" expected below.
    WriteBlock(both, "Na\xefve ? a title longer than th", "2004");  // the ID3v2 title as stored
    TestUtil::WriteFile(plain, Audio());
    // In ID3v2.3 the flag 0x40 announces an extended header. Its size field says 4096 while the
    // tag's body has only 4 + 8 = 12 bytes, so the tag cannot be read.
    TestUtil::WriteFile(unreadable, Tag(3, BigEndian(4096, 4) + Bytes(8, 0), 0x40) + Audio());

    // ISO-8859-1 named: the default on Windows is the system's page, where "–" is a byte.
    auto result = Cli({"tag", "--json", "--code-page", "ISO-8859-1", both, plain, unreadable});
    EXPECT_EQ(result.status, 0) << result.err;
    nlohmann::json shown = nlohmann::json::parse(result.out);
    ASSERT_EQ(shown.size(), 3u);
    // nlohmann::json sorts the keys of an object, so these two dumps agree whatever order the
    // program printed. The search in the raw text further down is what checks the order.
    EXPECT_EQ(shown[0]["ID3v2"].dump(),
              nlohmann::json::parse(R"({"Version": "2.3", "Title": "Naïve – a title longer than thirty characters",
                                        "Artist": "Blue Lake", "Album": "Shore", "Year": "2004", "Comment": "Live",
                                        "Track": "7", "Genre": "Rock", "Differs": []})")
                  .dump());
    EXPECT_TRUE(shown[1]["ID3v2"].is_null());
    EXPECT_EQ(shown[2]["ID3v2"], nlohmann::json::parse(R"({"Error": "unreadable"})"));
    // The layout: the object after "Present", in the key order given above.
    EXPECT_NE(result.out.find("    \"Present\": true,\n    \"ID3v2\": {\n      \"Version\": \"2.3\",\n"),
              std::string::npos)
        << result.out;

    // Without an ID3v1 block there is nothing to differ from: no "Differs".
    TestUtil::WriteFile(both, FullTag() + Audio());
    result = Cli({"tag", "--json", both});
    shown = nlohmann::json::parse(result.out);
    EXPECT_FALSE(shown[0]["ID3v2"].contains("Differs"));
    // "Present" speaks of the ID3v1 block alone: it is false here although the ID3v2 object is
    // filled.
    EXPECT_EQ(shown[0]["Present"], false);
}

// The files without a usable ID3v2 tag come second and last, with a good one between them, so the
// test also shows that a refused file does not stop the batch.
TEST(CliId3v2, WriteFromId3v2TakesEveryFieldNotGiven) {
    TempDir dir;
    const std::string only = dir.File("only.mp3");
    const std::string both = dir.File("both.mp3");
    const std::string none = dir.File("none.mp3");
    const std::string unreadable = dir.File("unreadable.mp3");
    TestUtil::WriteFile(only, FullTag() + Audio());
    TestUtil::WriteFile(both, FullTag() + Audio());
    WriteBlock(both, "Old", "1990");
    TestUtil::WriteFile(none, Audio());
    TestUtil::WriteFile(unreadable, Tag(2, Frame(2, "TT2", Latin1("x")), 0x40) + Audio());
    const Bytes noneBefore = TestUtil::ReadFile(none);
    const Bytes unreadableBefore = TestUtil::ReadFile(unreadable);

    auto result = Cli({"write", "--from-id3v2", "--code-page", "ISO-8859-1", "--artist", "Given", only, none, both,
                       unreadable});
    // Two of the four files were left unchanged, which is enough for status 1 even though the
    // other two were written.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(none + ": no ID3v2 tag, left unchanged"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(unreadable + ": ID3v2 tag unreadable, left unchanged"), std::string::npos) << result.err;
    EXPECT_EQ(TestUtil::ReadFile(none), noneBefore);
    EXPECT_EQ(TestUtil::ReadFile(unreadable), unreadableBefore);
    for (const std::string& path : {only, both}) {
        SCOPED_TRACE(path);
        MP3Tools::TTagData tag = ReadBlock(path);
        EXPECT_EQ(tag.Title.str(), "Na\xefve ? a title longer than th");
        EXPECT_EQ(tag.Artist.str(), "Given");
        EXPECT_EQ(tag.Album.str(), "Shore");
        // In both.mp3 this replaces the block's own 1990: with --from-id3v2 the ID3v2 value wins
        // over an existing block, and only a field given as an option, such as the artist above,
        // wins over the ID3v2 value.
        EXPECT_EQ(tag.Year.str(), "2004");
        EXPECT_EQ(tag.Comment.str(), "Live");
        EXPECT_EQ(tag.Genre.str(), "Rock");
        EXPECT_EQ(tag.Track.str(), "7");
        // The ID3v2 tag and the audio keep their bytes.
        const Bytes bytes = TestUtil::ReadFile(path);
        const Bytes start = FullTag() + Audio();
        EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
        // One block of 128 bytes in either case: appended to only.mp3, and written over the old
        // one in both.mp3, which would otherwise have grown by 256.
        EXPECT_EQ(bytes.size(), start.size() + 128);
    }
}

// A file without an ID3v1 block keeps its ID3v2 values in the fields no option gives; a
// file with one keeps its own block's.
TEST(CliId3v2, WriteKeepsTheId3v2ValuesOfAFileWithoutBlock) {
    TempDir dir;
    const std::string only = dir.File("only.mp3");
    const std::string both = dir.File("both.mp3");
    TestUtil::WriteFile(only, FullTag() + Audio());
    TestUtil::WriteFile(both, FullTag() + Audio());
    WriteBlock(both, "Old", "1990");

    // The same command fills the fields it does not give from different places: only.mp3 gets 2004
    // from its TYER frame, while both.mp3 keeps 1990 from its block although its ID3v2 tag says
    // 2004 as well.
    auto result = Cli({"write", "--title", "New", only, both});
    EXPECT_EQ(result.status, 0) << result.err;
    MP3Tools::TTagData tag = ReadBlock(only);
    EXPECT_EQ(tag.Title.str(), "New");
    EXPECT_EQ(tag.Artist.str(), "Blue Lake");
    EXPECT_EQ(tag.Year.str(), "2004");
    EXPECT_EQ(tag.Track.str(), "7");
    EXPECT_EQ(tag.Genre.str(), "Rock");
    tag = ReadBlock(both);
    EXPECT_EQ(tag.Title.str(), "New");
    EXPECT_EQ(tag.Year.str(), "1990");
}

TEST(CliId3v2, PreserveTimesPutsBothTimesBack) {
    TempDir dir;
    const std::string path = dir.File("song.mp3");
    // Twenty years ago: a time no write of now can give.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
    // The last case is the control: without the option the modification time must change, which
    // proves that the comparison below can tell the two apart.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool keep;
    } cases[] = {
        {"write", {"write", "--title", "T", "--preserve-times"}, true},
        {"remove", {"remove", "--preserve-times"}, true},
        {"write without the option", {"write", "--title", "T"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestUtil::WriteFile(path, FullTag() + Audio());
        // Gives the remove case a block to take away; without one the file's bytes would stay
        // equal and the check that the write happened would fail.
        WriteBlock(path, "Old", "1990");
        // Read before the times are set, since reading a file may move its access time.
        const Bytes bytesBefore = TestUtil::ReadFile(path);
        // Both times twenty years back; the access time as the modification time.
        std::filesystem::last_write_time(TestUtil::PathOf(path), old);
        auto times = Platform::ReadFileTimes(path);
        ASSERT_TRUE(times);
        times->access = times->modification;
        ASSERT_TRUE(Platform::WriteFileTimes(path, *times));
        // Read back and not taken from the values just set, because a file system may store times
        // more coarsely than they were given. The comparison after the run is then between two
        // stored values.
        const auto before = Platform::ReadFileTimes(path);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->access, before->modification);
        const auto modified = std::filesystem::last_write_time(TestUtil::PathOf(path));  // as the system keeps it
        std::vector<std::string> args = c.args;
        args.push_back(path);
        auto result = Cli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        const auto after = Platform::ReadFileTimes(path);  // before the read below sets the access time
        ASSERT_TRUE(after);
        EXPECT_NE(TestUtil::ReadFile(path), bytesBefore);  // the write happened
        // Checks both directions: equal when the option is given, different when it is not. The
        // access time is held to account only with the option.
        EXPECT_EQ(std::filesystem::last_write_time(TestUtil::PathOf(path)) == modified, c.keep);
        if (c.keep) {
            EXPECT_EQ(after->modification, before->modification);
            EXPECT_EQ(after->access, before->access);
        }
    }
}

// The searched phrases contain no line break, so wrapping the help text anew inside one of them
// makes this test fail.
TEST(CliId3v2, HelpNamesTheNewOptions) {
    auto write = Cli({"write", "--help"});
    EXPECT_NE(write.out.find("--from-id3v2 takes every field not given from the file's ID3v2 tag"), std::string::npos);
    EXPECT_NE(write.out.find("--preserve-times puts the"), std::string::npos);
    auto remove = Cli({"remove", "--help"});
    EXPECT_NE(remove.out.find("--preserve-times puts the file's access and"), std::string::npos);
    auto tag = Cli({"tag", "--help"});
    EXPECT_NE(tag.out.find("ID3v2 tag"), std::string::npos);
    // x.mp3 is never created and need not be: the status is 2 for a usage error, not the 1 that a
    // missing file gives.
    auto wrong = Cli({"tag", "--from-id3v2", "x.mp3"});
    EXPECT_EQ(wrong.status, 2);
}
