// The Win32 windows under Wine, driven by their controls as a user's input reaches them
// (messages to the controls: text set in an edit, a button's click, a list entry selected or
// checked, an arrow key), checking the bytes on disk and the values in the registry. The
// questions are answered by scripted dialogs; the progress window of a batch is the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "../forms/FakeDialogs.h"
#include "../forms/UserTask.h"
#include "Id3v2Fixtures.h"
#include "TestUtil.h"
#include "services/RegTools.h"
#include "ui/forms/Settings.h"
#include "ui/win32/Win32Desktop.h"
#include "ui/win32/Forms.h"

namespace {

using FormsTest::TFakeDialogs;
using TestUtil::Bytes;

// The same constants the program builds its settings key from, so the tests read, prepare and
// delete the key the program itself uses.
constexpr const char* kVendor = Forms::Settings::kVendor;
constexpr const char* kProduct = Forms::Settings::kProduct;

// Builds eight frames of 417 bytes, then an optional ID3v1 block. The header FF FB 90 says MPEG-1
// Layer III, 128 kbit/s, 44.1 kHz without padding, which gives 144 * 128000 / 44100 = 417 whole
// bytes a frame; another header would need another frame size. The rest of each frame stays zero,
// and TagField and HasTag rely on that to find no tag in an untagged file.
Bytes Mp3Bytes(const std::string& title = {}, const std::string& artist = {}) {
    Bytes data;
    for (int i = 0; i < 8; ++i) {
        Bytes frame(417, 0);
        frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90;
        data.insert(data.end(), frame.begin(), frame.end());
    }
    // With both texts empty the file gets no tag at all, not an empty one; several tests need that
    // difference. Title and artist must fit their 30 bytes each, starting at 3 and 33. They are
    // copied without a terminator, the zero fill pads them.
    if (!title.empty() || !artist.empty()) {
        Bytes tag(128, 0);
        tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
        std::copy(title.begin(), title.end(), tag.begin() + 3);
        std::copy(artist.begin(), artist.end(), tag.begin() + 33);
        // The last byte is the genre; 255 stands for none, while 0 would already name a genre.
        tag[127] = 255;
        data.insert(data.end(), tag.begin(), tag.end());
    }
    return data;
}

// The tag's text field at offset (30 bytes) without trailing zeros; empty without a tag.
std::string TagField(const std::string& path, std::size_t offset) {
    const Bytes data = TestUtil::ReadFile(path);
    // An untagged file from Mp3Bytes has a zero audio byte at this place, so the one letter is
    // enough here. The size is tested first, or the index would wrap around on a short file.
    if (data.size() < 128 || data[data.size() - 128] != 'T') {
        return {};
    }
    // Offsets in use are 3 for the title, 33 for the artist and 63 for the album. For 33 this
    // takes bytes 33 to 62 of the 128. The year at 93 is only four bytes long and cannot be read
    // this way.
    std::string field(data.end() - 128 + std::ptrdiff_t(offset), data.end() - 128 + std::ptrdiff_t(offset) + 30);
    // A field of zeros only gives npos, and npos + 1 wraps to 0, so the whole string is erased.
    // "X" followed by 29 zeros gives position 0 and is cut to one character.
    field.erase(field.find_last_not_of('\0') + 1);
    return field;
}
bool HasTag(const std::string& path) {
    const Bytes data = TestUtil::ReadFile(path);
    return data.size() >= 128 && data[data.size() - 128] == 'T' && data[data.size() - 127] == 'A';
}

// The registry outlives both TWinProgram and the test process, so it is cleared around each test,
// and also between rounds that need a fresh start. Whether the settings key exists decides if the
// program asks its first-run question, and Start queues an answer by the same condition.
void ResetSettings() {
    try {
        RegTools::DeleteSettingsKey(kVendor, kProduct);
        RegTools::RemoveShellVerb("mp3", "Tagvane");
    } catch (const std::exception&) {
        // Nothing was there.
    }
}

// The three windows as the program makes them, over scripted dialogs.
struct TWinProgram {
    // The folder keeps its trailing backslash: file paths are made by plain joining, and the
    // folder box is compared with this very text. Of the dialogs only the progress window is
    // passed on to the real ones; a test may replace that function again, as the cancel test does.
    TWinProgram() {
        music = dir.File("music") + "\\";
        std::filesystem::create_directories(TestUtil::PathOf(music));
        Win32::InitWindowing(GetModuleHandleW(nullptr));
        dialogs.progress = [this](const std::string& label, int count) {
            return realDialogs.StartProgress(label, count);
        };
        realDialogs.SetProgressDelay(0);
    }
    // The two dialogs go before the main window, whose form and handle they were given. The last
    // Pump empties the thread's message queue, which the next TWinProgram of the same process
    // would otherwise share with leftovers of this one.
    ~TWinProgram() {
        about.reset();
        options.reset();
        main.reset();
        Pump();
    }
    // Writes the file and returns its full path. Files a test wants in the list are written before
    // Start, which reads the folder.
    std::string Mp3(const std::string& name, const std::string& title = {}, const std::string& artist = {}) {
        TestUtil::WriteFile(music + name, Mp3Bytes(title, artist));
        return music + name;
    }
    // Makes the windows in the order they depend on each other: the options window takes the main
    // window's form and handle, the About box its handle, and the main window learns of both
    // before its own start step runs. An argument is the path of a file to open.
    void Start(std::vector<std::string> args = {}, bool firstRunYes = false) {
        // The first-run question comes only without a settings key. An answer queued when the key
        // is there, as in the second round of a loop or after a test wrote a setting beforehand,
        // would be left over and answer some later question. It goes to the front because this
        // question is the first one asked.
        if (!RegTools::SettingsKeyExists(kVendor, kProduct)) {
            dialogs.answers.push_front(firstRunYes);
        }
        main = std::make_unique<Win32::TMainWindow>(dialogs, system, std::move(args));
        options = std::make_unique<Win32::TOptionsWindow>(dialogs, main->Form().OptionsHost(), main->Handle());
        about = std::make_unique<Win32::TAboutWindow>(dialogs, system, main->Handle());
        main->SetDialogs(options.get(), about.get());
        main->Start();
        Pump();
    }
    // Handles every message waiting, as the program's loop does (the dialog navigation too).
    static void Pump() {
        MSG msg{};
        // Peeking ends when the queue is empty, where GetMessage would block the test. A quit
        // message is taken out and dropped, so it neither ends this loop early nor reaches a later
        // modal loop.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT) {
                Win32::DispatchMessageOf(msg);
            }
        }
    }
    // A key pressed while the focus is in field, through the program's message loop.
    void Press(HWND field, WPARAM key, bool alt = false) {
        // The messages are posted, not sent, because Tab, Enter, Escape and the Alt letters are
        // handled by the message loop before a control sees them; a sent message would go round
        // it. Down, character and up follow each other as with a real key. Bit 29 of lParam marks
        // Alt as held.
        const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        PostMessageW(field, down, key, alt ? (1 << 29) : 0);
        if (alt) {
            // The Alt letter travels as a character message in lower case: Press(field, 'T', true)
            // posts the key 'T' and the character 't'.
            PostMessageW(field, WM_SYSCHAR, WPARAM(std::tolower(int(key))), 1 << 29);
        } else if (key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB) {
            PostMessageW(field, WM_CHAR, key == VK_RETURN ? '\r' : key == VK_ESCAPE ? 27 : '\t', 0);
        }
        PostMessageW(field, alt ? WM_SYSKEYUP : WM_KEYUP, key, alt ? (1 << 29) : 0);
        Pump();
    }
    HWND H(const std::string& name) const {
        // Looks among the main window's controls only; those of the dialogs are found through
        // options->Find and about->Find. A missing control is recorded as a failure but does not
        // end the test, so the null handle goes on to the caller.
        const HWND hwnd = main->Find(name);
        EXPECT_NE(hwnd, nullptr) << name;
        return hwnd;
    }
    std::string Text(const std::string& name) const { return Win32::WindowText(H(name)); }
    bool Enabled(const std::string& name) const { return IsWindowEnabled(H(name)) != FALSE; }
    // The user types a new text into an edit field or the edit part of a combo box.
    void Type(HWND field, const std::string& text) {
        // GetComboBoxInfo fails for a plain edit field, which is then used as it is; for a combo
        // box the text goes to its inner edit control, where a user's typing would arrive. The
        // structure's size must be set first, or the call fails for combo boxes as well. The new
        // text replaces all of the old.
        COMBOBOXINFO combo{};
        combo.cbSize = sizeof(combo);
        if (GetComboBoxInfo(field, &combo)) {
            field = combo.hwndItem;
        }
        SendMessageW(field, WM_SETTEXT, 0, LPARAM(Win32::Wide(text).c_str()));
        Pump();
    }
    void Type(const std::string& name, const std::string& text) { Type(H(name), text); }
    void Click(HWND button) {
        // A user could not click a disabled button, so that is a failure here. The assertion
        // leaves only this helper; the test itself goes on.
        ASSERT_TRUE(IsWindowEnabled(button));
        // The click is sent, so the button's whole action, with any question or modal loop in it,
        // runs before this returns. Scripted answers therefore have to be queued before Click, not
        // after it.
        SendMessageW(button, BM_CLICK, 0, 0);
        Pump();
    }
    void Click(const std::string& name) { Click(H(name)); }
    void Key(const std::string& name, WPARAM key) {
        // Sent straight to the control, without the message loop's dialog navigation. That suits
        // keys the control handles itself, such as the arrows in the list; for Tab, Enter or Alt
        // letters use Press.
        SendMessageW(H(name), WM_KEYDOWN, key, 0);
        SendMessageW(H(name), WM_KEYUP, key, 0);
        Pump();
    }
    int Row(const std::string& text) const {
        LVFINDINFOW find{};
        find.flags = LVFI_STRING;
        const std::wstring wide = Win32::Wide(text);
        find.psz = wide.c_str();
        // The search starts before the first row (-1) and compares the whole text. Without a match
        // the result is -1, and a list view takes that index as all rows when an item's state is
        // set, so Select and Check must be given a name that is in the list.
        return int(SendMessageW(H("CheckListBox1"), LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)));
    }
    void Select(const std::string& text) {
        // Selected and focused are set together, as a click or an arrow key does it. The list's
        // notifications run within this call, so a question about an unsaved tag comes up here and
        // needs its answer queued beforehand.
        ListView_SetItemState(H("CheckListBox1"), Row(text), LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        Pump();
    }
    void Check(const std::string& text) {
        const HWND list = H("CheckListBox1");
        const int row = Row(text);
        // Flips the box, so a second Check of the same name takes the mark off again.
        ListView_SetCheckState(list, row, !ListView_GetCheckState(list, row));
        Pump();
    }
    // Part 0 shows the count of files or of checked files, part 1 the current file's name, part 2
    // how the ID3v2 tag relates to the fields. The message carries no buffer size, so the text
    // must stay below the 512 characters given here.
    std::string Status(int part) const {
        wchar_t text[512] = {};
        SendMessageW(H("StatusBar1"), SB_GETTEXTW, WPARAM(part), LPARAM(text));
        return Win32::Utf8(text);
    }
    int ListCount() const { return ListView_GetItemCount(H("CheckListBox1")); }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // dialogs and the system object outlive the windows using them, and the folder goes last, when
    // no window works in it any more.
    TestUtil::TempDir dir;
    std::string music;
    TFakeDialogs dialogs;
    // The owner window is given as a function, since no window exists yet when this member is
    // made.
    Win32::TDesktopDialogs realDialogs{[] { return GetActiveWindow(); }};
    Win32::TSystem system;
    std::unique_ptr<Win32::TMainWindow> main;
    std::unique_ptr<Win32::TOptionsWindow> options;
    std::unique_ptr<Win32::TAboutWindow> about;
};

