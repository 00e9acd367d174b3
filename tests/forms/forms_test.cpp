// The form logic of the three windows over headless controls: the user's tasks, with the
// bytes they leave in the files and the settings they store.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "FormsRig.h"
#include "UserTask.h"
#include "analysis/MP3Tools.h"
#include "platform/File.h"

using namespace FormsTest;

namespace {

// Each text is different, so a value landing in the wrong field shows up. With a track set, the
// comment has room for 28 bytes.
const TTag kTagged{"Morning", "Blue Lake", "Album", "1999", "Comment", 3, 17};

TEST(FormsStart, WithoutArgumentListsTheDefaultFolder) {
    TProgram p;
    Mp3(p.sandbox.home + "a.mp3");
    p.Start();
    EXPECT_EQ(p.w().CurrentFolder, p.sandbox.home);
    EXPECT_EQ(p.c.ComboBox3.Text(), p.sandbox.home);
    EXPECT_EQ(p.c.ComboBox3.ItemCount(), 2);  // the folder, then music
    EXPECT_EQ(p.c.CheckListBox1.Count(), 1);
    EXPECT_EQ(p.c.StatusBar1.PanelText(0), "1 File(s) in folder");
    // No file is current yet, so there is nothing to step from and both arrows are off.
    EXPECT_FALSE(p.c.Button5.Enabled());
    EXPECT_FALSE(p.c.Button6.Enabled());
    EXPECT_EQ(p.c.Label18.Caption(), "-");
    EXPECT_EQ(p.c.ComboBox1.ItemCount(), 149);
    // The dash for no track takes row 0, which makes each row's index equal its track number.
    EXPECT_EQ(p.c.ComboBox2.ItemText(0), "-");
    EXPECT_EQ(p.c.ComboBox2.ItemText(30), "30");
    EXPECT_GT(p.c.SpeedButton1.focusCount, 0);
}

TEST(FormsStart, FileArgumentShowsItsTagAndPosition) {
    TProgram p;
    Mp3(p.sandbox.music + "1.mp3");
    const auto path = Mp3(p.sandbox.music + "2.mp3", &kTagged);
    p.Start({path});
    EXPECT_EQ(p.w().CurrentFolder, p.sandbox.music);
    EXPECT_EQ(p.c.Edit1.Text(), "Morning");
    EXPECT_EQ(p.c.Edit2.Text(), "Blue Lake");
    EXPECT_EQ(p.c.MaskEdit1.Text(), "1999");
    EXPECT_EQ(p.c.ComboBox2.Text(), "3");
    EXPECT_FALSE(p.w().TagChanged);
    // The second of two files is current: Button5, which steps back, is enabled, and Button6,
    // which steps forward, is not.
    EXPECT_EQ(p.c.CheckListBox1.ItemIndex(), 1);
    EXPECT_TRUE(p.c.Button5.Enabled());
    EXPECT_FALSE(p.c.Button6.Enabled());
    EXPECT_TRUE(p.c.Button2.Enabled());
    // The size shown is that of the whole file, tag included: 3336 + 128 = 3464.
    EXPECT_EQ(p.c.Label18.Caption(), std::to_string(8 * 417 + 128) + " Bytes");
    EXPECT_EQ(p.c.Label21.Caption(), "MPEG-1 Layer-III");
    EXPECT_EQ(p.c.StatusBar1.PanelText(1), "2.mp3");
}

TEST(FormsEdit, LeavingAChangedFileAsksAndSavesOnYes) {
    // Each answer gets its own program and folder, so the first run's save cannot affect the
    // second.
    for (const bool yes : {true, false}) {
        TProgram p;
        const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
        Mp3(p.sandbox.music + "b.mp3", &kTagged);
        p.Start({a});
        p.c.Edit3.Type("New album");
        p.dialogs.answers = {yes};
        p.ClickEntry("b.mp3");
        EXPECT_EQ(p.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1u);
        EXPECT_EQ(AlbumOf(TagOf(a)), yes ? "New album" : "Album");
        // Both answers move on to b.mp3; No drops the edit, it does not cancel the step.
        EXPECT_EQ(p.w().CurrentFile, p.sandbox.music + "b.mp3");
        EXPECT_FALSE(p.w().TagChanged);
    }
}

TEST(FormsEdit, AutoSaveWritesWithoutAsking) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    Mp3(p.sandbox.music + "b.mp3");
    p.Start({a});
    p.c.O_CheckBox2.Click();  // auto-save on, stored at once
    EXPECT_TRUE(RegTools::ReadSettingBool("quillfen", "Tagvane", "AutoTag"));
    p.c.Edit1.Type("Evening");
    // Stepping forward leaves a.mp3 with an unsaved edit, which is what triggers the automatic
    // save.
    p.c.Button6.Click();
    // A save question would have raised this count to 2.
    EXPECT_TRUE(p.dialogs.Shown("confirm:").size() == 1u);  // the first-run question only
    EXPECT_EQ(TitleOf(TagOf(a)), "Evening");
    EXPECT_EQ(p.c.StatusBar1.PanelText(1), "b.mp3");
}

