// tagvane-cli tag, write, remove and genres, run as the real program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestUtil.h"
#include "analysis/MP3Tools.h"

using TestUtil::Bytes;
using TestUtil::Run;
using TestUtil::TempDir;

namespace {

// Puts the program's path in front, so a caller's list begins with the subcommand. The list is
// taken by value, so the insert leaves the caller's own list alone; an empty list runs the program
// with no arguments at all.
TestUtil::RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), TAGVANE_CLI);
    return Run(args);
}

// 600 equal bytes, which cannot spell "TAG" anywhere, so a file made of them alone has no tag.
// With a tag behind it the file is 600 + 128 = 728 bytes, the size the tests below count on.
Bytes Audio() { return Bytes(600, 0x55); }

// A text as a JSON string: quoted, a Windows path's backslashes doubled.
std::string Json(const std::string& text) { return nlohmann::json(text).dump(); }

// Reads through the library and not through the program's own tag command, so the checks after a
// write do not depend on how that command prints. The texts come back as the bytes stored in the
// file, which is why the expected values below are ISO-8859-1.
MP3Tools::TTagData Read(const std::string& path) {
    MP3Tools::TTagData tag;
    MP3Tools::ReadTag(tag, path);
    return tag;
}

}  // namespace

TEST(CliTag, PlainAndJsonOutput) {
    TempDir dir;
    std::string tagged = dir.File("tagged.mp3");
    std::string plain = dir.File("plain.mp3");
    TestUtil::WriteFile(tagged, Audio());
    TestUtil::WriteFile(plain, Audio());
    MP3Tools::TTagData tag;
    // The literal is cut before the last letter because a hex escape takes every hex digit that
    // follows: "\xdfe" would be read as one escape.
    tag.Title = "Gr\xfc\xdf" "e";  // ISO-8859-1 bytes in the file
    tag.Artist = "Blue Lake";
    tag.Year = "1999";
    tag.Genre = "Rock";
    tag.Track = "42";
    MP3Tools::WriteTag(tag, tagged, false);

    // A file without a tag is an ordinary answer and not a failure, so the status stays 0 with
    // plain in the list.
    auto result = Cli({"tag", tagged, plain});
    EXPECT_EQ(result.status, 0) << result.err;
    // The whole output is compared. The stored ISO-8859-1 title comes out as UTF-8, an empty field
    // keeps its label and the space after it, and the blank line stands between files but not
    // after the last one.
    EXPECT_EQ(result.out, tagged + "\n"
                                   "  Title:   Grüße\n"
                                   "  Artist:  Blue Lake\n"
                                   "  Album:   \n"
                                   "  Year:    1999\n"
                                   "  Comment: \n"
                                   "  Genre:   Rock\n"
                                   "  Track:   42\n"
                                   "\n" +
                              plain + "\n  no tag\n");

    // The missing file stands in the middle on purpose: its error must take its own place in the
    // array, and plain after it must still be read. One failed file is enough for status 1.
    result = Cli({"tag", "--json", tagged, dir.File("missing.mp3"), plain});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("missing.mp3"), std::string::npos);
    // Fixes the order of the keys and the layout as well as the values. Year and track are
    // strings, and an untagged file has the same keys as a tagged one, with empty texts and
    // Present false.
    EXPECT_EQ(result.out,
              "[\n"
              "  {\n"
              "    \"path\": " + Json(tagged) + ",\n"
              "    \"Id\": \"TAG\",\n"
              "    \"Title\": \"Grüße\",\n"
              "    \"Artist\": \"Blue Lake\",\n"
              "    \"Album\": \"\",\n"
              "    \"Year\": \"1999\",\n"
              "    \"Comment\": \"\",\n"
              "    \"Genre\": \"Rock\",\n"
              "    \"Track\": \"42\",\n"
              "    \"Present\": true,\n"
              "    \"ID3v2\": null\n"
              "  },\n"
              "  {\n"
              "    \"path\": " + Json(dir.File("missing.mp3")) + ",\n"
              "    \"error\": \"No such file\"\n"
              "  },\n"
              "  {\n"
              "    \"path\": " + Json(plain) + ",\n"
              "    \"Id\": \"\",\n"
              "    \"Title\": \"\",\n"
              "    \"Artist\": \"\",\n"
              "    \"Album\": \"\",\n"
              "    \"Year\": \"\",\n"
              "    \"Comment\": \"\",\n"
              "    \"Genre\": \"\",\n"
              "    \"Track\": \"\",\n"
              "    \"Present\": false,\n"
              "    \"ID3v2\": null\n"
              "  }\n"
              "]\n");
}