class Win32Window : public ::testing::Test {
protected:
    // Cleared before the test too, because an earlier run that broke off may have left its keys. A
    // TWinProgram local to the test body is gone before TearDown, so whatever its closing stores
    // is removed as well.
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }
};

TEST_F(Win32Window, StartsOnAFileEditsAndSaves) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Morning", "Blue Lake");
    p.Mp3("b.mp3");
    // Only a.mp3 is given, yet its whole folder is listed, so the count below is 2.
    p.Start({a});
    EXPECT_EQ(p.Text("Edit1"), "Morning");
    EXPECT_EQ(p.Text("Edit2"), "Blue Lake");
    EXPECT_EQ(p.Text("ComboBox3"), p.music);
    EXPECT_EQ(p.ListCount(), 2);
    EXPECT_EQ(p.Status(0), "2 File(s) in folder");
    EXPECT_EQ(p.Status(1), "a.mp3");
    EXPECT_EQ(p.Text("Label21"), "MPEG-1 Layer-III");
    // a.mp3 is the first of two entries: the step back is off and the step forward on. Filling the
    // fields from a file must not count as a change, which the next check but one holds fast.
    EXPECT_FALSE(p.Enabled("Button5"));
    EXPECT_TRUE(p.Enabled("Button6"));
    EXPECT_FALSE(p.main->Form().TagChanged);

    p.Type("Edit1", "Evening");
    p.Type("ComboBox2", "7");
    EXPECT_TRUE(p.main->Form().TagChanged);
    p.Click("Button2");
    EXPECT_EQ(TagField(a, 3), "Evening");
    EXPECT_EQ(TagField(a, 33), "Blue Lake");
    const Bytes data = TestUtil::ReadFile(a);
    EXPECT_EQ(data[data.size() - 2], 7);  // the track byte
    EXPECT_FALSE(p.main->Form().TagChanged);
}

