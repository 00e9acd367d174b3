// The main window beside a file's ID3v2 tag: the fields of a file without an ID3v1 block,
// the tag's state in the third status panel and the fields' tool tips, and the "ID3&v2"
// button for the shown file and for the checked files. Tags built byte by byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "FormsRig.h"
#include "Id3v2Files.h"
#include "services/RegTools.h"

using namespace FormsTest;

namespace {

// Turns the array form of an ID3v1 block into a string, so that one EXPECT_EQ against TagOf
// compares every byte of the block, padding and genre byte included, and not just the title.
std::string Block(const TTag& tag) {
    const auto bytes = TagBlock(tag);
    return std::string(bytes.begin(), bytes.end());
}

// Genre 17 is Rock and 13 is Pop, as the combo box names them in the tests below.
const TTag kTagged{"Morning", "Blue Lake", "Album", "1999", "Comment", 3, 17};
// Differs from the values of kId3v2 in the title alone, so a title check is enough to tell whether
// a file was filled from its ID3v2 tag or left as it was.
const TTag kOther{"Old Title", "Real Artist", "Real Album", "1997", "Nice", 3, 13};

TEST(FormsId3v2, AFileWithOnlyAnId3v2TagShowsItsValuesNotItsName) {
    TProgram p;
    // The file name offers another title and artist than the tag, so the checks on Edit1 and Edit2
    // fail if the name wins over the tag.
    const auto path = Id3v2Mp3(p.sandbox.music + "Name Song - Name Artist.mp3", kId3v2);
    const auto before = TestUtil::ReadFile(path);
    p.Start({path});
    EXPECT_EQ(p.c.Edit1.Text(), "Real Title");
    EXPECT_EQ(p.c.Edit2.Text(), "Real Artist");
    EXPECT_EQ(p.c.Edit3.Text(), "Real Album");
    EXPECT_EQ(p.c.MaskEdit1.Text(), "1997");
    EXPECT_EQ(p.c.Edit5.Text(), "Nice");
    EXPECT_EQ(p.c.ComboBox2.Text(), "3");
    EXPECT_EQ(p.c.ComboBox1.Text(), "Pop");
    // The fields hold values that no ID3v1 block of the file has yet, so loading alone already
    // counts as an unsaved change.
    EXPECT_TRUE(p.w().TagChanged);
    EXPECT_EQ(p.c.StatusBar1.PanelText(1), "Name Song - Name Artist.mp3");
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "from ID3v2");
    EXPECT_TRUE(p.c.Button12.Enabled());
    EXPECT_EQ(TestUtil::ReadFile(path), before);  // showing writes nothing

    p.c.Button2.Click();  // Save Tag: the block holds the tag's values, the state follows
    EXPECT_EQ(TagOf(path), Block(kId3v1Form));
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "ID3v2 matches");
}

// Each field falls back on its own: with only a title in the tag, the title comes from the tag and
// the artist from the part of the name after " - ". The "neither" case still carries an album, so
// the panel reads "from ID3v2" there too.
TEST(FormsId3v2, TheFileNameFillsOnlyWhatTheTagLeavesEmpty) {
    struct Case {
        const char* name;
        TId3v2Fields tag;
        const char* song;
        const char* artist;
    } cases[] = {
        {"title only", {"Tag Title", "", "", "", "", "", ""}, "Tag Title", "Name Artist"},
        {"artist only", {"", "Tag Artist", "", "", "", "", ""}, "Name Song", "Tag Artist"},
        {"neither", {"", "", "Tag Album", "", "", "", ""}, "Name Song", "Name Artist"},
        {"both", {"Tag Title", "Tag Artist", "", "", "", "", ""}, "Tag Title", "Tag Artist"},
    };
    for (const Case& c : cases) {
        // A new program for each case, so no field or panel text is left over from the case
        // before.
        TProgram p;
        const auto path = Id3v2Mp3(p.sandbox.music + "Name Song - Name Artist.mp3", c.tag);
        p.Start({path});
        EXPECT_EQ(p.c.Edit1.Text(), c.song) << c.name;
        EXPECT_EQ(p.c.Edit2.Text(), c.artist) << c.name;
        EXPECT_EQ(p.c.StatusBar1.PanelText(2), "from ID3v2") << c.name;
    }
}