TEST(FormsEdit, FileNameSplitGivesSongAndArtist) {
    const struct {
        const char* name;
        const char* song;
        const char* artist;
    } cases[] = {
        {"Morning - Blue Lake.mp3", "Morning", "Blue Lake"},
        {"track01.mp3", "track01", ""},
        {"A - B - C.mp3", "A", "B - C"},
    };
    // The name is split at its first " - " only, so "A - B - C" gives "A" and "B - C"; without a
    // separator the whole name becomes the song.
    for (const auto& c : cases) {
        TProgram p;
        p.Start({Mp3(p.sandbox.music + c.name)});
        EXPECT_EQ(p.c.Edit1.Text(), c.song) << c.name;
        EXPECT_EQ(p.c.Edit2.Text(), c.artist) << c.name;
        // Values taken from the name count as an unsaved change although nothing was typed, so
        // leaving such a file can raise the save question.
        EXPECT_TRUE(p.w().TagChanged) << c.name;
        p.c.Button10.Click();  // Flip
        EXPECT_EQ(p.c.Edit1.Text(), c.artist) << c.name;
        EXPECT_EQ(p.c.Edit2.Text(), c.song) << c.name;
    }
}

TEST(FormsEdit, SaveWritesTheFieldsAndABadTrackShowsTheError) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3");
    p.Start({a});
    p.c.Edit1.Type("Ünïcode Ω");
    p.c.MaskEdit1.Type("2001");
    p.c.ComboBox2.Type("123");
    p.c.Button2.Click();
    const auto tag = TagOf(a);
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // \xEF escape.
    EXPECT_EQ(TitleOf(tag), "\xDCn\xEF" "code ?");  // ISO-8859-1, "?" outside it
    EXPECT_EQ(YearOf(tag), "2001");
    EXPECT_FALSE(p.w().TagChanged);

    // Text that is no number stops the save before anything is written: the file keeps the earlier
    // tag and the edit stays pending.
    p.c.ComboBox2.Type("ab");
    p.c.Button2.Click();
    EXPECT_EQ(p.dialogs.Shown("error:").size(), 1u);
    EXPECT_TRUE(p.w().TagChanged);
    EXPECT_EQ(TagOf(a), tag);
}

TEST(FormsEdit, AHalfFilledYearIsNeverSaved) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    p.Start({a});
    // The year field has four places, so two digits read back as "19" and two spaces, the text
    // quoted in the error.
    p.c.MaskEdit1.Type("19");
    p.c.Button2.Click();
    EXPECT_EQ(p.dialogs.Shown("error: '19  ' is not a valid year.").size(), 1u);
    EXPECT_EQ(YearOf(TagOf(a)), "1999");
    // The focus goes to the field that has to be corrected.
    EXPECT_GT(p.c.MaskEdit1.focusCount, 0);
}

TEST(FormsBatch, CheckBoxOfAnotherEntryMovesTheSelectionFirst) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    const auto b = Mp3(p.sandbox.music + "b.mp3", &kTagged);
    p.Start({a});
    p.c.Edit1.Type("Changed");
    p.dialogs.answers = {true};
    // Row 1 is b.mp3 while a.mp3 is selected with an edit pending. The selection moves first,
    // which settles that edit through the question; only then does the check count, so the edit is
    // written to a.mp3 and not taken for batch input.
    p.c.CheckListBox1.PressCheckOfOther(1);
    EXPECT_EQ(p.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1u);
    EXPECT_EQ(TitleOf(TagOf(a)), "Changed");
    EXPECT_EQ(p.w().CurrentFile, b);
    EXPECT_TRUE(p.c.CheckListBox1.Checked(1));
    EXPECT_EQ(p.w().CheckedCount, 1);
}