// Showing a read-only file changes nothing in it; Save and Remove are offered, and only the
// save takes the read-only attribute off, as on Linux.
TEST_F(Win32Window, ViewingAReadOnlyFileKeepsItsAttributeUntilSaved) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Morning");
    // The attribute is set after the file is written, since the write itself would fail on a
    // read-only file.
    TestUtil::MakeReadOnly(a);
    const auto readOnly = [&] {
        return (GetFileAttributesW(TestUtil::PathOf(a).c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
    };
    p.Start({a});
    EXPECT_EQ(p.Text("Edit1"), "Morning");
    EXPECT_TRUE(readOnly());
    EXPECT_TRUE(p.Enabled("Button2"));
    EXPECT_TRUE(p.Enabled("Button3"));
    p.Type("Edit1", "Evening");
    p.Click("Button2");
    EXPECT_EQ(TagField(a, 3), "Evening");
    EXPECT_FALSE(readOnly());
}

TEST_F(Win32Window, ArrowKeyStepAsksAboutAChangedTag) {
    // Each round has its own folder and windows. The settings key made in the first round is still
    // there in the second, so only the first one meets the first-run question, which Start takes
    // into account.
    for (const bool yes : {true, false}) {
        TWinProgram p;
        const auto a = p.Mp3("a.mp3", "Morning");
        const auto b = p.Mp3("b.mp3", "Noon");
        p.Start({a});
        p.Type("Edit3", "Album");
        // Replaces the whole queue, so the step below meets exactly this one answer.
        p.dialogs.answers = {yes};
        p.Key("CheckListBox1", VK_DOWN);
        EXPECT_EQ(p.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1u);
        // Offset 63 is the album. Yes must have written it before b.mp3 was loaded; No leaves the
        // 30 zeros of the original tag, read as an empty text.
        EXPECT_EQ(TagField(a, 63), yes ? "Album" : "");
        EXPECT_EQ(p.main->Form().CurrentFile, b);
        EXPECT_EQ(p.Text("Edit1"), "Noon");
        EXPECT_FALSE(p.Enabled("Button6"));
        p.Click("Button5");  // "<" back to a.mp3
        EXPECT_EQ(p.main->Form().CurrentFile, a);
    }
}

TEST_F(Win32Window, TextsReachTheTagAsOnLinux) {
    // The same bytes as the Qt window and the headless form: ISO-8859-1, "?" outside it.
    TWinProgram p;
    const auto a = p.Mp3("\xD0\xA3\xD1\x82\xD1\x80\xD0\xBE - Lake.mp3");  // a Cyrillic name
    p.Start({a});
    // The file has no tag, so the fields come from its name, split at " - ". The name has four
    // letters of two UTF-8 bytes each.
    EXPECT_EQ(p.Text("Edit1"), "\xD0\xA3\xD1\x82\xD1\x80\xD0\xBE");
    EXPECT_EQ(p.Text("Edit2"), "Lake");
    EXPECT_EQ(p.Status(1), "\xD0\xA3\xD1\x82\xD1\x80\xD0\xBE - Lake.mp3");
    // The literal is split because "c" is a hex digit and would be drawn into the escape before
    // it. The two accented letters become the single bytes DC and EF, the last character has no
    // place in ISO-8859-1.
    p.Type("Edit3", "\xC3\x9Cn\xC3\xAF" "code \xCE\xA9");
    p.Click("Button2");
    // One question mark for each character, not for each byte: eight bytes of UTF-8 give four.
    EXPECT_EQ(TagField(a, 3), "????");
    EXPECT_EQ(TagField(a, 63), "\xDCn\xEF" "code ?");
}

TEST_F(Win32Window, AnotherMonitorsDpiPlacesEveryControlAgain) {
    TWinProgram p;
    p.Start();
    const auto width = [&](const std::string& name) {
        RECT r{};
        GetWindowRect(p.H(name), &r);
        return r.right - r.left;
    };
    EXPECT_EQ(width("Edit1"), p.main->Scale(161));
    // Half as much again as now, so the test works from any starting value. From 96 it is 144: the
    // window is suggested as 705 by 720, and Edit1 goes from 161 to 242 pixels, as MulDiv rounds
    // 241.5 up.
    const UINT dpi = p.main->Dpi() * 3 / 2;
    RECT suggested{0, 0, MulDiv(470, int(dpi), 96), MulDiv(480, int(dpi), 96)};
    // The message is made up as the system sends it: the new value in both halves of wParam, the
    // suggested window rectangle behind lParam.
    SendMessageW(p.main->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(&suggested));
    EXPECT_EQ(p.main->Dpi(), dpi);
    EXPECT_EQ(width("Edit1"), MulDiv(161, int(dpi), 96));
    EXPECT_EQ(width("Label27"), MulDiv(115, int(dpi), 96));
    RECT client{};
    GetClientRect(p.main->Handle(), &client);
    // The client area must have grown along with the controls; ten pixels are left as slack. At
    // 144 the limit is 696 - 10 = 686, within the suggested window width of 705.
    EXPECT_GT(client.right, MulDiv(464, int(p.main->Dpi()), 96) - 10);
}

// The user's task through the Win32 controls.
class TWinUser : public FormsTest::IUser {
public:
    // Turns the shared task's steps into messages to the Win32 controls, so that
    // FormsTest::RunTask can drive this window without knowing it.
    explicit TWinUser(TWinProgram& p) : p_(p) {}
    void Type(const std::string& control, const std::string& text) override { p_.Type(Control(control), text); }
    void Click(const std::string& control) override { p_.Click(Control(control)); }
    void SelectEntry(const std::string& name) override { p_.Select(name); }
    void ToggleEntry(const std::string& name) override { p_.Check(name); }
    // Answers are taken from the front, so adding at the back keeps them in the order the task
    // expects its questions.
    void WillAnswer(bool yes) override { p_.dialogs.answers.push_back(yes); }

private:
    HWND Control(const std::string& name) {
        const std::string options = "Options.";
        // "Options.Edit1" means Edit1 of the options window; a name without the prefix is looked
        // up in the main window. Both windows have controls of the same names, so the prefix alone
        // tells them apart.
        return name.rfind(options, 0) == 0 ? p_.options->Find(name.substr(options.size())) : p_.H(name);
    }
    TWinProgram& p_;
};

TEST_F(Win32Window, TheSharedUserTaskLeavesTheSameBytesAndSettingsAsOnLinux) {
    TWinProgram p;
    for (const auto& file : FormsTest::kTaskFiles) {
        // An empty title makes Mp3Bytes leave out the tag, so the files marked as untagged start
        // without one.
        TestUtil::WriteFile(p.music + file.name,
                            Mp3Bytes(file.tagged ? std::string("Old ") + file.name : std::string()));
    }
    p.Start({p.music + "a.mp3"});
    TWinUser user(p);
    FormsTest::RunTask(user);
    for (const auto& file : FormsTest::kTaskFiles) {
        const Bytes data = TestUtil::ReadFile(p.music + file.name);
        ASSERT_GE(data.size(), 128u);
        // All 128 bytes are compared, padding, track and genre included, not only the texts a user
        // would see. The size check before it keeps the iterator within the data.
        EXPECT_EQ(std::string(data.end() - 128, data.end()), FormsTest::ExpectedTag(file.name)) << file.name;
    }
    EXPECT_TRUE(RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag"));
    EXPECT_FALSE(RegTools::ReadSettingBool(kVendor, kProduct, "ShellExt"));
    EXPECT_TRUE(p.dialogs.Shown("error:").empty());
}

TEST_F(Win32Window, FileNameSplitAndFlip) {
    TWinProgram p;
    p.Start({p.Mp3("Morning - Blue Lake.mp3")});
    EXPECT_EQ(p.Text("Edit1"), "Morning");
    EXPECT_EQ(p.Text("Edit2"), "Blue Lake");
    // The fields were filled from the name and the file has no tag yet, so they count as unsaved.
    EXPECT_TRUE(p.main->Form().TagChanged);
    p.Click("Button10");
    EXPECT_EQ(p.Text("Edit1"), "Blue Lake");
    EXPECT_EQ(p.Text("Edit2"), "Morning");
}

TEST_F(Win32Window, BatchWriteAndRemoveWithTheProgressWindow) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Morning");
    const auto b = p.Mp3("b.mp3");
    const auto c = p.Mp3("c.mp3", "Night");
    p.Start({a});
    p.Check("a.mp3");
    p.Check("c.mp3");
    EXPECT_EQ(p.main->Form().CheckedCount, 2);
    EXPECT_EQ(p.Status(0), "2 files selected");
    // With two files checked the fields no longer show one file's values. An empty field then
    // means "leave as it is" in the batch write.
    EXPECT_EQ(p.Text("Edit1"), "");
    EXPECT_EQ(p.Text("Label18"), "-");
    p.Type("Edit2", "X");
    p.dialogs.answers = {true};
    p.Click("Button2");
    EXPECT_EQ(p.dialogs.Shown("progress: Saving tags... 2").size(), 1u);
    // Only the artist was typed, so each checked file keeps its own title and gets the new artist;
    // b.mp3 was not checked and still has no tag.
    EXPECT_EQ(TagField(a, 3), "Morning");
    EXPECT_EQ(TagField(a, 33), "X");
    EXPECT_EQ(TagField(c, 3), "Night");
    EXPECT_EQ(TagField(c, 33), "X");
    EXPECT_FALSE(HasTag(b));
    // A batch that runs to its end clears the checks; the cancelled one in a later test keeps
    // them.
    EXPECT_EQ(p.main->Form().CheckedCount, 0);

    p.Click("Button8");  // "&Select": every entry checked
    EXPECT_EQ(p.main->Form().CheckedCount, 3);
    p.dialogs.answers = {true};
    p.Click("Button3");
    EXPECT_EQ(p.dialogs.Shown("warn: Remove all ID3-Tags?").size(), 1u);
    EXPECT_FALSE(HasTag(a));
    EXPECT_FALSE(HasTag(c));
}

// A v2.3 tag (title, artist "Real Artist", year 1997) at the start of an MP3 file, then an
// ID3v1 block with title v1Title when one is given.
std::string Id3v2Mp3(TWinProgram& p, const std::string& name, const std::string& title,
                     const std::string& v1Title = {}) {
    using namespace Id3v2Fixtures;
    // The 32 zero bytes after the last frame are padding, which a reader has to take as the end of
    // the frames.
    const Bytes tag = Tag(3, Frame(3, "TIT2", Latin1(title)) + Frame(3, "TPE1", Latin1("Real Artist")) +
                                 Frame(3, "TYER", Latin1("1997")) + Bytes(32, 0));
    Bytes file = v1Title.empty() ? Mp3Bytes() : Mp3Bytes(v1Title, "Real Artist");
    if (!v1Title.empty()) {
        // Byte 93 is where the ID3v1 year starts. With the same artist and year in both tags, only
        // the title differs, so a test can expect a tooltip on the title field and none on the
        // artist.
        std::copy_n("1997", 4, file.end() - 128 + 93);
    }
    // The ID3v2 tag goes in front of the audio, so the ID3v1 block stays the last 128 bytes, where
    // TagField looks for it.
    file.insert(file.begin(), tag.begin(), tag.end());
    TestUtil::WriteFile(p.music + name, file);
    return p.music + name;
}

TEST_F(Win32Window, TheId3v2PanelToolTipsAndButton) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Plain", "Artist");
    Id3v2Mp3(p, "b.mp3", "Real Title");
    Id3v2Mp3(p, "c.mp3", "Real Title", "Old Title");
    p.Start({a});
    // With no room given for the edges, this message only returns the number of parts.
    EXPECT_EQ(SendMessageW(p.H("StatusBar1"), SB_GETPARTS, 0, 0), 3);
    EXPECT_EQ(p.Text("Button12"), "ID3&v2");
    EXPECT_EQ(Win32::ToolTipText(p.H("Button12")), "Fill the fields from the file's ID3v2 tag");
    EXPECT_FALSE(p.Enabled("Button12"));
    EXPECT_EQ(p.Status(2), "");

    p.Select("b.mp3");
    // b.mp3 has no ID3v1 block, so the fields are filled from its ID3v2 tag at once. These values
    // are not in an ID3v1 tag yet, which is why the tag counts as changed.
    EXPECT_EQ(p.Text("Edit1"), "Real Title");
    EXPECT_EQ(p.Text("Edit2"), "Real Artist");
    EXPECT_EQ(p.Status(2), "from ID3v2");
    EXPECT_TRUE(p.main->Form().TagChanged);
    EXPECT_TRUE(p.Enabled("Button12"));

    p.Select("c.mp3");  // leaving b asks; No
    EXPECT_EQ(p.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1u);
    EXPECT_EQ(p.Status(2), "ID3v2 differs");
    // With both tags present the ID3v1 value is shown, and the ID3v2 one is only offered in the
    // tooltip until the button takes it over.
    EXPECT_EQ(p.Text("Edit1"), "Old Title");
    EXPECT_EQ(Win32::ToolTipText(p.H("Edit1")), "ID3v2: Real Title");
    EXPECT_EQ(Win32::ToolTipText(p.H("Edit2")), "");
    // Tab from the Year reaches the button.
    SetFocus(p.H("MaskEdit1"));
    p.Press(p.H("MaskEdit1"), VK_TAB);
    EXPECT_EQ(GetFocus(), p.H("Button12"));
    p.Click("Button12");
    EXPECT_EQ(p.Text("Edit1"), "Real Title");
    EXPECT_TRUE(p.main->Form().TagChanged);
    p.Click("Button2");
    EXPECT_EQ(TagField(p.music + "c.mp3", 3), "Real Title");
    EXPECT_EQ(p.Status(2), "ID3v2 matches");
    EXPECT_EQ(Win32::ToolTipText(p.H("Edit1")), "");
}