// The title shows which source won: the ID3v1 block if there is one, else a readable ID3v2 tag,
// else the file name. "Name.mp3" has no " - ", so the whole name becomes the title. The button is
// enabled only when the ID3v2 tag can be read, with or without an ID3v1 block.
TEST(FormsId3v2, ThePanelShowsTheStateOfTheTag) {
    struct Case {
        const char* name;
        bool id3v2, unreadable;
        // Null stands for a file without an ID3v1 block.
        const TTag* v1;
        const char* panel;
        bool button;
        const char* song;
    } cases[] = {
        {"no tags", false, false, nullptr, "", false, "Name"},
        {"ID3v1 only", false, false, &kId3v1Form, "", false, "Real Title"},
        {"unreadable", true, true, nullptr, "ID3v2 unreadable", false, "Name"},
        {"unreadable beside ID3v1", true, true, &kOther, "ID3v2 unreadable", false, "Old Title"},
        {"from ID3v2", true, false, nullptr, "from ID3v2", true, "Real Title"},
        {"matches", true, false, &kId3v1Form, "ID3v2 matches", true, "Real Title"},
        {"differs", true, false, &kOther, "ID3v2 differs", true, "Old Title"},
    };
    for (const Case& c : cases) {
        TProgram p;
        const std::string path = p.sandbox.music + "Name.mp3";
        if (c.id3v2) {
            // Both branches must have one type, so the good tag is built to bytes here instead of
            // being passed as fields, as other tests do.
            Id3v2Mp3(path, c.unreadable ? UnreadableId3v2() : Id3v2TagOf(kId3v2), c.v1);
        } else {
            Mp3(path, c.v1);
        }
        p.Start({path});
        EXPECT_EQ(p.c.StatusBar1.PanelText(2), c.panel) << c.name;
        EXPECT_EQ(p.c.Button12.Enabled(), c.button) << c.name;
        EXPECT_EQ(p.c.Edit1.Text(), c.song) << c.name;
        // The hint is the same in every state, also while the button is disabled.
        EXPECT_EQ(p.c.Button12.Hint(), "Fill the fields from the file's ID3v2 tag") << c.name;
    }
}

// The state follows the loads and saves, never the typing.
TEST(FormsId3v2, ThePanelChangesOnSaveNotWhileTyping) {
    TProgram p;
    const auto path = Id3v2Mp3(p.sandbox.music + "a.mp3", kId3v2, &kId3v1Form);
    p.Start({path});
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "ID3v2 matches");
    p.c.Edit1.Type("Typed");
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "ID3v2 matches");
    // The tip compares the tag with the stored block, which still agree, and not with the text
    // just typed.
    EXPECT_EQ(p.c.Edit1.Hint(), "");
    // The save puts "Typed" into the block, and only now is the state worked out again: the titles
    // differ, so the panel and the tip of Edit1 change together.
    p.c.Button2.Click();
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "ID3v2 differs");
    EXPECT_EQ(p.c.Edit1.Hint(), "ID3v2: Real Title");
}

// A field gets a tip in two cases: its value is another one than the tag's, or it holds only the
// start of the tag's text. The second kind ends in the length the text was cut to. Fields that
// agree in full have an empty tip.
TEST(FormsId3v2, ToolTipsNameTheTagsTextWhereAFieldDiffersOrWasCut) {
    TProgram p;
    const std::string longTitle = "A Title Of Forty-Five Characters, Give Or Take";  // 46
    const std::string longComment = "A comment of more than 28 chars";
    TId3v2Fields fields = kId3v2;
    fields.title = longTitle;
    fields.comment = longComment;
    fields.genre = "(17)";  // Rock
    // The block holds the cut title and comment, another artist and Pop.
    const TTag v1{
        longTitle.substr(0, 30), "Someone Else", "Real Album", "1997", longComment.substr(0, 28), 3, 13};
    // The stored title is the first 30 of 46 characters, "A Title Of Forty-Five Characte". The
    // comment keeps 28 of 31, "A comment of more than 28 ch", because ID3v1.1 gives the last two
    // bytes of the comment to the track number.
    const auto path = Id3v2Mp3(p.sandbox.music + "a.mp3", fields, &v1);
    p.Start({path});
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "ID3v2 differs");
    EXPECT_EQ(p.c.Edit1.Hint(), "ID3v2: " + longTitle + " (cut to 30)");
    EXPECT_EQ(p.c.Edit2.Hint(), "ID3v2: Real Artist");
    EXPECT_EQ(p.c.Edit3.Hint(), "");
    EXPECT_EQ(p.c.MaskEdit1.Hint(), "");
    EXPECT_EQ(p.c.Edit5.Hint(), "ID3v2: " + longComment + " (cut to 28)");
    EXPECT_EQ(p.c.ComboBox1.Hint(), "ID3v2: Rock");
    EXPECT_EQ(p.c.ComboBox2.Hint(), "");
    // Another file: the tips go with it.
    Mp3(p.sandbox.music + "b.mp3", &kTagged);
    // b.mp3 was created after Start, so the list has to be filled again before its entry can be
    // clicked.
    p.w().FillFileList();
    p.ClickEntry("b.mp3");
    EXPECT_EQ(p.c.Edit1.Hint(), "");
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "");
}