TEST(FormsEdit, RemoveTagAnsweredYesCutsTheBlock) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    p.Start({a});
    p.dialogs.answers = {true};
    p.c.Button3.Click();
    // The removal question is a warning, recorded under "warn:" and not "confirm:", so a search
    // for save questions does not find it.
    EXPECT_EQ(p.dialogs.Shown("warn: Really delete ID3-Tag?").size(), 1u);
    EXPECT_EQ(TagOf(a), "");
    EXPECT_EQ(p.c.Edit1.Text(), "a");  // reloaded: the name stands in for the song
}

// The permission bits of a file (a link's target).
std::filesystem::perms ModeOf(const std::string& path) { return std::filesystem::status(path).permissions(); }

// Showing a read-only file changes nothing in it, also when a link in the folder leads to it
// from elsewhere; Save and Remove are offered, since its owner may clear the attribute. Only
// a save or a removal clears it; a save declined when leaving the file does not.
TEST(FormsReadOnly, ViewingKeepsTheModeAndOnlyASaveOrARemovalClearsIt) {
    using std::filesystem::perms;
    // Mode 0440: nobody may write, the owner included.
    const perms readOnly = perms::owner_read | perms::group_read;
    // How the window gets to the file: as the start argument, by a click in the list, or by a
    // click on a symbolic link.
    enum class Reach { Argument, Click, Link };
    enum class Then { Nothing, DeclineOnLeaving, Save, Remove };
    struct Case {
        const char* name;
        Reach reach;
        Then then;
        // Whether the owner's write bit is expected to be set at the end.
        bool cleared;
    } cases[] = {
        {"named on the command line", Reach::Argument, Then::Nothing, false},
        {"clicked in the list", Reach::Click, Then::Nothing, false},
        {"a link to a file elsewhere", Reach::Link, Then::Nothing, false},
        {"edited, save declined on leaving", Reach::Click, Then::DeclineOnLeaving, false},
        {"edited and saved", Reach::Click, Then::Save, true},
        {"a link's target, edited and saved", Reach::Link, Then::Save, true},
        {"a link's target, tag removed", Reach::Link, Then::Remove, true},
    };
    for (const Case& c : cases) {
        TProgram p;
        const auto other = Mp3(p.sandbox.music + "other.mp3", &kTagged);
        const std::string song = p.sandbox.music + "song.mp3";
        std::string target = song;
        if (c.reach == Reach::Link) {
            // The target lies beside home, outside the listed folder, and has no .mp3 ending; only
            // the link gives it a listed name. From home/music, two steps up lead to the sandbox's
            // root, where "outside" is.
            std::filesystem::create_directories(p.sandbox.dir.File("outside"));
            target = Mp3(p.sandbox.dir.File("outside/ro-target"), &kTagged);
            std::filesystem::create_symlink("../../outside/ro-target", song);
        } else {
            Mp3(song, &kTagged);
        }
        // Set after the file is written and applied to the target. The bytes are read before Start
        // so that merely opening the file is covered by the comparison too.
        std::filesystem::permissions(target, readOnly);
        const auto before = TestUtil::ReadFile(target);
        // The click and link cases start on other.mp3, so that song.mp3 is loaded by the selection
        // and not by the start.
        p.Start({c.reach == Reach::Argument ? song : other});
        if (c.reach != Reach::Argument) {
            p.ClickEntry("song.mp3");
        }
        EXPECT_EQ(p.c.StatusBar1.PanelText(1), "song.mp3") << c.name;
        EXPECT_TRUE(p.c.Button2.Enabled()) << c.name;
        EXPECT_TRUE(p.c.Button3.Enabled()) << c.name;
        EXPECT_EQ(ModeOf(target), readOnly) << c.name;
        switch (c.then) {
        case Then::Nothing:
            break;
        case Then::DeclineOnLeaving:
            p.c.Edit1.Type("New");
            // No answer is queued for this question; the scripted dialog's reply without one is
            // the No meant here.
            p.ClickEntry("other.mp3");  // "ID3-Tag changed! Save?" answered No
            EXPECT_EQ(p.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1u) << c.name;
            break;
        case Then::Save:
            p.c.Edit1.Type("New");
            p.c.Button2.Click();
            EXPECT_EQ(TitleOf(TagOf(target)), "New") << c.name;
            break;
        case Then::Remove:
            p.dialogs.answers = {true};
            p.c.Button3.Click();
            EXPECT_EQ(TagOf(target), "") << c.name;
            break;
        }
        EXPECT_TRUE(p.dialogs.Shown("error:").empty()) << c.name;
        // Exactly one bit may be added: 0440 becomes 0640, and the group gains no write access.
        EXPECT_EQ(ModeOf(target), c.cleared ? readOnly | perms::owner_write : readOnly) << c.name;
        if (!c.cleared) {
            EXPECT_EQ(TestUtil::ReadFile(target), before) << c.name;
        }
        // A save that put a new file in place of the path would turn the link into a plain file
        // and leave its target untouched; this catches that.
        EXPECT_EQ(std::filesystem::is_symlink(song), c.reach == Reach::Link) << c.name;
    }
}