TEST_F(Win32Window, BatchFillFromId3v2WithTheProgressWindow) {
    TWinProgram p;
    const auto a = Id3v2Mp3(p, "a.mp3", "Real Title", "Old Title");
    const auto b = p.Mp3("b.mp3", "Night");
    // Kept to compare the whole file afterwards: without an ID3v2 tag to read from, b.mp3 must not
    // be rewritten at all.
    const Bytes bBefore = TestUtil::ReadFile(b);
    p.Start({a});
    p.Check("a.mp3");
    p.Check("b.mp3");
    EXPECT_TRUE(p.Enabled("Button12"));
    p.dialogs.answers = {true};
    p.Click("Button12");
    EXPECT_EQ(p.dialogs.Shown("confirm: Fill the ID3v1 tags of the checked files from their ID3v2 tags?").size(), 1u);
    EXPECT_EQ(p.dialogs.Shown("progress: Filling tags from ID3v2... 2").size(), 1u);
    EXPECT_EQ(TagField(a, 3), "Real Title");
    EXPECT_EQ(TestUtil::ReadFile(b), bBefore);
    EXPECT_EQ(p.dialogs.Shown("inform: 1 file(s) without a readable ID3v2 tag were left as they are.").size(), 1u);
    EXPECT_EQ(p.main->Form().CheckedCount, 0);
}

