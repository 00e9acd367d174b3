// The three forms over headless controls, with scripted dialogs and a private home folder
// and settings store: the form logic runs as in the program, without any window system.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "services/RegTools.h"
#include "ui/forms/Settings.h"
#include "FakeDialogs.h"
#include "ui/forms/Desktop.h"
#include "ui/forms/Headless.h"
#include "ui/forms/Main.h"
#include "ui/forms/frmInfo.h"
#include "ui/forms/frmOptions.h"

namespace FormsTest {

namespace H = Forms::Headless;

// Fixed answers in place of the real platform: the program paths are constants, and the working
// and the default folder are both the test's home, so a start without arguments lists home.
class TTestSystem : public Forms::ISystem {
public:
    // Empty until TProgram's constructor copies the sandbox's home in; both folder methods return
    // it as it stands.
    std::string home;
    std::string ProgramPath() const override { return "/opt/tagvane/bin/tagvane"; }
    std::string ProgramFolder() const override { return "/opt/tagvane/bin"; }
    std::string WorkingFolder() const override { return home; }
    std::string DefaultFolder() const override { return home; }
    // The result holds indices into texts, not texts: order[k] is the entry that belongs at place
    // k, so {"b", "A"} gives {1, 0}.
    std::vector<std::size_t> NameOrder(const std::vector<std::string>& texts) const override {
        std::vector<std::size_t> order(texts.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        // A stable sort keeps names that differ in letter case only, such as "A.mp3" and "a.mp3",
        // in the order they came in, so tests get the same list on each run.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return Lower(texts[a]) < Lower(texts[b]); });
        return order;
    }

private:
    // Folds A to Z only, whatever the locale; the bytes of other UTF-8 characters stay and compare
    // by value.
    static std::string Lower(std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = char(c - 'A' + 'a');
            }
        }
        return text;
    }
};

// A private home (with a music folder) and settings store, for one test.
struct TSandbox {
    TSandbox() {
        // The trailing slash is part of the value: tests append file names to it and compare it
        // with CurrentFolder.
        home = dir.File("home/");
        music = home + "music/";
        std::filesystem::create_directories(music);
        std::filesystem::create_directories(dir.File("config"));
        std::filesystem::create_directories(dir.File("data"));
        // The last argument replaces a value already set, without which the tests would use the
        // real user's folders. The environment belongs to the whole process, so the sandbox built
        // last decides where settings go.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    }
    TestUtil::TempDir dir;
    std::string home;
    std::string music;
};

// The headless controls of the three windows.
struct TControls {
    // Form1's and Form3's controls share names such as Edit1 and Button1, so Form3's carry the
    // prefix O_ here.
    H::TComboBox ComboBox3, ComboBox2, ComboBox1;
    H::TButton Button4, SpeedButton1, Button10, Button3, Button2, Button7, Button8, Button5,
        Button6, Button1, Button11, Button9, Button12;
    H::TEdit Edit1, Edit2, Edit3, Edit5;
    H::TYearEdit MaskEdit1;
    H::TLabel Label18, Label19, Label20, Label21, Label22, Label23, Label24, Label25, Label26,
        Label27, Label28;
    H::TCheckListBox CheckListBox1;
    H::TStatusBar StatusBar1;
    // Form3
    H::TEdit O_Edit1;
    H::TButton O_Button2, O_Button3, O_Button1;
    H::TCheckBox O_CheckBox2, O_CheckBox1, O_CheckBox3;
    H::TDropDownList O_ComboBox1;

    // The pointers are matched by position, so two buttons swapped in this list still compile but
    // wire the wrong handlers. TControls keeps ownership and must outlive the form.
    Forms::TForm1Controls Form1() {
        return {&ComboBox3, &Button4, &SpeedButton1, &Edit1, &Edit2, &Button10, &Edit3,
                &MaskEdit1, &ComboBox2, &Edit5, &ComboBox1, &Button3, &Button2, &Label18,
                &Label19, &Label20, &Label21, &Label22, &Label23, &Label24, &Label25, &Label26,
                &Label27, &Label28, &CheckListBox1, &Button7, &Button8, &Button5, &Button6,
                &Button1, &Button11, &Button9, &StatusBar1, &Button12};
    }
    Forms::TForm3Controls Form3() {
        return {&O_Edit1, &O_Button2, &O_Button3, &O_CheckBox2, &O_CheckBox1, &O_Button1, &O_ComboBox1, &O_CheckBox3};
    }
};

// The program: created, shown, activated, as the toolkits run the three forms.
// Make the files in sandbox.music first, then Start.
struct TProgram {
    // Settings can be written between construction and Start, because the sandbox has redirected
    // the store by then.
    TProgram() { system.home = sandbox.home; }
    void Start(std::vector<std::string> args = {}, bool firstRunYes = false) {
        // The question comes only while no settings key exists. Queued regardless, the answer
        // would go to some later question; at the front, it stays ahead of answers the test has
        // already queued.
        if (!RegTools::SettingsKeyExists(Forms::Settings::kVendor, Forms::Settings::kProduct)) {
            dialogs.answers.push_front(firstRunYes);  // the first-run question
        }
        form1 = std::make_unique<Forms::TForm1>(dialogs, system, std::move(args));
        Forms::TForm1Host host;
        // These callbacks count calls instead of showing windows. They capture this, so a TProgram
        // must stay where it was built.
        host.ShowOptions = [this] { ++optionsShown; };
        host.ShowAbout = [this] { ++aboutShown; };
        host.Quit = [this] { ++quits; };
        form1->Attach(c.Form1(), host);
        // Form3 is made from form1's OptionsHost, so form1 must exist first; SetForm3 later hands
        // form1 a plain pointer that this struct still owns.
        form3 = std::make_unique<Forms::TForm3>(dialogs, form1->OptionsHost());
        form3->Attach(c.Form3());
        form3->Close = [this] { ++optionsClosed; };
        form4 = std::make_unique<Forms::TForm4>(dialogs, system);
        form1->SetForm3(form3.get());
        form1->Shown();
        form1->Activated();
    }
    Forms::TForm1& w() { return *form1; }
    // Selecting runs the form's logic, which may ask about unsaved edits, so queue the answer
    // before the call.
    void ClickEntry(const std::string& name) { c.CheckListBox1.Select(c.CheckListBox1.Row(name)); }
    void ToggleCheck(const std::string& name) { c.CheckListBox1.Toggle(c.CheckListBox1.Row(name)); }