// Another owner's read-only file cannot be made writable by this user: Save and Remove stay
// disabled, and the file keeps its mode.
TEST(FormsReadOnly, AnotherOwnersReadOnlyFileOffersNoSave) {
    // Only root can create a file and then act as a user who does not own it.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs a file of another owner: run as root";
    }
    TestUtil::TempDir dir;
    // The other user needs search permission on the folder to reach the file; without it the test
    // would fail on the path, not on the file's mode.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));  // open to others on the way
    const auto path = Mp3(dir.File("theirs.mp3"), &kTagged);
    // Readable by everybody, so the tag can be shown, and writable by nobody.
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    // The program is built inside the call, so its sandbox belongs to the switched user and is
    // writable. The outcome comes back as a number: 0 when the tag is shown and both buttons are
    // disabled, 1 otherwise.
    const int result = TestUtil::WithoutRoot([&] {
        TProgram p;
        p.Start({path});
        return p.c.Edit1.Text() == "Morning" && !p.c.Button2.Enabled() && !p.c.Button3.Enabled() ? 0 : 1;
    });
    // Failing to switch users says nothing about the form, so it skips the test and does not fail
    // it.
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody";
    }
    EXPECT_EQ(result, 0) << "Save or Remove enabled, or the tag not shown";
    EXPECT_EQ(ModeOf(path), std::filesystem::perms(0444));
}

TEST(FormsNav, StepsWithTheArrowsAndUp) {
    TProgram p;
    Mp3(p.sandbox.music + "1.mp3");
    const auto two = Mp3(p.sandbox.music + "2.mp3", &kTagged);
    Mp3(p.sandbox.music + "3.mp3", &kTagged);
    p.Start({two});
    p.c.Button6.Click();
    EXPECT_EQ(p.w().CurrentFile, p.sandbox.music + "3.mp3");
    // 3.mp3 is the last entry, so there is no further step forward.
    EXPECT_FALSE(p.c.Button6.Enabled());
    p.c.Button5.Click();
    p.dialogs.answers = {false};
    p.c.Button5.Click();  // 2.mp3 has no tag-from-name change; 1.mp3 is reached
    EXPECT_EQ(p.w().CurrentFile, p.sandbox.music + "1.mp3");
    EXPECT_FALSE(p.c.Button5.Enabled());
    p.c.Button4.Click();  // up
    EXPECT_EQ(p.w().CurrentFolder, p.sandbox.home);
    EXPECT_FALSE(p.c.Button5.Enabled());
    // Going up changes only the listing. The file shown stays loaded although the list no longer
    // contains it, which is also why neither arrow has a neighbour to offer.
    EXPECT_EQ(p.w().CurrentFile, p.sandbox.music + "1.mp3");
}