TEST_F(Win32Window, CheckBoxOfAnotherEntryMovesTheSelectionFirst) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Morning");
    const auto b = p.Mp3("b.mp3", "Noon");
    p.Start({a});
    p.Type("Edit1", "Changed");
    p.dialogs.answers = {true};
    // Ticking b.mp3 while a.mp3 has an unsaved title: the selection moves first, the question
    // about a.mp3 is answered and saved, and only then does the check count. Were the order
    // different, the changed title could be lost or end up in the wrong file.
    p.Check("b.mp3");
    EXPECT_EQ(p.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1u);
    EXPECT_EQ(TagField(a, 3), "Changed");
    EXPECT_EQ(p.main->Form().CurrentFile, b);
    // Row 1 is b.mp3, the second of the two files.
    EXPECT_TRUE(ListView_GetCheckState(p.H("CheckListBox1"), 1));
    EXPECT_EQ(p.main->Form().CheckedCount, 1);
    EXPECT_EQ(p.Text("Edit1"), "Noon");
}

// The real progress window, with Cancel clicked just before item cancelAt is done.
class TCancellingProgress : public Forms::IProgress {
public:
    TCancellingProgress(std::unique_ptr<Forms::IProgress> window, HWND main, int cancelAt)
        : window_(std::move(window)), main_(main), cancelAt_(cancelAt) {}
    bool Step(int done) override {
        if (done == cancelAt_) {
            // The progress window is looked for among all top-level windows of this class and
            // title. The main window is left out by its handle, and a window without a Cancel
            // button gives a null handle and is passed over.
            for (HWND top = FindWindowW(L"TagvaneWindow", L"Tagvane"); top != nullptr;
                 top = FindWindowExW(nullptr, top, L"TagvaneWindow", L"Tagvane")) {
                const HWND cancel = top != main_ ? FindWindowExW(top, nullptr, L"BUTTON", L"Cancel") : nullptr;
                if (cancel != nullptr) {
                    // Posted, so the click waits in the queue for the real window to handle its
                    // messages; whether to stop is decided by that window's own Step, whose result
                    // is handed on unchanged.
                    PostMessageW(cancel, BM_CLICK, 0, 0);
                }
            }
        }
        return window_->Step(done);
    }

private:
    std::unique_ptr<Forms::IProgress> window_;
    HWND main_;
    int cancelAt_;
};

TEST_F(Win32Window, CancelInTheProgressWindowStopsBeforeTheNextFile) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Morning");
    const auto b = p.Mp3("b.mp3", "Noon");
    p.Start({a});
    // Replaces the function set by TWinProgram's constructor, but still wraps the real window.
    // With cancelAt 1 the click is queued when the first of the two files is reported as done.
    p.dialogs.progress = [&p](const std::string& label, int count) -> std::unique_ptr<Forms::IProgress> {
        return std::make_unique<TCancellingProgress>(p.realDialogs.StartProgress(label, count),
                                                     p.main->Handle(), 1);
    };
    p.Click("Button8");  // all checked
    p.dialogs.answers = {true};
    p.Click("Button3");  // remove the tags of both
    EXPECT_FALSE(HasTag(a));
    EXPECT_TRUE(HasTag(b));
    EXPECT_TRUE(p.dialogs.Shown("error:").empty());
    EXPECT_EQ(p.main->Form().CheckedCount, 2);  // the checks stay
    // The main window must be usable again after the cancelled batch, not left disabled behind a
    // closed progress window.
    EXPECT_TRUE(IsWindowEnabled(p.main->Handle()));
}

TEST_F(Win32Window, YearFieldKeepsTheFocusWhenHalfFilledAndEscapeUndoes) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Morning");
    p.Start({a});
    const HWND year = p.H("MaskEdit1");
    SetFocus(year);
    p.Pump();
    p.Type(year, "19");
    SetFocus(p.H("Edit5"));  // leaving it half filled
    p.Pump();
    // The two digits typed are shown with blanks up to the four places of a year. The focus going
    // back to the field is checked next, since the user has to finish or undo the entry there.
    EXPECT_EQ(p.dialogs.Shown("error: '19  ' is not a valid year.").size(), 1u);
    EXPECT_EQ(GetFocus(), year);
    p.Press(year, VK_ESCAPE);
    EXPECT_EQ(Win32::WindowText(year), "");
    p.Click("Button2");  // saving the untouched empty year writes no half-filled one
    // Shown counts from the start of the program, so 1 means that the message from above is still
    // the only one.
    EXPECT_EQ(p.dialogs.Shown("error:").size(), 1u);
}