TEST(FormsId3v2, TheButtonSetsExactlyTheDifferingFieldsAndWritesNothing) {
    TProgram p;
    // A v1.0 block (no track slot) with another title and no genre; the tag has no track.
    TId3v2Fields fields = kId3v2;
    fields.track.clear();
    // Track 0 and genre 255 mean that neither is set.
    const TTag v1{"Old Title", "Real Artist", "Real Album", "1997", "Nice", 0, 255};
    const auto path = Id3v2Mp3(p.sandbox.music + "a.mp3", fields, &v1);
    const auto before = TestUtil::ReadFile(path);
    p.Start({path});
    const std::string trackBefore = p.c.ComboBox2.Text();
    // The stored album equals the tag's, so the click can bring "Real Album" back only by
    // comparing the tag with the field's present text.
    p.c.Edit3.Type("Typed Album");
    // Cleared by hand after the typing, so that the flag seen below can come only from the click.
    p.w().TagChanged = false;
    p.c.Button12.Click();
    EXPECT_EQ(p.c.Edit1.Text(), "Real Title");
    EXPECT_EQ(p.c.ComboBox1.Text(), "Pop");
    EXPECT_EQ(p.c.Edit3.Text(), "Real Album");     // the typed text differed too
    EXPECT_EQ(p.c.ComboBox2.Text(), trackBefore);  // no track is no track, whatever its text
    EXPECT_EQ(p.c.Edit2.Text(), "Real Artist");
    EXPECT_TRUE(p.w().TagChanged);
    EXPECT_EQ(TestUtil::ReadFile(path), before);

    // Nothing differs: nothing changes.
    p.w().TagChanged = false;
    // All fields now agree with the tag, so this click must leave the flag down.
    p.c.Button12.Click();
    EXPECT_FALSE(p.w().TagChanged);
}

// The five files cover the cases a batch meets: a has both tags, b only ID3v2, c only ID3v1, d an
// unreadable ID3v2 tag and e no tag at all. Only a and b may be written; the other three must keep
// their bytes.
TEST(FormsId3v2, BatchFillsEachCheckedFileFromItsOwnTag) {
    TProgram p;
    const auto& m = p.sandbox.music;
    const auto a = Id3v2Mp3(m + "a.mp3", kId3v2, &kOther);
    const TId3v2Fields otherTag{"B Title", "B Artist", "", "2004", "", "7", "Rock"};
    const auto b = Id3v2Mp3(m + "b.mp3", otherTag);
    const auto c = Mp3(m + "c.mp3", &kTagged);
    const auto d = Id3v2Mp3(m + "d.mp3", UnreadableId3v2());
    const auto e = Mp3(m + "e.mp3");
    // With e read-only, lifting the protection for a file that is then skipped would show in the
    // permission check below, even if its bytes stay the same.
    std::filesystem::permissions(e, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const auto cBefore = TestUtil::ReadFile(c);
    const auto dBefore = TestUtil::ReadFile(d);
    const auto eBefore = TestUtil::ReadFile(e);
    p.Start({a});
    p.c.Button8.Click();  // all checked
    EXPECT_TRUE(p.c.Button12.Enabled());
    // With files checked the panel is empty, though a.mp3 on its own would read "ID3v2 differs".
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "");

    // Answering no must leave both the files and the five checks alone.
    p.dialogs.answers = {false};
    p.c.Button12.Click();
    EXPECT_EQ(
        p.dialogs.Shown("confirm: Fill the ID3v1 tags of the checked files from their ID3v2 tags?").size(),
        1u);
    EXPECT_EQ(TitleOf(TagOf(a)), "Old Title");
    EXPECT_EQ(p.w().CheckedCount, 5);

    p.dialogs.answers = {true};
    p.c.Button12.Click();
    // The total counts all checked files, including the three that turn out to have nothing to
    // fill from.
    EXPECT_EQ(p.dialogs.Shown("progress: Filling tags from ID3v2... 5").size(), 1u);
    EXPECT_EQ(TagOf(a), Block(kId3v1Form));
    // The tag's texts become the block's numbers, "7" to track 7 and "Rock" to genre 17, while its
    // empty album and comment stay empty.
    const TTag bForm{"B Title", "B Artist", "", "2004", "", 7, 17};
    EXPECT_EQ(TagOf(b), Block(bForm));
    EXPECT_EQ(TestUtil::ReadFile(c), cBefore);
    EXPECT_EQ(TestUtil::ReadFile(d), dBefore);
    EXPECT_EQ(TestUtil::ReadFile(e), eBefore);
    EXPECT_EQ(std::filesystem::status(e).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);  // left as it was, read-only too
    // The three skipped files are reported in one message at the end, not one by one.
    EXPECT_EQ(p.dialogs.Shown("inform: ").size(), 1u);
    EXPECT_EQ(p.dialogs.Shown("inform: 3 file(s) without a readable ID3v2 tag were left as they are.").size(),
              1u);
    // A batch that ran to its end clears the checks, skipped files included.
    EXPECT_EQ(p.w().CheckedCount, 0);
    EXPECT_TRUE(p.dialogs.Shown("error:").empty());
}