TEST(FormsNav, TypedFolderTextListsAValidFolderOnly) {
    TProgram p;
    Mp3(p.sandbox.music + "x.mp3");
    p.Start();
    p.c.ComboBox3.Type(p.sandbox.music);
    EXPECT_EQ(p.w().CurrentFolder, p.sandbox.music);
    EXPECT_EQ(p.c.CheckListBox1.Count(), 1);
    // A folder that does not exist is refused: the text returns to the last valid folder and the
    // listing stays on it.
    p.c.ComboBox3.Type(p.sandbox.music + "nothing");
    EXPECT_EQ(p.c.ComboBox3.Text(), p.sandbox.music);
    EXPECT_EQ(p.w().CurrentFolder, p.sandbox.music);
}

TEST(FormsNav, OpenDialogChoosesAFile) {
    TProgram p;
    const auto b = Mp3(p.sandbox.music + "b.mp3", &kTagged);
    p.Start();
    p.dialogs.files = {b};
    p.c.SpeedButton1.Click();
    // The dialog's record joins the starting folder, the filter's name and its pattern with bars.
    // Nothing has been opened yet, so it starts in home.
    EXPECT_EQ(p.dialogs.Shown("open: " + p.sandbox.home + "|MP3-Files|*.mp3").size(), 1u);
    EXPECT_EQ(p.w().CurrentFile, b);
    EXPECT_EQ(p.c.CheckListBox1.ItemIndex(), 0);
    // The next open dialog starts where the last chosen file was, no longer in the default folder.
    EXPECT_EQ(p.w().OpenDialogFolder(), p.sandbox.music);
}

TEST(FormsBatch, SaveWithEmptyFieldsKeepsEachFilesValues) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    const auto b = Mp3(p.sandbox.music + "b.mp3");
    p.Start({a});
    p.ToggleCheck("a.mp3");
    p.ToggleCheck("b.mp3");
    EXPECT_EQ(p.w().CheckedCount, 2);
    EXPECT_EQ(p.c.StatusBar1.PanelText(0), "2 files selected");
    // Checking files turns the fields into an empty template: a field left empty means "keep", so
    // a.mp3's own title must not remain in it.
    EXPECT_EQ(p.c.Edit1.Text(), "");
    p.c.Edit2.Type("X");
    p.dialogs.answers = {true};
    p.c.Button2.Click();
    EXPECT_EQ(p.dialogs.Shown("confirm: Multiple files selected! Save ID3-Tag?").size(), 1u);
    // The number in the progress record is the count of files to handle.
    EXPECT_EQ(p.dialogs.Shown("progress: Saving tags... 2").size(), 1u);
    EXPECT_EQ(ArtistOf(TagOf(a)), "X");
    EXPECT_EQ(TitleOf(TagOf(a)), "Morning");
    EXPECT_EQ(YearOf(TagOf(a)), "1999");
    EXPECT_EQ(ArtistOf(TagOf(b)), "X");
    // A batch save does not derive the song from the file name, unlike showing b.mp3 on its own,
    // which would offer "b".
    EXPECT_EQ(TitleOf(TagOf(b)), "");
    // A completed batch clears the checks and so ends batch mode.
    EXPECT_EQ(p.w().CheckedCount, 0);
}

// The batch save reads and writes each file under its writers' lock: a file whose lock
// another writer keeps ends the batch there with the error naming it; the files before it
// are written, it and the ones after it keep their bytes, and the checks stay.
TEST(FormsBatch, AFileLockedByAnotherWriterEndsTheBatchThere) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    const auto b = Mp3(p.sandbox.music + "b.mp3", &kTagged);
    const auto c = Mp3(p.sandbox.music + "c.mp3", &kTagged);
    // Read before the lock is taken, to prove later that neither the locked file nor the one
    // behind it changed.
    const auto bBefore = TestUtil::ReadFile(b);
    const auto cBefore = TestUtil::ReadFile(c);
    p.Start({a});
    p.c.Button8.Click();  // Select: all checked
    p.c.Edit2.Type("X");
    Platform::TFile holder(b, Platform::TFile::Access::ReadWrite);
    // Waiting time zero: nobody else holds the lock at this point. The holder lives to the end of
    // the test and so keeps the lock through the batch save.
    holder.Lock(std::chrono::milliseconds(0));
    p.dialogs.answers = {true};
    p.c.Button2.Click();
    const auto errors = p.dialogs.Shown("error: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(b), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("another writer kept it locked"), std::string::npos) << errors[0];
    // The batch follows the list's order, so a.mp3 was finished before b.mp3 stopped it; there is
    // no rollback.
    EXPECT_EQ(ArtistOf(TagOf(a)), "X");
    EXPECT_EQ(TestUtil::ReadFile(b), bBefore);
    EXPECT_EQ(TestUtil::ReadFile(c), cBefore);
    // The checks and the pending template both survive the error, so the user can save again once
    // the lock is gone.
    EXPECT_EQ(p.w().CheckedCount, 3);
    EXPECT_TRUE(p.w().TagChanged);
}

