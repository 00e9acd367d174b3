// Updating the ID3v2 tag in place through the core: the fields a write carries, texts of
// another code page, emptied fields; the files read back by mutagen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Id3v2Fixtures.h"
#include "TestUtil.h"
#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"

using namespace Id3v2Fixtures;
using MP3Tools::TId3v2Tag;
using MP3Tools::TTagData;
using TestUtil::TempDir;

namespace {

// A page whose upper half holds the Russian letters where windows-1251 has them (C0-FF:
// U+0410-U+044F), and nothing else: enough for the texts of these tests.
Text::TCodePage CyrillicLetters() {
    Text::TCodePage page{"test-cyrillic", {}};
    for (std::size_t i = 0; i < page.upper.size(); ++i) {
        page.upper[i] = i >= 0x40 ? static_cast<char32_t>(0x410 + (i - 0x40)) : Text::kReplacement;
    }
    return page;
}

std::string PythonWithMutagen() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        try {
            TestUtil::RunResult result = TestUtil::Run({python, "-c", "import mutagen; print('mutagen')"});
            if (result.status == 0 && result.out.rfind("mutagen", 0) == 0) {
                return python;
            }
        } catch (const std::exception&) {
        }
    }
    return std::string();
}

// What mutagen reads: each frame ID's first frame as [encoding, first text], null for none.
nlohmann::json MutagenFrames(const std::string& python, const std::string& path) {
    const char* script =
        "import json, sys\n"
        "from mutagen.id3 import ID3\n"
        "t = ID3(sys.argv[1], translate=False, load_v1=False)\n"
        "out = {}\n"
        "for k in ('TIT2', 'TPE1', 'TALB', 'TDRC', 'TYER', 'COMM', 'TRCK', 'TCON'):\n"
        "    f = t.getall(k)\n"
        "    out[k] = [int(f[0].encoding), str(f[0].text[0])] if f else None\n"
        "print(json.dumps(out))\n";
    auto result = TestUtil::Run({python, "-c", script, path});
    EXPECT_EQ(result.status, 0) << result.err;
    return nlohmann::json::parse(result.out);
}

// Writes edited over the file's tags, carrying into the ID3v2 tag in the page given.
MP3Tools::TId3v2Carry Write(const std::string& path, const std::function<void(TTagData&)>& edit,
                            const Text::TCodePage& page = Text::kLatin1) {
    MP3Tools::TId3v2Carry carry;
    carry.Update = true;
    carry.Page = &page;
    MP3Tools::UpdateTagBesideId3v2(
        path, false,
        [&](const TTagData& existing, const TId3v2Tag& tag) -> std::optional<TTagData> {
            TTagData own = existing.Present ? existing : MP3Tools::Id3v2AsId3v1(tag, page);
            edit(own);
            return own;
        },
        &carry);
    return carry;
}

Bytes FullTag(int version) {
    return Tag(version, Frame(version, "TIT2", Latin1("Old")) + Frame(version, "TPE1", Latin1("Artist")) +
                            Frame(version, "TALB", Latin1("Album")) + Frame(version, version == 4 ? "TDRC" : "TYER", Latin1("1999")) +
                            Frame(version, "COMM", Comment("", "Words")) + Frame(version, "TRCK", Latin1("3/12")) +
                            Frame(version, "TCON", Latin1("Rock")) + Bytes(300, 0));
}

class Id3v2Update : public ::testing::Test {
protected:
    void SetUp() override {
        python_ = PythonWithMutagen();
        if (python_.empty()) {
            GTEST_SKIP() << "python3 with mutagen is not installed";
        }
    }
    TempDir dir_;
    std::string python_;
};

}  // namespace