// A message-only window that notes whether a window is visible when its message comes: posted
// between two others, it tells what the first did before the second runs.
class TVisibilityProbe {
public:
    explicit TVisibilityProbe(HWND watched) : watched_(watched) {
        WNDCLASSW probeClass{};
        probeClass.lpfnWndProc = &Procedure;
        probeClass.hInstance = GetModuleHandleW(nullptr);
        probeClass.lpszClassName = L"TagvaneTestProbe";
        // The result is not checked, because the second probe of a process finds the class already
        // registered and can use it.
        RegisterClassW(&probeClass);
        hwnd_ = CreateWindowExW(0, L"TagvaneTestProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        // The window holds the address of this object, so a probe must stay where it was made
        // until its destructor destroys the window. Messages that come during creation, before
        // this line, find a null pointer and go to the default procedure.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TVisibilityProbe() { DestroyWindow(hwnd_); }
    void Post() { PostMessageW(hwnd_, WM_APP, 0, 0); }
    bool seenVisible = false;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* probe = reinterpret_cast<TVisibilityProbe*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_APP && probe != nullptr) {
            probe->seenVisible = IsWindowVisible(probe->watched_) != FALSE;
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND watched_;
    HWND hwnd_;
};

TEST_F(Win32Window, EscapeClosesNeitherDialogAndTheAboutBoxIgnoresClose) {
    TWinProgram p;
    p.Start();
    const struct {
        Win32::TWindow* dialog;
        const char* ok;
        bool close;  // the close request too: the About box has no way but "&OK"
    } cases[] = {{p.options.get(), "Button3", false}, {p.about.get(), "FlatButton1", true}};
    for (const auto& c : cases) {
        // All messages are queued before the modal loop starts, which then takes them in this
        // order: Escape, for the About box the close request, the probe, the click on the button.
        // A dialog closed too early would not be visible when the probe's message is handled. The
        // final click is what ends the loop; without it ShowModal would not return.
        TVisibilityProbe probe(c.dialog->Handle());
        PostMessageW(c.dialog->Find(c.ok), WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageW(c.dialog->Find(c.ok), WM_KEYUP, VK_ESCAPE, 0);
        if (c.close) {
            PostMessageW(c.dialog->Handle(), WM_CLOSE, 0, 0);
        }
        probe.Post();
        PostMessageW(c.dialog->Find(c.ok), BM_CLICK, 0, 0);
        c.dialog->ShowModal(p.main->Handle());
        EXPECT_TRUE(probe.seenVisible) << c.ok;
        EXPECT_FALSE(IsWindowVisible(c.dialog->Handle())) << c.ok;
    }
}

TEST_F(Win32Window, FirstRunAnsweredYesAndNo) {
    for (const bool yes : {true, false}) {
        // The first round leaves a settings key behind, and with that key the second round would
        // get no first-run question.
        ResetSettings();
        TWinProgram p;
        p.Start({}, yes);
        EXPECT_EQ(p.dialogs.Shown("confirm: Welcome to Tagvane!").size(), 1u);
        EXPECT_EQ(RegTools::ReadSettingBool(kVendor, kProduct, "ShellExt"), yes);
        EXPECT_FALSE(RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag"));
        EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir"), "C:\\");
        EXPECT_EQ(SendMessageW(p.options->Find("CheckBox1"), BM_GETCHECK, 0, 0) == BST_CHECKED, yes);
        EXPECT_EQ(Win32::WindowText(p.options->Find("Edit1")), "C:\\");
        EXPECT_EQ(p.Text("ComboBox3"), "C:\\");
        EXPECT_FALSE(p.Enabled("Button4"));  // "up" on a drive's root
    }
}

TEST_F(Win32Window, OptionsStoreAtOnce) {
    TWinProgram p;
    p.Start();
    // The options window is never shown in this test; its controls take messages while hidden,
    // too.
    p.Click(p.options->Find("CheckBox1"));  // shell extension on
    EXPECT_TRUE(RegTools::ReadSettingBool(kVendor, kProduct, "ShellExt"));
    wchar_t command[1024] = {};
    // The size is in bytes, not characters, as the registry call expects it.
    DWORD size = sizeof(command);
    std::string fileClass;
    // The menu entry is stored under the file class that belongs to the extension, so the key's
    // path is built from the class returned here rather than from a fixed name.
    RegTools::EnsureFileClass("mp3", "mp3file", fileClass);
    const std::wstring key = L"Software\\Classes\\" + Win32::Wide(fileClass) + L"\\shell\\Tagvane\\command";
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, command, &size),
              ERROR_SUCCESS);
    EXPECT_NE(std::wstring(command).find(Win32::Wide(p.system.ProgramPath())), std::wstring::npos);
    p.Click(p.options->Find("CheckBox1"));  // and off
    EXPECT_FALSE(RegTools::ReadSettingBool(kVendor, kProduct, "ShellExt"));
    // Without a buffer the call only tells whether the value is there, which it must not be after
    // the box is cleared.
    EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);

    p.Click(p.options->Find("CheckBox2"));  // auto-save
    EXPECT_TRUE(RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag"));
    // The stored folder is compared without the trailing backslash that music carries.
    const std::string folder = p.music.substr(0, p.music.size() - 1);
    p.Type(p.options->Find("Edit1"), folder);
    p.Click(p.options->Find("Button3"));  // "&OK"
    EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir"), folder);
    EXPECT_EQ(p.main->Form().OpenDialogFolder(), folder);
}

// The Options list shows the stored page; the user's choice (the arrow key on the closed
// list) stores the next page and shows the file again in it, as on Linux.
TEST_F(Win32Window, TheCodePageListStoresTheChosenPage) {
    // Written before the windows are made, so the program starts with this page. It also creates
    // the settings key, and Start therefore queues no first-run answer.
    RegTools::WriteSettingString(kVendor, kProduct, "CodePage", "windows-1250");
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "\xCF\xF0\xE8\xE2\xE5\xF2");  // "Привет" in windows-1251
    p.Start({a});
    const HWND list = p.options->Find("ComboBox1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 14);
    EXPECT_EQ(Win32::WindowText(list), "windows-1250");
    // The bytes in windows-1250, as iconv reads them: Ďđčâĺň
    EXPECT_EQ(p.Text("Edit1"), "\xC4\x8E\xC4\x91\xC4\x8D\xC3\xA2\xC4\xBA\xC5\x88");
    SetFocus(list);
    // One step down on the closed list goes to the entry after windows-1250. The file's bytes are
    // unchanged; the same six are only read in the other page, which turns the title into the word
    // they were written as.
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(list, WM_KEYUP, VK_DOWN, 0);
    TWinProgram::Pump();
    EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "CodePage"), "windows-1251");
    EXPECT_EQ(p.Text("Edit1"), "Привет");
}