TEST(FormsBatch, CancelStopsBeforeTheNextFile) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    const auto b = Mp3(p.sandbox.music + "b.mp3", &kTagged);
    p.Start({a});
    p.c.Button8.Click();  // Select: all checked
    EXPECT_EQ(p.w().CheckedCount, 2);
    p.dialogs.answers = {true};
    // Cancelling at 1 lets the first file finish: a.mp3 loses its tag and b.mp3 is never touched.
    p.dialogs.cancelAt = 1;
    p.c.Button3.Click();
    EXPECT_EQ(TagOf(a), "");
    EXPECT_NE(TagOf(b), "");
    // Cancelling is the user's choice and is not reported as an error.
    EXPECT_TRUE(p.dialogs.Shown("error:").empty());
    EXPECT_EQ(p.w().CheckedCount, 2);  // the checks stay
}

TEST(FormsOptions, FirstRunAnsweredYesOrNo) {
    for (const bool yes : {true, false}) {
        TProgram p;
        p.Start({}, yes);
        // Shown compares only the beginning of each recorded dialog, so part of the question is
        // enough.
        EXPECT_EQ(p.dialogs.Shown("confirm: Welcome to Tagvane!\n\rDo you want").size(), 1u);
        // The answer decides this one setting; auto-save starts off and the default folder is
        // stored either way.
        EXPECT_EQ(RegTools::ReadSettingBool("quillfen", "Tagvane", "ShellExt"), yes);
        EXPECT_EQ(p.c.O_CheckBox1.Checked(), yes);
        EXPECT_FALSE(RegTools::ReadSettingBool("quillfen", "Tagvane", "AutoTag"));
        EXPECT_EQ(RegTools::ReadSettingString("quillfen", "Tagvane", "DefaultDir"), p.sandbox.home);
        EXPECT_EQ(p.c.O_Edit1.Text(), p.sandbox.home);
    }
}

TEST(FormsOptions, DefaultFolderIsStoredOnlyWhenValid) {
    TProgram p;
    p.Start();
    p.c.O_Edit1.Type(p.sandbox.music + "gone");
    // Typing alone does not check the folder; leaving the field does, and it empties the field
    // when the folder is missing.
    p.c.O_Edit1.Leave();
    EXPECT_EQ(p.c.O_Edit1.Text(), "");
    // The scripted dialog returns the folder without its trailing slash, and the setting must hold
    // it exactly as chosen.
    p.dialogs.folders = {p.sandbox.music.substr(0, p.sandbox.music.size() - 1)};
    p.c.O_Button2.Click();
    p.c.O_Button3.Click();
    EXPECT_EQ(p.optionsClosed, 1);
    EXPECT_EQ(RegTools::ReadSettingString("quillfen", "Tagvane", "DefaultDir"),
              p.sandbox.music.substr(0, p.sandbox.music.size() - 1));
    // The new default reaches the main window at once. No file has been opened by dialog in this
    // test, so the default still decides where the dialog starts.
    EXPECT_EQ(p.w().OpenDialogFolder(), p.sandbox.music.substr(0, p.sandbox.music.size() - 1));
}

TEST(FormsOptions, RemoveFromRegistryDeletesTheKey) {
    TProgram p;
    // The Yes stores settings first, so there is a key to delete.
    p.Start({}, true);
    p.dialogs.answers = {true};
    p.c.O_Button1.Click();
    // The whole key is gone, not just its values; with no key, a following start counts as a first
    // run.
    EXPECT_FALSE(RegTools::SettingsKeyExists("quillfen", "Tagvane"));
    EXPECT_TRUE(p.c.O_CheckBox1.Checked());  // the controls keep their state
}