// One command goes over two files that start differently: a has a tag with fields of its own, b
// has none, so keeping old fields and making a new tag are both covered.
TEST(CliWrite, GivenFieldsReplaceOthersKeep) {
    TempDir dir;
    std::string a = dir.File("a.mp3");
    std::string b = dir.File("b.mp3");
    TestUtil::WriteFile(a, Audio());
    TestUtil::WriteFile(b, Audio());
    MP3Tools::TTagData tag;
    tag.Title = "own title";
    tag.Album = "own album";
    tag.Track = "5";
    MP3Tools::WriteTag(tag, a, false);

    // "--title=" gives an empty value, which counts as not given: a keeps its title below. The
    // genre is typed in lower case to show that its case does not matter.
    auto result = Cli({"write", "--artist", "Zoë ✓", "--title=", "--genre", "death metal", "--track", "200", a, b});
    EXPECT_EQ(result.status, 0) << result.err;
    MP3Tools::TTagData readA = Read(a);
    EXPECT_EQ(std::string(readA.Title), "own title");
    EXPECT_EQ(std::string(readA.Album), "own album");
    // ë is U+00EB and fits ISO-8859-1 as the single byte EB; the check mark has no place there and
    // becomes one "?".
    EXPECT_EQ(std::string(readA.Artist), "Zo\xeb ?");
    // Reads back in the spelling of the genre table, not as it was typed.
    EXPECT_EQ(std::string(readA.Genre), "Death Metal");
    EXPECT_EQ(std::string(readA.Track), "200");
    MP3Tools::TTagData readB = Read(b);
    // b had no tag, so the write makes one behind the audio; its title is empty because there was
    // no old one to keep.
    EXPECT_TRUE(readB.Present);
    EXPECT_EQ(std::string(readB.Title), "");
    EXPECT_EQ(TestUtil::ReadFile(b).size(), 600u + 128u);

    // "-" takes the track out, which an empty value could not do, as that keeps the old one. The
    // 200 written above is what must go.
    result = Cli({"write", "--track", "-", a});
    EXPECT_EQ(result.status, 0);
    // No track and a short comment: an empty track slot reads back.
    EXPECT_EQ(std::string(Read(a).Track), "");
    // The tag begins at byte 600, so this is the track's byte in the file itself. Looking at it
    // directly shows that the number is gone from the file and not merely left out on reading.
    EXPECT_EQ(TestUtil::ReadFile(a)[600 + MP3Tools::kTrackOffset], 0);
}

// Status 2 stands for a command that cannot be understood, apart from status 1 for files that
// failed.
TEST(CliWrite, UsageErrorsWriteNothing) {
    TempDir dir;
    std::string a = dir.File("a.mp3");
    TestUtil::WriteFile(a, Audio());
    // 0 and 256 lie just outside the track numbers a tag's single byte can hold beside the empty
    // 0, that is 1 to 255. In the two short title calls the value is missing in the first, and in
    // the second "x" is taken as the value, so no file is left.
    const std::vector<std::vector<std::string>> calls = {
        {"write", "--track", "0", a},         {"write", "--track", "256", a}, {"write", "--track", "x", a},
        {"write", "--track", "1.5", a},       {"write", "--genre", "Polka Dots", a},
        {"write", "--bogus", "1", a},         {"write", "--title"},           {"write", "--title", "x"},
        {"tag"},                              {"frobnicate", a},              {"genres", "extra"},
    };
    for (const auto& call : calls) {
        auto result = Cli(call);
        EXPECT_EQ(result.status, 2) << call[1];
        EXPECT_NE(result.err.find("tagvane-cli: "), std::string::npos);
    }
    // One look after the loop is enough, since the calls share the file and a tag written by one
    // of them would still make it differ.
    EXPECT_EQ(TestUtil::ReadFile(a), Audio());
}