TEST_F(Win32Window, KeysMoveAndPressAsInTheQtWindow) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Morning");
    p.Start({a});
    // Enter in a field presses "...", the default button: the open dialog (cancelled here).
    SetFocus(p.H("Edit1"));
    p.Press(p.H("Edit1"), VK_RETURN);
    EXPECT_EQ(p.dialogs.Shown("open: " + p.music + "|MP3-Files|*.mp3").size(), 1u);
    // Tab follows the written order: Song, Artist, Flip.
    p.Press(p.H("Edit1"), VK_TAB);
    EXPECT_EQ(GetFocus(), p.H("Edit2"));
    p.Press(p.H("Edit2"), VK_TAB);
    EXPECT_EQ(GetFocus(), p.H("Button10"));
    // Alt+T and Alt+S go to the labels' fields, not to "Save &Tag" and "&Select".
    p.Press(GetFocus(), 'T', true);
    // The focus may lie in the combo box itself or in the edit control inside it, so the parent is
    // accepted as well.
    EXPECT_EQ(GetAncestor(GetFocus(), GA_PARENT) == p.H("ComboBox2") || GetFocus() == p.H("ComboBox2"), true);
    p.Press(GetFocus(), 'S', true);
    EXPECT_EQ(GetFocus(), p.H("Edit1"));
    EXPECT_EQ(TagField(a, 3), "Morning");  // nothing was saved by a key
}

TEST_F(Win32Window, OptionsFolderBrowserAndLeavingTheFolderBox) {
    TWinProgram p;
    p.Start();
    const HWND edit = p.options->Find("Edit1");
    // A folder that does not exist below the music folder. Focus goes into the box and out again,
    // as the check happens on leaving it.
    p.Type(edit, p.music + "nowhere");
    SetFocus(edit);
    SetFocus(p.options->Find("CheckBox2"));  // leaving the box empties an invalid folder
    p.Pump();
    EXPECT_EQ(Win32::WindowText(edit), "");
    const std::string folder = p.music.substr(0, p.music.size() - 1);
    // The scripted folder dialog returns this entry when the browse button opens it.
    p.dialogs.folders = {folder};
    p.Click(p.options->Find("Button2"));
    EXPECT_EQ(p.dialogs.Shown("browse: Please select a folder...").size(), 1u);
    EXPECT_EQ(Win32::WindowText(edit), folder);
    p.dialogs.answers = {true};
    p.Click(p.options->Find("Button1"));  // remove from Registry
    EXPECT_EQ(p.dialogs.Shown("confirm: Do you want to remove all Tagvane registry entries?").size(), 1u);
    EXPECT_FALSE(RegTools::SettingsKeyExists(kVendor, kProduct));
}

TEST_F(Win32Window, AboutClosesByItsButton) {
    TWinProgram p;
    p.Start();
    // The click waits in the queue until the dialog's own loop runs.
    PostMessageW(p.about->Find("FlatButton1"), BM_CLICK, 0, 0);
    // Opens the About box and returns only when its modal loop has ended. Without the click queued
    // above, the test would hang here.
    p.Click("Button1");
    EXPECT_FALSE(IsWindowVisible(p.about->Handle()));
    EXPECT_TRUE(IsWindowEnabled(p.main->Handle()));
    // Any mouse button on a link opens its target; the readme is the one beside the program.
    SendMessageW(p.about->Find("URLLabel2"), WM_RBUTTONDOWN, 0, 0);
    SendMessageW(p.about->Find("URLLabel1"), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(p.dialogs.Shown("document: mailto:tagvane@example.org").size(), 1u);
    EXPECT_EQ(p.dialogs.Shown("file: " + p.system.ProgramFolder() + "\\readme.htm").size(), 1u);
}

TEST_F(Win32Window, AFileHeldWithoutSharingShowsTheErrorBox) {
    TWinProgram p;
    const auto a = p.Mp3("a.mp3", "Morning");
    // Share mode 0 keeps every other open of the file out while the handle lives. It is taken
    // before Start and given back right after, so that the temporary folder can be removed.
    const HANDLE held = CreateFileW(Win32::Wide(a).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    p.Start({a});
    CloseHandle(held);
    EXPECT_EQ(p.dialogs.Shown("error:").size(), 1u);
    EXPECT_EQ(p.Text("Edit1"), "");
    EXPECT_EQ(p.ListCount(), 0);  // the start step ended at the error
}

// A file tagged with a title, a track and a genre byte.
std::string TaggedMp3(TWinProgram& p, const std::string& name, const std::string& title, int track,
                      int genre) {
    // The title must not be empty: Mp3Bytes would then add no tag, and the three bytes below would
    // land in the audio.
    Bytes data = Mp3Bytes(title);
    // A zero in byte 125 marks the ID3v1.1 form, in which byte 126 is the track number and not the
    // end of the comment.
    data[data.size() - 3] = 0;
    data[data.size() - 2] = static_cast<unsigned char>(track);
    data[data.size() - 1] = static_cast<unsigned char>(genre);
    TestUtil::WriteFile(p.music + name, data);
    return p.music + name;
}

// Gives a null handle when the window is not a combo box, as the zeroed structure is then left as
// it was.
HWND EditPart(HWND combo) {
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof(parts);
    GetComboBoxInfo(combo, &parts);
    return parts.hwndItem;
}

std::string EntryText(HWND combo, int index) {
    wchar_t text[256] = {};
    // The text needs room for its terminator, so 255 characters are the most. For an index outside
    // the list the length is -1, which passes this test; the next call then copies nothing and the
    // result is empty as well.
    if (SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0) >= 256) {
        return {};
    }
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(text));
    return Win32::Utf8(text);
}