    // The declaration order matters: the sandbox sets the environment before the other members are
    // built, and destruction in reverse removes the forms before the controls they point to.
    TSandbox sandbox;
    TFakeDialogs dialogs;
    TTestSystem system;
    TControls c;
    std::unique_ptr<Forms::TForm1> form1;
    std::unique_ptr<Forms::TForm3> form3;
    std::unique_ptr<Forms::TForm4> form4;
    int optionsShown = 0, aboutShown = 0, quits = 0, optionsClosed = 0;
};

// MP3 bytes: frames of one MPEG-1 Layer III header (128 kbit/s, 44.1 kHz), then a tag.
inline TestUtil::Bytes Frames(int count) {
    TestUtil::Bytes data;
    for (int i = 0; i < count; ++i) {
        // 144 * 128000 / 44100 is 417.96, cut to 417 for a frame without the padding byte.
        TestUtil::Bytes frame(417, 0);
        frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90;
        data.insert(data.end(), frame.begin(), frame.end());
    }
    return data;
}

// The texts are raw bytes in the tag's code page, not UTF-8. Track 0 means no track, and genre 255
// means none.
struct TTag {
    std::string title, artist, album, year, comment;
    int track = 0;
    int genre = 255;
};

// Always 128 bytes: 3 + 3 * 30 + 4 + 30 + 1, with the comment and track sharing the last 30.
inline TestUtil::Bytes TagBlock(const TTag& t) {
    TestUtil::Bytes block = TestUtil::TextBytes("TAG");
    // Cuts a longer text at size and fills a shorter one with zeros, so later fields keep their
    // offsets.
    const auto field = [&block](const std::string& text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            block.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
        }
    };
    field(t.title, 30), field(t.artist, 30), field(t.album, 30), field(t.year, 4);
    // The ID3v1.1 form: a zero at offset 125 marks the byte at 126 as the track, which leaves 28
    // bytes for the comment.
    if (t.track > 0) {
        field(t.comment, 28);
        block.push_back(0);
        block.push_back(std::uint8_t(t.track));
    } else {
        field(t.comment, 30);
    }
    block.push_back(std::uint8_t(t.genre));
    return block;
}

// Returns the path so that a call can stand directly in Start's argument list. By default the file
// has 8 * 417 = 3336 bytes, or 3464 with a tag.
inline std::string Mp3(const std::string& path, const TTag* tag = nullptr, int frames = 8) {
    TestUtil::Bytes bytes = Frames(frames);
    if (tag != nullptr) {
        const auto block = TagBlock(*tag);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    TestUtil::WriteFile(path, bytes);
    return path;
}

// The last 128 bytes as text, or empty without a tag.
inline std::string TagOf(const std::string& path) {
    const auto data = TestUtil::ReadFile(path);
    // The size test comes first, since the subtractions would wrap on a shorter file; a file of
    // exactly 128 bytes counts as untagged too.
    if (data.size() <= 128 || data[data.size() - 128] != 'T' || data[data.size() - 127] != 'A' ||
        data[data.size() - 126] != 'G') {
        return {};
    }
    return std::string(data.end() - 128, data.end());
}

// A 30-byte field of a tag text, without its trailing zeros.
inline std::string FieldOf(const std::string& tag, std::size_t offset, std::size_t size = 30) {
    // The tag must not be empty: substr throws when the offset lies past the end, as offset 3 does
    // on the text of an untagged file.
    std::string field = tag.substr(offset, size);
    // For a field of zeros only, the search gives npos, and npos + 1 wraps to 0, so the whole
    // field is erased.
    field.erase(field.find_last_not_of('\0') + 1);
    return field;
}
inline std::string TitleOf(const std::string& tag) { return FieldOf(tag, 3); }
inline std::string ArtistOf(const std::string& tag) { return FieldOf(tag, 33); }
inline std::string AlbumOf(const std::string& tag) { return FieldOf(tag, 63); }
// Not trimmed, so a test can tell a year of four spaces from one of four zeros.
inline std::string YearOf(const std::string& tag) { return tag.substr(93, 4); }

}  // namespace FormsTest