// A Cyrillic title typed in a Cyrillic page: UTF-16 with its mark in v2.3, UTF-8 in v2.4.
TEST_F(Id3v2Update, TextsOutsideLatin1AreUnicodeInTheVersionsOwnEncoding) {
    const Text::TCodePage page = CyrillicLetters();
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string path = dir_.File("cyrillic" + std::to_string(version) + ".mp3");
        TestUtil::WriteFile(path, FullTag(version) + Audio());
        auto carry = Write(path, [](TTagData& tag) { tag.Title = "\xcc\xe0\xf0\xe8\xff"; }, page);
        EXPECT_EQ(carry.Refused, MP3Tools::TId3v2Refusal::None);
        EXPECT_EQ(carry.Carried, std::vector<std::string_view>{"Title"});
        const nlohmann::json frames = MutagenFrames(python_, path);
        EXPECT_EQ(frames["TIT2"], nlohmann::json({version == 3 ? 1 : 3, "\u041c\u0430\u0440\u0438\u044f"}));
        EXPECT_EQ(frames["TPE1"], nlohmann::json({0, "Artist"}));
    }
}

// Every field emptied: its frames go, the others stay.
TEST_F(Id3v2Update, EmptiedFieldsRemoveTheirFrames) {
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string path = dir_.File("emptied" + std::to_string(version) + ".mp3");
        TestUtil::WriteFile(path, FullTag(version) + Audio());
        auto carry = Write(path, [](TTagData& tag) {
            tag.Title = "";
            tag.Album = "";
            tag.Year = "";
            tag.Comment = "";
            tag.Track = "-";
            tag.Genre = "-";
        });
        EXPECT_EQ(carry.Refused, MP3Tools::TId3v2Refusal::None);
        const nlohmann::json frames = MutagenFrames(python_, path);
        EXPECT_EQ(frames["TPE1"], nlohmann::json({0, "Artist"}));
        for (const char* id : {"TIT2", "TALB", "TDRC", "TYER", "COMM", "TRCK", "TCON"}) {
            EXPECT_TRUE(frames[id].is_null()) << id << ": " << frames[id];
        }
    }
}

// Only a field that the write changed and that then differs from the tag's own value.
TEST(Id3v2Carried, ChangedAndDifferingFieldsOnly) {
    TId3v2Tag tag;
    tag.State = MP3Tools::TId3v2State::Readable;
    tag.Version = 3;
    tag.Title = {"Long title of more than thirty characters", false};
    tag.Artist = {"Artist", false};
    tag.Year = "1999";
    TTagData old = MP3Tools::Id3v2AsId3v1(tag, Text::kLatin1);
    old.Present = true;

    TTagData written = old;
    EXPECT_TRUE(MP3Tools::CarriedFields(old, written, tag, Text::kLatin1).empty()) << "nothing changed";
    written.Artist = "Other";
    written.Year = "2000";
    EXPECT_EQ(MP3Tools::CarriedFields(old, written, tag, Text::kLatin1), (std::vector<std::string_view>{"Artist", "Year"}));

    // The block differs from the tag, and the write sets the tag's value: nothing to carry.
    TTagData stale = old;
    stale.Artist = "Stale";
    TTagData back = stale;
    back.Artist = "Artist";
    EXPECT_TRUE(MP3Tools::CarriedFields(stale, back, tag, Text::kLatin1).empty());
    // Unchanged but differing from the tag: not carried either.
    TTagData unchanged = stale;
    unchanged.Album = "New";
    EXPECT_EQ(MP3Tools::CarriedFields(stale, unchanged, tag, Text::kLatin1), std::vector<std::string_view>{"Album"});

    // Without a readable tag there is nothing to compare with: every change is named (and
    // then refused by the write).
    TId3v2Tag unreadable;
    unreadable.State = MP3Tools::TId3v2State::Unreadable;
    EXPECT_EQ(MP3Tools::CarriedFields(old, written, unreadable, Text::kLatin1), (std::vector<std::string_view>{"Artist", "Year"}));
    EXPECT_TRUE(MP3Tools::CarriedFields(old, written, TId3v2Tag{}, Text::kLatin1).empty());
}
