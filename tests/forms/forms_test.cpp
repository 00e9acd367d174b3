// The form logic of the three windows over headless controls: the user's tasks, with the
// bytes they leave in the files and the settings they store.
#include <gtest/gtest.h>

#include <map>

#include "FormsRig.h"
#include "UserTask.h"
#include "analysis/MP3Tools.h"

using namespace FormsTest;

namespace {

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
    EXPECT_FALSE(p.c.Button5.Enabled());
    EXPECT_FALSE(p.c.Button6.Enabled());
    EXPECT_EQ(p.c.Label18.Caption(), "-");
    EXPECT_EQ(p.c.ComboBox1.ItemCount(), 149);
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
    EXPECT_EQ(p.c.CheckListBox1.ItemIndex(), 1);
    EXPECT_TRUE(p.c.Button5.Enabled());
    EXPECT_FALSE(p.c.Button6.Enabled());
    EXPECT_TRUE(p.c.Button2.Enabled());
    EXPECT_EQ(p.c.Label18.Caption(), std::to_string(8 * 417 + 128) + " Bytes");
    EXPECT_EQ(p.c.Label21.Caption(), "MPEG-1 Layer-III");
    EXPECT_EQ(p.c.StatusBar1.PanelText(1), "2.mp3");
}

TEST(FormsEdit, LeavingAChangedFileAsksAndSavesOnYes) {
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
    p.c.Button6.Click();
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
    for (const auto& c : cases) {
        TProgram p;
        p.Start({Mp3(p.sandbox.music + c.name)});
        EXPECT_EQ(p.c.Edit1.Text(), c.song) << c.name;
        EXPECT_EQ(p.c.Edit2.Text(), c.artist) << c.name;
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
    EXPECT_EQ(TitleOf(tag), "\xDCn\xEF" "code ?");  // ISO-8859-1, "?" outside it
    EXPECT_EQ(YearOf(tag), "2001");
    EXPECT_FALSE(p.w().TagChanged);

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
    p.c.MaskEdit1.Type("19");
    p.c.Button2.Click();
    EXPECT_EQ(p.dialogs.Shown("error: '19  ' is not a valid year.").size(), 1u);
    EXPECT_EQ(YearOf(TagOf(a)), "1999");
    EXPECT_GT(p.c.MaskEdit1.focusCount, 0);
}

TEST(FormsBatch, CheckBoxOfAnotherEntryMovesTheSelectionFirst) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    const auto b = Mp3(p.sandbox.music + "b.mp3", &kTagged);
    p.Start({a});
    p.c.Edit1.Type("Changed");
    p.dialogs.answers = {true};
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
    EXPECT_EQ(p.dialogs.Shown("warn: Really delete ID3-Tag?").size(), 1u);
    EXPECT_EQ(TagOf(a), "");
    EXPECT_EQ(p.c.Edit1.Text(), "a");  // reloaded: the name stands in for the song
}

TEST(FormsNav, StepsWithTheArrowsAndUp) {
    TProgram p;
    Mp3(p.sandbox.music + "1.mp3");
    const auto two = Mp3(p.sandbox.music + "2.mp3", &kTagged);
    Mp3(p.sandbox.music + "3.mp3", &kTagged);
    p.Start({two});
    p.c.Button6.Click();
    EXPECT_EQ(p.w().CurrentFile, p.sandbox.music + "3.mp3");
    EXPECT_FALSE(p.c.Button6.Enabled());
    p.c.Button5.Click();
    p.dialogs.answers = {false};
    p.c.Button5.Click();  // 2.mp3 has no tag-from-name change; 1.mp3 is reached
    EXPECT_EQ(p.w().CurrentFile, p.sandbox.music + "1.mp3");
    EXPECT_FALSE(p.c.Button5.Enabled());
    p.c.Button4.Click();  // up
    EXPECT_EQ(p.w().CurrentFolder, p.sandbox.home);
    EXPECT_FALSE(p.c.Button5.Enabled());
    EXPECT_EQ(p.w().CurrentFile, p.sandbox.music + "1.mp3");
}

TEST(FormsNav, TypedFolderTextListsAValidFolderOnly) {
    TProgram p;
    Mp3(p.sandbox.music + "x.mp3");
    p.Start();
    p.c.ComboBox3.Type(p.sandbox.music);
    EXPECT_EQ(p.w().CurrentFolder, p.sandbox.music);
    EXPECT_EQ(p.c.CheckListBox1.Count(), 1);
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
    EXPECT_EQ(p.dialogs.Shown("open: " + p.sandbox.home + "|MP3-Files|*.mp3").size(), 1u);
    EXPECT_EQ(p.w().CurrentFile, b);
    EXPECT_EQ(p.c.CheckListBox1.ItemIndex(), 0);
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
    EXPECT_EQ(p.c.Edit1.Text(), "");
    p.c.Edit2.Type("X");
    p.dialogs.answers = {true};
    p.c.Button2.Click();
    EXPECT_EQ(p.dialogs.Shown("confirm: Multiple files selected! Save ID3-Tag?").size(), 1u);
    EXPECT_EQ(p.dialogs.Shown("progress: Saving tags... 2").size(), 1u);
    EXPECT_EQ(ArtistOf(TagOf(a)), "X");
    EXPECT_EQ(TitleOf(TagOf(a)), "Morning");
    EXPECT_EQ(YearOf(TagOf(a)), "1999");
    EXPECT_EQ(ArtistOf(TagOf(b)), "X");
    EXPECT_EQ(TitleOf(TagOf(b)), "");
    EXPECT_EQ(p.w().CheckedCount, 0);
}