TEST_F(Win32Window, BoxesStepFromTheShownValueAndTheWheelNeedsTheFocus) {
    enum TInput { Down, Up, WheelDown, WheelUp };
    struct TCase {
        const char* box;
        TInput input;
        bool focused;
        int step;  // 0: nothing changes
    };
    // Down and wheel down go to the next entry, up and wheel up to the one before. Without the
    // focus the wheel must change nothing, which step 0 stands for.
    const TCase cases[] = {
        {"ComboBox1", Down, true, +1},       {"ComboBox1", Up, true, -1},
        {"ComboBox1", WheelDown, true, +1},  {"ComboBox1", WheelUp, true, -1},
        {"ComboBox1", WheelDown, false, 0},  {"ComboBox1", WheelUp, false, 0},
        {"ComboBox2", Down, true, +1},       {"ComboBox2", Up, true, -1},
        {"ComboBox2", WheelDown, true, +1},  {"ComboBox2", WheelUp, true, -1},
        {"ComboBox2", WheelDown, false, 0},  {"ComboBox2", WheelUp, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " input " + std::to_string(c.input) +
                     (c.focused ? " focused" : " no focus"));
        ResetSettings();
        TWinProgram p;
        const auto a = TaggedMp3(p, "a.mp3", "One", 4, 13);  // Pop
        const auto b = TaggedMp3(p, "b.mp3", "Two", 7, 17);  // Rock
        p.Start({a});
        // The step must start from the value now shown. With a.mp3 loaded first, a box still
        // counting from its earlier position would step from track 4 or Pop instead of track 7 or
        // Rock.
        p.Select("b.mp3");  // a load: the boxes show b's values
        const HWND box = p.H(c.box);
        const std::string shown = std::string(c.box) == "ComboBox1" ? "Rock" : "7";
        ASSERT_EQ(p.Text(c.box), shown);
        const auto at = int(SendMessageW(box, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(Win32::Wide(shown).c_str())));
        // At least 1, so that the entry before it exists for the steps up.
        ASSERT_GE(at, 1);
        const std::string expected = EntryText(box, at + c.step);
        SetFocus(c.focused ? box : p.H("CheckListBox1"));
        p.Pump();
        const HWND edit = EditPart(box);
        if (c.input == Down || c.input == Up) {
            p.Press(edit, c.input == Down ? VK_DOWN : VK_UP);
        } else {
            RECT r{};
            GetWindowRect(edit, &r);
            // The distance is in the high word of wParam, negative for a turn towards the user;
            // lParam holds screen coordinates, here the middle of the edit part. The message goes
            // to the control under the pointer, whether or not it has the focus.
            SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, c.input == WheelDown ? -WHEEL_DELTA : WHEEL_DELTA),
                         MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            p.Pump();
        }
        EXPECT_EQ(p.Text(c.box), expected);
        EXPECT_EQ(p.main->Form().TagChanged, c.step != 0);
        if (c.step != 0) {
            p.Click("Button2");
            const Bytes data = TestUtil::ReadFile(b);
            if (std::string(c.box) == "ComboBox2") {
                // For example, track 7 with one step down is saved as byte 8, with one step up as
                // 6.
                EXPECT_EQ(int(data[data.size() - 2]), 7 + c.step);
            }
            // Going to the other file and back makes the form read b.mp3 again, so the value
            // checked is the one on disk.
            p.Select("a.mp3");
            p.Select("b.mp3");
            EXPECT_EQ(p.Text(c.box), expected);  // read back from the file
        }
    }
}

TEST_F(Win32Window, TheWheelOverTheFolderBoxWithoutFocusOpensNothing) {
    TWinProgram p;
    // The subfolder gives the folder box another folder it could wrongly step to; opening it would
    // change the folder and the list count checked below.
    std::filesystem::create_directories(TestUtil::PathOf(p.music + "sub"));
    const auto a = p.Mp3("a.mp3", "One");
    p.Start({a});
    SetFocus(p.H("CheckListBox1"));
    const HWND edit = EditPart(p.H("ComboBox3"));
    for (int i = 0; i < 2; ++i) {
        SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
        p.Pump();
    }
    EXPECT_EQ(p.Text("ComboBox3"), p.music);
    EXPECT_EQ(p.main->Form().CurrentFolder, p.music);
    EXPECT_EQ(p.ListCount(), 1);
}

// The clipboard holds text; the user presses Ctrl+V in field, all selected first or not.
void Paste(TWinProgram& p, const std::string& field, const std::string& text, bool selectAll) {
    const std::wstring wide = Win32::Wide(text);
    ASSERT_TRUE(OpenClipboard(p.main->Handle()));
    EmptyClipboard();
    // The clipboard needs movable memory, with room for the closing zero. After SetClipboardData
    // the system owns the block, so it is not freed here.
    const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    std::copy_n(wide.c_str(), wide.size() + 1, static_cast<wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
    const HWND edit = p.H(field);
    SetFocus(edit);
    const auto length = GetWindowTextLengthW(edit);
    // Either the whole text is selected and will be replaced, or the selection is empty at the end
    // and the paste is added there.
    SendMessageW(edit, EM_SETSEL, selectAll ? 0 : length, length);
    PostMessageW(edit, WM_CHAR, 0x16, 1);  // Ctrl+V as the edit control gets it
    p.Pump();
}

TEST_F(Win32Window, PasteGoesInAsOneLineAsFarAsItFits) {
    struct TCase {
        const char* name;
        const char* field;
        std::size_t offset;
        std::string before;
        bool selectAll;
        std::string pasted;
        std::string after;
    };
    // The limit is 30 characters a field. "One" leaves room for 27 of the 31 pasted, a full field
    // takes none. A CR LF pair becomes one blank, a lone CR, LF or tab one each.
    const TCase cases[] = {
        {"31 over all", "Edit3", 63, "Album", true, std::string(31, 'x'), std::string(30, 'x')},
        {"300 over all", "Edit3", 63, "Album", true, std::string(300, 'y'), std::string(30, 'y')},
        {"29 over all", "Edit3", 63, "Album", true, std::string(29, 'z'), std::string(29, 'z')},
        {"at the end, the rest fits", "Edit1", 3, "One", false, std::string(31, 'x'), "One" + std::string(27, 'x')},
        {"into a full field", "Edit1", 3, std::string(30, 'a'), false, "b", std::string(30, 'a')},
        {"line breaks and tabs", "Edit2", 33, "Artist", true, "a\r\nb\tc\nd\re", "a b c d e"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        TWinProgram p;
        const auto a = p.Mp3("a.mp3", "One");
        p.Start({a});
        // Typed only where the field does not hold the wanted text already, as the title "One"
        // does from the file.
        if (p.Text(c.field) != c.before) {
            p.Type(c.field, c.before);
        }
        Paste(p, c.field, c.pasted, c.selectAll);
        EXPECT_EQ(p.Text(c.field), c.after);
        p.Click("Button2");
        // The tag must hold just what the field shows, so nothing cut off by the limit may reach
        // the file.
        EXPECT_EQ(TagField(a, c.offset), c.after);
    }
}

TEST_F(Win32Window, MainWindowHasSystemMenuMinimiseAndCloseOnly) {
    TWinProgram p;
    p.Start();
    // The styles are read from the finished window, so they are the ones the user meets, whatever
    // it was asked for at creation.
    const auto style = DWORD(GetWindowLongW(p.main->Handle(), GWL_STYLE));
    EXPECT_NE(style & WS_CAPTION, 0u);
    EXPECT_NE(style & WS_SYSMENU, 0u);  // its Close as well
    EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);
    EXPECT_EQ(style & WS_THICKFRAME, 0u);  // a fixed border: no sizing either
}

}  // namespace