TEST(CliWrite, ReadOnlyAndMissingFilesFailOthersAreDone) {
    TempDir dir;
    std::string readOnly = dir.File("ro.mp3");
    std::string fine = dir.File("fine.mp3");
    TestUtil::WriteFile(readOnly, Audio());
    TestUtil::WriteFile(fine, Audio());
    TestUtil::MakeReadOnly(readOnly);

    // The two files that fail come before the good one, so the title found in fine shows that the
    // run goes on after a failure.
    auto result = Cli({"write", "--title", "T", readOnly, dir.File("missing.mp3"), fine});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(readOnly + ": read-only"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("missing.mp3: No such file"), std::string::npos) << result.err;
    // A refused file must keep its bytes exactly, with no part of a tag behind the audio.
    EXPECT_EQ(TestUtil::ReadFile(readOnly), Audio());
    EXPECT_EQ(std::string(Read(fine).Title), "T");

    // The same file, still read-only from above: the option alone makes the difference between
    // failing and succeeding.
    result = Cli({"write", "--clear-read-only", "--title", "T", readOnly});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(std::string(Read(readOnly).Title), "T");
}

TEST(CliRemove, CutsTagsAndReportsFailures) {
    TempDir dir;
    std::string tagged = dir.File("tagged.mp3");
    std::string untagged = dir.File("untagged.mp3");
    TestUtil::WriteFile(tagged, Audio());
    TestUtil::WriteFile(untagged, Audio());
    // A tag with nothing filled in still takes its 128 bytes, so there is something to cut. It has
    // to be written before the file is made read-only.
    MP3Tools::WriteTag(MP3Tools::TTagData{}, tagged, false);
    TestUtil::MakeReadOnly(tagged);

    auto result = Cli({"remove", tagged, untagged});
    EXPECT_EQ(result.status, 1);
    // 600 + 128: the tag is still there after the refusal.
    EXPECT_EQ(TestUtil::ReadFile(tagged).size(), 728u);

    // The missing file keeps the status at 1 although the read-only one can now be changed; the
    // checks below show that the others were handled all the same.
    result = Cli({"remove", "--clear-read-only", tagged, untagged, dir.File("missing.mp3")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(TestUtil::ReadFile(tagged), Audio());
    // Without a tag nothing may be cut: taking off the last 128 bytes unasked would cost audio.
    EXPECT_EQ(TestUtil::ReadFile(untagged), Audio());
}

TEST(CliGenres, ListsTheTable) {
    auto result = Cli({"genres"});
    EXPECT_EQ(result.status, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with these rows.
    EXPECT_EQ(result.out.rfind("0\tBlues\n1\tClassic Rock\n", 0), 0u);
    // The newline in front ties the number to the start of a row, so a longer number ending in 147
    // would not match.
    EXPECT_NE(result.out.find("\n147\tSynthpop\n"), std::string::npos);
    // Rows 0 to 147 make 148 newlines, which leaves no room for a heading or a blank line.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 148);
}

TEST(CliHelp, PrintsUsage) {
    auto result = Cli({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("tagvane-cli write"), std::string::npos);
    // Help that was asked for is a success on standard output; a call with no arguments is a usage
    // error.
    EXPECT_EQ(Cli({}).status, 2);
}

TEST(CliTag, FileNamesOutsideTheCodePageWork) {
    // On Windows these reach the program whole only through the UTF-16 command line.
    TempDir dir;
    // é exists in ISO-8859-1, while the check mark, the Cyrillic and the Japanese letters do not,
    // so a name squeezed through that page would no longer find its file.
    const std::string names[] = {dir.File("Café ✓.mp3"), dir.File("Шум 音楽.mp3")};
    for (const std::string& name : names) {
        TestUtil::WriteFile(name, Audio());
    }
    auto result = Cli({"write", "--title", "T", names[0], names[1]});
    EXPECT_EQ(result.status, 0) << result.err;
    result = Cli({"tag", names[0], names[1]});
    EXPECT_EQ(result.status, 0);
    // The rows of a tag that holds only a title: a genre that is not set prints as "-", the other
    // unset fields as nothing.
    const std::string rows = "  Title:   T\n  Artist:  \n  Album:   \n  Year:    \n  Comment: \n  Genre:   -\n  Track:   \n";
    EXPECT_EQ(result.out, names[0] + "\n" + rows + "\n" + names[1] + "\n" + rows);
    // The name has to survive on the error path too, where the program can only repeat what it was
    // given.
    result = Cli({"tag", "--json", names[1] + ".missing"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("\"path\": " + Json(names[1] + ".missing")), std::string::npos) << result.out;
}

#ifndef _WIN32
// Linux rule: names and arguments are bytes, not necessarily UTF-8.
TEST(CliTag, FileNamesAreShownAsTheyAre) {
    TempDir dir;
    std::string utf8 = dir.File("Café ✓.mp3");
    // In UTF-8 the byte E9 opens a sequence of three, and the "." behind it cannot continue one.
    std::string latin1 = dir.File("caf\xe9.mp3");  // not UTF-8
    TestUtil::WriteFile(utf8, Audio());
    TestUtil::WriteFile(latin1, Audio());

    auto result = Cli({"tag", utf8, latin1});
    EXPECT_EQ(result.status, 0);
    // Plain output gives each name back byte for byte, so the lone E9 is neither converted nor
    // replaced.
    EXPECT_EQ(result.out, utf8 + "\n  no tag\n\n" + latin1 + "\n  no tag\n");

    // JSON needs UTF-8: a name that is not is read as ISO-8859-1.
    result = Cli({"tag", "--json", utf8 + ".missing", latin1 + ".missing"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("\"path\": \"" + utf8 + ".missing\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"path\": \"" + dir.File("café.mp3") + ".missing\""), std::string::npos) << result.out;
}

TEST(CliWrite, TextsThatAreNotUtf8BecomeQuestionMarks) {
    TempDir dir;
    std::string a = dir.File("a.mp3");
    TestUtil::WriteFile(a, Audio());
    // FF never occurs in UTF-8, and C3 opens a pair that the end of the text cuts off, so each
    // becomes one "?". In the artist C3 A9 is é and E2 82 AC is the euro sign: a valid character
    // that does not fit costs one "?" for all its bytes, not three.
    auto result = Cli({"write", "--title", "a\xff" "b\xc3", "--artist", "\xc3\xa9\xe2\x82\xac", a});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(std::string(Read(a).Title), "a?b?");
    EXPECT_EQ(std::string(Read(a).Artist), "\xe9?");  // é is ISO-8859-1, the euro sign is not
}

// Strict UTF-8, as the window reads what is typed: each byte of an overlong form, a surrogate
// or a value above U+10FFFF is one "?" (expected bytes from Python's
// decode("utf-8", "surrogateescape").encode("latin-1", "replace")).
TEST(CliWrite, EachByteThatIsNotStrictUtf8IsOneQuestionMark) {
    const struct {
        const char* name;
        std::string title;
        std::string stored;
    } cases[] = {
        {"overlong slash", "a\xC0\xAF" "b", "a??b"},
        {"overlong dots and slash", "\xc1\x81\xc0\xae\xc0\xae/x", "??????" "/x"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"cut short", "x\xE2\x82", "x??"},
    };
    TempDir dir;
    std::string a = dir.File("a.mp3");
    TestUtil::WriteFile(a, Audio());
    // The cases share one file: each title is not empty and so replaces the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = Cli({"write", "--title", c.title, a});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(std::string(Read(a).Title), c.stored);
    }
}
#endif

TEST(CliTag, ControlCharactersInValuesAreMarked) {
    // A tag written by another program may hold any byte: a newline in the title must not
    // print a row of its own, a tab or DEL not move the text.
    TempDir dir;
    std::string path = dir.File("forged.mp3");
    TestUtil::WriteFile(path, Audio());
    MP3Tools::TTagData tag;
    tag.Title = "x\nArtist:  Fake";
    // Cut before the c, which is a hex digit and would join the escape; the comment below is cut
    // before its e for the same reason.
    tag.Album = "a\tb\x7f" "c";
    tag.Comment = "\x85" "end";  // C1 NEL in ISO-8859-1
    MP3Tools::WriteTag(tag, path, false);

    // In ISO-8859-1, where byte 85 is a control character (the default page under Wine is
    // windows-1252, where it is "...").
    auto result = Cli({"tag", "--code-page", "ISO-8859-1", path});
    EXPECT_EQ(result.status, 0) << result.err;
    // U+FFFD, the replacement character, in UTF-8.
    const std::string mark = "\xEF\xBF\xBD";
    // One mark for each control character and still seven rows, so the forged "Artist:" stays
    // inside the title's row and the real artist row is empty.
    EXPECT_EQ(result.out, path + "\n"
                                 "  Title:   x" + mark + "Artist:  Fake\n"
                                 "  Artist:  \n"
                                 "  Album:   a" + mark + "b" + mark + "c\n"
                                 "  Year:    \n"
                                 "  Comment: " + mark + "end\n"
                                 "  Genre:   -\n"
                                 "  Track:   \n");
    // JSON keeps the text itself: its escapes cannot forge anything.
    result = Cli({"tag", "--json", path});
    // Parsing undoes the escapes, so equality here means that the newline was kept. The output is
    // an array even for a single file.
    EXPECT_EQ(nlohmann::json::parse(result.out)[0]["Title"], "x\nArtist:  Fake");
}
