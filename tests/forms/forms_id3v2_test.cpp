// The option "also update ID3v2 tags": off, the window leaves ID3v2 tags alone; on, a save
// and a batch save carry exactly the fields they change, and a refusal shows its reason.
#include <gtest/gtest.h>

#include "FormsRig.h"
#include "Id3v2Fixtures.h"
#include "services/RegTools.h"
#include "ui/forms/Settings.h"

using namespace FormsTest;
namespace F = Id3v2Fixtures;
using Id3v2Fixtures::operator+;

namespace {

const TTag kBlock{"Block title", "Block artist", "Block album", "1999", "Comment", 3, 17};

// A v2.3 tag of three frames and padding, the frames given as (ID, Latin-1 text).
F::Bytes Frames3(const std::vector<std::pair<std::string, std::string>>& frames, std::size_t tagSize) {
    F::Bytes body;
    for (const auto& [id, text] : frames) {
        body = body + F::Frame(3, id, F::Latin1(text));
    }
    return F::Tag(3, body + F::Bytes(tagSize - body.size(), 0));
}

const std::vector<std::pair<std::string, std::string>> kOld = {
    {"TIT2", "Old title"}, {"TPE1", "Old artist"}, {"TALB", "Old album"}};
constexpr std::size_t kTagSize = 200;

// A file with that tag, the audio, and an ID3v1 block when given.
std::string WithId3v2(const std::string& path, const F::Bytes& tag, const TTag* block) {
    F::Bytes bytes = tag + F::Audio();
    if (block != nullptr) {
        bytes = bytes + TagBlock(*block);
    }
    TestUtil::WriteFile(path, bytes);
    return path;
}

// The file's first n bytes: its ID3v2 tag.
F::Bytes Head(const std::string& path, std::size_t n) {
    const F::Bytes data = TestUtil::ReadFile(path);
    return F::Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
}

void TurnOptionOn(TProgram& p) {
    p.c.O_CheckBox3.Click();
    ASSERT_TRUE(p.c.O_CheckBox3.Checked());
}

}  // namespace

TEST(FormsId3v2, TheOptionIsOffWhenMissingAndStoredByItsBox) {
    using namespace Forms::Settings;
    {
        TProgram p;
        p.Start();
        EXPECT_FALSE(p.c.O_CheckBox3.Checked());
        EXPECT_FALSE(RegTools::SettingExists(kVendor, kProduct, kUpdateId3v2));
        p.c.O_CheckBox3.Click();
        EXPECT_TRUE(RegTools::ReadSettingBool(kVendor, kProduct, kUpdateId3v2));
    }
    TProgram p;
    RegTools::WriteSettingBool(kVendor, kProduct, kUpdateId3v2, true);
    p.Start();
    EXPECT_TRUE(p.c.O_CheckBox3.Checked()) << "read at the start";
}

TEST(FormsId3v2, OffASaveLeavesTheId3v2Tag) {
    TProgram p;
    const F::Bytes tag = Frames3(kOld, kTagSize);
    const auto a = WithId3v2(p.sandbox.music + "a.mp3", tag, &kBlock);
    p.Start({a});
    p.c.Edit1.Type("New title");
    p.c.Button2.Click();
    EXPECT_EQ(TitleOf(TagOf(a)), "New title");
    EXPECT_EQ(Head(a, tag.size()), tag);
}

// Only the field typed into changes in the ID3v2 tag, though the block's other texts differ
// from the tag's.
TEST(FormsId3v2, OnASaveCarriesTheChangedFieldOnly) {
    TProgram p;
    const auto a = WithId3v2(p.sandbox.music + "a.mp3", Frames3(kOld, kTagSize), &kBlock);
    p.Start({a});
    TurnOptionOn(p);
    p.c.Edit2.Type("New artist");
    p.c.Button2.Click();
    EXPECT_EQ(ArtistOf(TagOf(a)), "New artist");
    EXPECT_EQ(TitleOf(TagOf(a)), "Block title");
    EXPECT_EQ(Head(a, 10 + kTagSize),
              Frames3({{"TIT2", "Old title"}, {"TPE1", "New artist"}, {"TALB", "Old album"}}, kTagSize));
    EXPECT_EQ(p.c.StatusBar1.PanelText(0), "1 File(s) in folder");
}

// The template's filled field goes into every checked file's ID3v2 tag; a file without a
// block keeps its ID3v2 values in the fields left empty.
TEST(FormsId3v2, OnABatchSaveCarriesTheFilledFields) {
    TProgram p;
    const auto a = WithId3v2(p.sandbox.music + "a.mp3", Frames3(kOld, kTagSize), &kBlock);
    const auto b = WithId3v2(p.sandbox.music + "b.mp3", Frames3(kOld, kTagSize), nullptr);
    p.Start({a});
    TurnOptionOn(p);
    p.ToggleCheck("a.mp3");
    p.ToggleCheck("b.mp3");
    ASSERT_EQ(p.w().CheckedCount, 2);
    p.c.Edit3.Type("Batch album");
    p.dialogs.answers = {true};
    p.c.Button2.Click();
    const F::Bytes expected =
        Frames3({{"TIT2", "Old title"}, {"TPE1", "Old artist"}, {"TALB", "Batch album"}}, kTagSize);
    EXPECT_EQ(Head(a, 10 + kTagSize), expected);
    EXPECT_EQ(Head(b, 10 + kTagSize), expected);
    EXPECT_EQ(AlbumOf(TagOf(b)), "Batch album");
    EXPECT_EQ(TitleOf(TagOf(b)), "Old title");  // its own value, from the ID3v2 tag
    EXPECT_EQ(p.w().CheckedCount, 0);
}

TEST(FormsId3v2, ARefusalIsShownAndTheBlockWritten) {
    TProgram p;
    const F::Bytes tag = F::Tag(3, F::Frame(3, "TIT2", F::Latin1("Old")) + F::Bytes(50, 0), 0x80);
    const auto a = WithId3v2(p.sandbox.music + "a.mp3", tag, &kBlock);
    p.Start({a});
    TurnOptionOn(p);
    p.c.Edit1.Type("New title");
    p.c.Button2.Click();
    EXPECT_EQ(TitleOf(TagOf(a)), "New title");
    EXPECT_EQ(Head(a, tag.size()), tag);
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "ID3v2 not updated: unsynchronised");
    EXPECT_TRUE(p.dialogs.Shown("error:").empty());
}