TEST(FormsId3v2, BatchCancelStopsBeforeTheNextFile) {
    TProgram p;
    const auto a = Id3v2Mp3(p.sandbox.music + "a.mp3", kId3v2, &kOther);
    const auto b = Id3v2Mp3(p.sandbox.music + "b.mp3", kId3v2, &kOther);
    const auto bBefore = TestUtil::ReadFile(b);
    p.Start({a});
    p.c.Button8.Click();
    p.dialogs.answers = {true};
    // Cancels after the first file: a is already written and stays so, b is not touched, and no
    // closing message appears.
    p.dialogs.cancelAt = 1;
    p.c.Button12.Click();
    EXPECT_EQ(TitleOf(TagOf(a)), "Real Title");
    EXPECT_EQ(TestUtil::ReadFile(b), bBefore);
    EXPECT_EQ(p.w().CheckedCount, 2);  // the checks stay, as a cancelled batch save leaves them
    EXPECT_TRUE(p.dialogs.Shown("inform:").empty());
}

// The batch save's empty fields keep each file's own value: the ID3v2 tag's for a file
// without an ID3v1 block.
TEST(FormsId3v2, BatchSaveKeepsTheTagsValuesOfAFileWithoutAnId3v1Block) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    const auto b = Id3v2Mp3(p.sandbox.music + "b.mp3", kId3v2);
    const auto c = Mp3(p.sandbox.music + "c.mp3");
    p.Start({a});
    p.c.Button8.Click();
    // Album is the one field given a value, so it is the only one the batch may change in a, b and
    // c.
    p.c.Edit3.Type("Shared");
    p.dialogs.answers = {true};
    p.c.Button2.Click();
    TTag bForm = kId3v1Form;
    bForm.album = "Shared";
    EXPECT_EQ(TagOf(b), Block(bForm));
    EXPECT_EQ(TitleOf(TagOf(a)), "Morning");
    EXPECT_EQ(AlbumOf(TagOf(a)), "Shared");
    // The file name is no source of values here: c gets the shared album, but its title stays
    // empty.
    EXPECT_EQ(TitleOf(TagOf(c)), "");
    EXPECT_EQ(AlbumOf(TagOf(c)), "Shared");
}

// A UTF-16 tag shown in windows-1251: the fields hold its Cyrillic, a save stores the page's
// bytes (iconv -f UTF-8 -t CP1251: "Мария" is CC E0 F0 E8 FF), a character the page lacks "?".
TEST(FormsId3v2, TheTagsUnicodeTextsAreShownAndStoredInTheCodePage) {
    using namespace Id3v2Fixtures;
    TProgram p;
    // Set before Start, so the page is in force when the first file is loaded.
    RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", "windows-1251");
    // One text in each UTF-16 form, so both ways of reading it are covered. The last character of
    // the title, U+00E9, has no place in windows-1251.
    const Bytes tag = Tag(3, Frame(3, "TIT2", Utf16(u"\u041c\u0430\u0440\u0438\u044f \u00e9")) +
                                 Frame(3, "TPE1", Utf16Be(u"\u041f\u0440\u0438\u0432\u0435\u0442")));
    const auto path = Id3v2Mp3(p.sandbox.music + "a.mp3", tag);
    p.Start({path});
    EXPECT_EQ(p.c.Edit1.Text(), "Мария ?");
    EXPECT_EQ(p.c.Edit2.Text(), "Привет");
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "from ID3v2");
    p.c.Button2.Click();
    EXPECT_EQ(TitleOf(TagOf(path)), "\xCC\xE0\xF0\xE8\xFF ?");
    EXPECT_EQ(ArtistOf(TagOf(path)), "\xCF\xF0\xE8\xE2\xE5\xF2");
    // The "?" does not count as a difference: the tag's text is compared as the code page can hold
    // it.
    EXPECT_EQ(p.c.StatusBar1.PanelText(2), "ID3v2 matches");
}

}  // namespace