TEST(FormsBatch, CancelStopsBeforeTheNextFile) {
    TProgram p;
    const auto a = Mp3(p.sandbox.music + "a.mp3", &kTagged);
    const auto b = Mp3(p.sandbox.music + "b.mp3", &kTagged);
    p.Start({a});
    p.c.Button8.Click();  // Select: all checked
    EXPECT_EQ(p.w().CheckedCount, 2);
    p.dialogs.answers = {true};
    p.dialogs.cancelAt = 1;
    p.c.Button3.Click();
    EXPECT_EQ(TagOf(a), "");
    EXPECT_NE(TagOf(b), "");
    EXPECT_TRUE(p.dialogs.Shown("error:").empty());
    EXPECT_EQ(p.w().CheckedCount, 2);  // the checks stay
}

TEST(FormsOptions, FirstRunAnsweredYesOrNo) {
    for (const bool yes : {true, false}) {
        TProgram p;
        p.Start({}, yes);
        EXPECT_EQ(p.dialogs.Shown("confirm: Welcome to Tagvane!\n\rDo you want").size(), 1u);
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
    p.c.O_Edit1.Leave();
    EXPECT_EQ(p.c.O_Edit1.Text(), "");
    p.dialogs.folders = {p.sandbox.music.substr(0, p.sandbox.music.size() - 1)};
    p.c.O_Button2.Click();
    p.c.O_Button3.Click();
    EXPECT_EQ(p.optionsClosed, 1);
    EXPECT_EQ(RegTools::ReadSettingString("quillfen", "Tagvane", "DefaultDir"),
              p.sandbox.music.substr(0, p.sandbox.music.size() - 1));
    EXPECT_EQ(p.w().OpenDialogFolder(), p.sandbox.music.substr(0, p.sandbox.music.size() - 1));
}

TEST(FormsOptions, RemoveFromRegistryDeletesTheKey) {
    TProgram p;
    p.Start({}, true);
    p.dialogs.answers = {true};
    p.c.O_Button1.Click();
    EXPECT_FALSE(RegTools::SettingsKeyExists("quillfen", "Tagvane"));
    EXPECT_TRUE(p.c.O_CheckBox1.Checked());  // the controls keep their state
}

TEST(FormsAbout, LinksOpenTheirTargets) {
    TProgram p;
    p.Start();
    p.form4->URLLabelPress(Forms::TForm4::LinkTarget(0));
    p.form4->URLLabelPress(Forms::TForm4::LinkTarget(1));
    EXPECT_EQ(p.dialogs.Shown("file: /opt/tagvane/bin/readme.htm").size(), 1u);
    EXPECT_EQ(p.dialogs.Shown("document: mailto:tagvane@example.org").size(), 1u);
    int closed = 0;
    p.form4->Close = [&closed] { ++closed; };
    p.form4->FlatButton1Click();
    EXPECT_EQ(closed, 1);
}

// The user's task over the headless controls.
class THeadlessUser : public IUser {
public:
    explicit THeadlessUser(TProgram& p) : p_(p) {}
    void Type(const std::string& control, const std::string& text) override {
        if (control == "MaskEdit1") {
            p_.c.MaskEdit1.Type(text);
        } else if (control == "ComboBox1" || control == "ComboBox2" || control == "ComboBox3") {
            (control == "ComboBox1" ? p_.c.ComboBox1 : control == "ComboBox2" ? p_.c.ComboBox2 : p_.c.ComboBox3).Type(text);
        } else {
            Edits().at(control)->Type(text);
        }
    }
    void Click(const std::string& control) override {
        if (control == "Options.CheckBox2") {
            p_.c.O_CheckBox2.Click();
        } else {
            Buttons().at(control)->Click();
        }
    }
    void SelectEntry(const std::string& name) override { p_.ClickEntry(name); }
    void ToggleEntry(const std::string& name) override { p_.ToggleCheck(name); }
    void WillAnswer(bool yes) override { p_.dialogs.answers.push_back(yes); }

private:
    std::map<std::string, H::TEdit*> Edits() {
        return {{"Edit1", &p_.c.Edit1}, {"Edit2", &p_.c.Edit2}, {"Edit3", &p_.c.Edit3}, {"Edit5", &p_.c.Edit5}};
    }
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
        tag.title = std::string("Old ") + file.name;
        Mp3(p.sandbox.music + file.name, file.tagged ? &tag : nullptr);
    }
    p.Start({p.sandbox.music + "a.mp3"});
    THeadlessUser user(p);
    RunTask(user);
    for (const auto& file : kTaskFiles) {
        EXPECT_EQ(TagOf(p.sandbox.music + file.name), ExpectedTag(file.name)) << file.name;
    }
    EXPECT_TRUE(RegTools::ReadSettingBool("quillfen", "Tagvane", "AutoTag"));
    EXPECT_FALSE(RegTools::ReadSettingBool("quillfen", "Tagvane", "ShellExt"));
    EXPECT_TRUE(p.dialogs.Shown("error:").empty());
}

}  // namespace
