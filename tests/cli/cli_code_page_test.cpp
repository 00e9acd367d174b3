// tagvane-cli tag and write in a tag code page: --code-page NAME, the stored setting, the
// system's default, and an unknown name; run as the real program. Expected bytes are iconv's
// (iconv -f UTF-8 -t CP1251).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliRun.h"
#include "Id3v2Fixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

using CliRun::Cli;
using TestUtil::TempDir;

namespace {

const std::string kPrivet = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in windows-1251
const std::string kMark = "\xEF\xBF\xBD";

// A file whose ID3v1 title is "Привет" in windows-1251 and whose artist holds 98, a byte
// windows-1251 leaves undefined.
std::string Cyrillic(const TempDir& dir) {
    const std::string path = dir.File("cyrillic.mp3");
    TestUtil::WriteFile(path, TestUtil::Bytes(600, 0x55));
    MP3Tools::TTagData tag;
    tag.Title = kPrivet;
    tag.Artist = "a\x98z";
    tag.Genre = "Rock";
    MP3Tools::WriteTag(tag, path, false);
    return path;
}

MP3Tools::TTagData Read(const std::string& path) {
    MP3Tools::TTagData tag;
    MP3Tools::ReadTag(tag, path);
    return tag;
}


}  // namespace

TEST(CliCodePage, TagReadsThePageGivenInAnyLetterCase) {
    TempDir dir;
    const std::string path = Cyrillic(dir);
    for (const char* name : {"windows-1251", "WINDOWS-1251"}) {
        auto result = Cli({"tag", "--code-page", name, path});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("  Title:   Привет\n"), std::string::npos) << result.out;
        result = Cli({"tag", "--json", "--code-page", name, path});
        ASSERT_EQ(result.status, 0) << result.err;
        const auto json = nlohmann::json::parse(result.out);
        EXPECT_EQ(json[0]["Title"], "Привет");
        EXPECT_EQ(json[0]["Artist"], "a" + kMark + "z");  // the undefined byte as U+FFFD
    }
    const auto json = nlohmann::json::parse(Cli({"tag", "--json", "--code-page", "ISO-8859-1", path}).out);
    EXPECT_EQ(json[0]["Title"], "\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2");  // Ïðèâåò
}

TEST(CliCodePage, WriteStoresThePageAndKeepsTheFieldsNotGiven) {
    TempDir dir;
    const std::string path = Cyrillic(dir);
    auto result = Cli({"write", "--code-page", "windows-1251", "--album", "Мари\xD0\xB8\xCC\x86 中", path});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto tag = Read(path);
    EXPECT_EQ(tag.Album.str(), "\xCC\xE0\xF0\xE8\xE9 ?");  // и + breve is й; 中 is outside
    EXPECT_EQ(tag.Title.str(), kPrivet);
    EXPECT_EQ(tag.Artist.str(), "a\x98z");  // not given: its bytes, the undefined one too
}

TEST(CliCodePage, AnUnknownNameIsAUsageErrorThatWritesNothing) {
    TempDir dir;
    const std::string path = Cyrillic(dir);
    const auto before = TestUtil::ReadFile(path);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"write", "--code-page", "cp1251", "--title", "x", path},
          std::vector<std::string>{"tag", "--code-page", "UTF-8", path},
          std::vector<std::string>{"write", "--code-page", "", "--title", "x", path}}) {
        const auto result = Cli(args);
        EXPECT_EQ(result.status, 2) << args[2];
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("unknown code page '" + args[2] + "'"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("windows-1251"), std::string::npos);
    }
    EXPECT_EQ(TestUtil::ReadFile(path), before);
    // remove takes no page.
    EXPECT_EQ(Cli({"remove", "--code-page", "windows-1251", path}).status, 2);
}

// The ID3v2 tag's texts: encoding 0 shown in the page, UTF-16 stored in it by --from-id3v2.
TEST(CliCodePage, Id3v2TextsUseThePage) {
    using namespace Id3v2Fixtures;
    TempDir dir;
    const std::string path = dir.File("v2.mp3");
    TestUtil::WriteFile(path, Tag(3, Frame(3, "TIT2", Utf16(u"\u041f\u0440\u0438\u0432\u0435\u0442")) +
                                         Frame(3, "TPE1", Latin1("\xCC\xE0\xF0\xE8\xFF")) + Bytes(32, 0)) +
                                  Audio());
    auto result = Cli({"tag", "--json", "--code-page", "windows-1251", path});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json[0]["ID3v2"]["Title"], "Привет");
    EXPECT_EQ(json[0]["ID3v2"]["Artist"], "Мария");

    result = Cli({"write", "--from-id3v2", "--code-page", "windows-1251", path});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Read(path).Title.str(), kPrivet);
    EXPECT_EQ(Read(path).Artist.str(), "\xCC\xE0\xF0\xE8\xFF");
}