TEST(FormsAbout, LinksOpenTheirTargets) {
    TProgram p;
    p.Start();
    p.form4->URLLabelPress(Forms::TForm4::LinkTarget(0));
    p.form4->URLLabelPress(Forms::TForm4::LinkTarget(1));
    // The readme is looked up beside the program, in the test system's ProgramFolder, and opened
    // as a file; the mail link goes out as a document.
    EXPECT_EQ(p.dialogs.Shown("file: /opt/tagvane/bin/readme.htm").size(), 1u);
    EXPECT_EQ(p.dialogs.Shown("document: mailto:tagvane@example.org").size(), 1u);
    int closed = 0;
    // Set here because Start leaves this form's Close unset. The counter is local, so the callback
    // must not be called after the test ends.
    p.form4->Close = [&closed] { ++closed; };
    p.form4->FlatButton1Click();
    EXPECT_EQ(closed, 1);
}

// The user's task over the headless controls.
class THeadlessUser : public IUser {
public:
    explicit THeadlessUser(TProgram& p) : p_(p) {}
    // Year, combo and edit boxes have different headless types, so one map cannot hold them and
    // the name picks the branch.
    void Type(const std::string& control, const std::string& text) override {
        if (control == "MaskEdit1") {
            p_.c.MaskEdit1.Type(text);
        } else if (control == "ComboBox1" || control == "ComboBox2" || control == "ComboBox3") {
            (control == "ComboBox1" ? p_.c.ComboBox1 : control == "ComboBox2" ? p_.c.ComboBox2 : p_.c.ComboBox3).Type(text);
        } else {
            // at() throws for an unknown name, so a misspelt control in the script fails the test
            // instead of being ignored.
            Edits().at(control)->Type(text);
        }
    }
    void Click(const std::string& control) override {
        // The prefix tells the Options window's controls from the main window's, whose names may
        // be the same.
        if (control == "Options.CheckBox2") {
            p_.c.O_CheckBox2.Click();
        } else {
            Buttons().at(control)->Click();
        }
    }
    void SelectEntry(const std::string& name) override { p_.ClickEntry(name); }
    void ToggleEntry(const std::string& name) override { p_.ToggleCheck(name); }
    // Added at the back, so that questions are answered in the script's order.
    void WillAnswer(bool yes) override { p_.dialogs.answers.push_back(yes); }

private:
    std::map<std::string, H::TEdit*> Edits() {
        return {{"Edit1", &p_.c.Edit1}, {"Edit2", &p_.c.Edit2}, {"Edit3", &p_.c.Edit3}, {"Edit5", &p_.c.Edit5}};
    }
    // Only these buttons can be clicked by name; a script that uses another one needs an entry
    // here first.
    std::map<std::string, H::TButton*> Buttons() {
        return {{"Button2", &p_.c.Button2}, {"Button3", &p_.c.Button3}, {"Button8", &p_.c.Button8},
                {"Button10", &p_.c.Button10}};
    }
    TProgram& p_;
};

TEST(FormsTask, TheSharedUserTaskLeavesTheExpectedBytesAndSettings) {
    TProgram p;
    for (const auto& file : kTaskFiles) {
        TTag tag;
        // Only the title is set, so the other texts and the year are zeros and the genre is 255,
        // which the expected bytes of c.mp3 rely on.
        tag.title = std::string("Old ") + file.name;
        Mp3(p.sandbox.music + file.name, file.tagged ? &tag : nullptr);
    }
    p.Start({p.sandbox.music + "a.mp3"});
    THeadlessUser user(p);
    RunTask(user);
    for (const auto& file : kTaskFiles) {
        // Compares all 128 bytes, which also fixes how an empty year is stored: saving the
        // untagged file from its own fields writes four spaces, while the batch over c.mp3 keeps
        // its four zeros.
        EXPECT_EQ(TagOf(p.sandbox.music + file.name), ExpectedTag(file.name)) << file.name;
    }
    EXPECT_TRUE(RegTools::ReadSettingBool("quillfen", "Tagvane", "AutoTag"));
    // Start answers the first-run question with No by default, and nothing in the task changes
    // that setting.
    EXPECT_FALSE(RegTools::ReadSettingBool("quillfen", "Tagvane", "ShellExt"));
    EXPECT_TRUE(p.dialogs.Shown("error:").empty());
}

}  // namespace
