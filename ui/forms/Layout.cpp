/*
 * Holds the three windows as constant tables and the small rule for a badly typed year. Each
 * description function builds its table on the first call and hands out the same one from then on,
 * so every caller reads the same rows. A toolkit walks the rows in order, creates a control for
 * each and passes it with the row's slot to Bind, which stores it in the form's set of controls.
 * Parents and buddies are linked by name only, so a renamed row must be renamed wherever another
 * row refers to it. The year functions work on plain text and keep no state.
 */
#include "ui/forms/Layout.h"

#include "Version.h"
#include "ui/forms/frmInfo.h"

namespace Forms {

namespace {

using K = TKind;
using C1 = TForm1Controls;
using C3 = TForm3Controls;

// Stands in the default column so that the one row with true there catches the eye among the false
// ones. SpeedButton1 of Form1 is that row.
constexpr bool kDefault = true;

// Runs while Form4's table is being built, so the line is put together once. Both constants become
// strings first, which makes every + a string join; a version of "1.0" starts the line with
// "Tagvane 1.0 (".
std::string ProductLine() {
    return "Tagvane " + std::string(kTagvaneVersion) + " (" + std::string(kTagvaneReleaseDate) + ")";
}

}  // namespace

// Columns: {{name, kind, caption, {x, y, w, h}, parent, buddy, default, tab, limit}, slot}

const TWindowDescription<TForm1Controls>& Form1Description() {
    // Places inside a group count from the group's corner: Edit1 at 64, 24 in GroupBox2 at 8, 40
    // lands at 72, 64 of the window. Tab numbers rise from 1 to 22 in row order, so a stop
    // inserted in the middle means renumbering the later ones. The status bar ends at 428 + 19 =
    // 447, the client height, and has to move when that changes. A slot must point to a member
    // that fits the row's kind, or Bind raises; an empty slot {} is skipped by Bind. Names must be
    // unique within the window, because Row returns the first match.
    static const TWindowDescription<TForm1Controls> form{"Form1", "Tagvane", 464, 447, {
        {{"ComboBox3", K::Combo, "", {8, 8, 361, 21}, "", "", false, 1, 0}, &C1::ComboBox3},
        {{"Button4", K::Button, "up", {384, 8, 44, 21}, "", "", false, 2, 0}, &C1::Button4},
        {{"SpeedButton1", K::Button, "...", {432, 8, 25, 21}, "", "", kDefault, 3, 0}, &C1::SpeedButton1},

        {{"GroupBox2", K::Group, " MP3-Tag ", {8, 40, 241, 199}, "", "", false, 0, 0}, {}},
        {{"Label1", K::Label, "&Song:", {10, 28, 54, 13}, "GroupBox2", "Edit1", false, 0, 0}, {}},
        {{"Edit1", K::Edit, "", {64, 24, 161, 21}, "GroupBox2", "", false, 4, 30}, &C1::Edit1},
        {{"Label2", K::Label, "&Artist:", {10, 50, 54, 13}, "GroupBox2", "Edit2", false, 0, 0}, {}},
        {{"Edit2", K::Edit, "", {64, 46, 136, 21}, "GroupBox2", "", false, 5, 30}, &C1::Edit2},
        {{"Button10", K::Button, "Flip", {200, 46, 25, 21}, "GroupBox2", "", false, 6, 0}, &C1::Button10},
        {{"Label3", K::Label, "Al&bum:", {10, 72, 54, 13}, "GroupBox2", "Edit3", false, 0, 0}, {}},
        {{"Edit3", K::Edit, "", {64, 68, 161, 21}, "GroupBox2", "", false, 7, 30}, &C1::Edit3},
        {{"Label4", K::Label, "&Year:", {10, 94, 54, 13}, "GroupBox2", "MaskEdit1", false, 0, 0}, {}},
        {{"MaskEdit1", K::Year, "", {64, 90, 30, 21}, "GroupBox2", "", false, 8, 4}, &C1::MaskEdit1},
        {{"Button12", K::Button, "ID3&v2", {98, 90, 42, 21}, "GroupBox2", "", false, 9, 0}, &C1::Button12},
        {{"Label7", K::Label, "&Track:", {144, 94, 38, 13}, "GroupBox2", "ComboBox2", false, 0, 0}, {}},
        {{"ComboBox2", K::Combo, "", {184, 90, 41, 21}, "GroupBox2", "", false, 10, 0}, &C1::ComboBox2},
        {{"Label5", K::Label, "&Comment:", {10, 116, 54, 13}, "GroupBox2", "Edit5", false, 0, 0}, {}},
        {{"Edit5", K::Edit, "", {64, 112, 161, 21}, "GroupBox2", "", false, 11, 30}, &C1::Edit5},
        {{"Label6", K::Label, "&Genre:", {10, 138, 54, 13}, "GroupBox2", "ComboBox1", false, 0, 0}, {}},
        {{"ComboBox1", K::Combo, "", {64, 134, 161, 21}, "GroupBox2", "", false, 12, 0}, &C1::ComboBox1},
        {{"Button3", K::Button, "&Remove Tag", {8, 163, 106, 25}, "GroupBox2", "", false, 13, 0}, &C1::Button3},
        {{"Button2", K::Button, "Save &Tag", {120, 163, 106, 25}, "GroupBox2", "", false, 14, 0}, &C1::Button2},

        // The info panel: a caption and its value per line, 16 pixels apart.
        {{"GroupBox1", K::Group, " MPEG Info ", {256, 40, 201, 199}, "", "", false, 0, 0}, {}},
        {{"Label8", K::Caption, "Filesize:", {0, 16, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label18", K::Value, "-", {78, 16, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label18},
        {{"Label9", K::Caption, "Length:", {0, 32, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label19", K::Value, "-", {78, 32, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label19},
        {{"Label11", K::Caption, "Version:", {0, 48, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label21", K::Value, "-", {78, 48, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label21},
        {{"Label12", K::Caption, "Bitrate:", {0, 64, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label22", K::Value, "-", {78, 64, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label22},
        {{"Label13", K::Caption, "Frequency:", {0, 80, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label23", K::Value, "-", {78, 80, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label23},
        {{"Label14", K::Caption, "Mode:", {0, 96, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label24", K::Value, "-", {78, 96, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label24},
        {{"Label17", K::Caption, "Encoder:", {0, 112, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label27", K::FixedValue, "-", {78, 112, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label27},
        {{"Label10", K::Caption, "Frames:", {0, 128, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label20", K::Value, "-", {78, 128, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label20},
        {{"Label29", K::Caption, "More:", {0, 144, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label28", K::Value, "-", {78, 144, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label28},
        {{"Label15", K::Caption, "Copyright:", {0, 160, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label25", K::Value, "-", {78, 160, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label25},
        {{"Label16", K::Caption, "Original:", {0, 176, 65, 13}, "GroupBox1", "", false, 0, 0}, {}},
        {{"Label26", K::Value, "-", {78, 176, 115, 13}, "GroupBox1", "", false, 0, 0}, &C1::Label26},

        {{"Button7", K::Button, "&Play File", {367, 251, 90, 25}, "", "", false, 15, 0}, &C1::Button7},
        {{"Button8", K::Button, "&Select", {367, 280, 90, 25}, "", "", false, 16, 0}, &C1::Button8},
        {{"Button5", K::Button, "<", {367, 309, 45, 20}, "", "", false, 17, 0}, &C1::Button5},
        {{"Button6", K::Button, ">", {412, 309, 45, 20}, "", "", false, 18, 0}, &C1::Button6},
        {{"Button1", K::Button, "&Info", {367, 337, 90, 25}, "", "", false, 19, 0}, &C1::Button1},
        {{"Button11", K::Button, "&Options", {367, 366, 90, 25}, "", "", false, 20, 0}, &C1::Button11},
        {{"Button9", K::Button, "&Exit", {367, 395, 90, 25}, "", "", false, 21, 0}, &C1::Button9},
        {{"CheckListBox1", K::CheckList, "", {8, 250, 350, 170}, "", "", false, 22, 0}, &C1::CheckListBox1},
        {{"StatusBar1", K::StatusBar, "", {0, 428, 464, 19}, "", "", false, 0, 0}, &C1::StatusBar1},
    }};
    // The table lives until the program ends, so a toolkit may keep references to its rows.
    return form;
}

// No default button: Enter and Escape press nothing.
const TWindowDescription<TForm3Controls>& Form3Description() {
    // Names such as Edit1 and Button1 occur in Form1 too; they need to be unique only within one
    // window, and the C3 slots keep the two sets apart. OK is Tab stop 3, ahead of the check
    // boxes, because the numbers follow the row order. Edit1 has limit 0, so a long folder path
    // can be typed. A row has no column for list entries, so ComboBox1 starts empty and is filled
    // through AddItem once it exists.
    static const TWindowDescription<TForm3Controls> form{"Form3", "Options", 267, 280, {
        {{"GroupBox1", K::Group, " Default directory ", {8, 4, 250, 52}, "", "", false, 0, 0}, {}},
        {{"Edit1", K::Edit, "", {12, 20, 189, 21}, "GroupBox1", "", false, 1, 0}, &C3::Edit1},
        {{"Button2", K::Button, "...", {208, 20, 30, 21}, "GroupBox1", "", false, 2, 0}, &C3::Button2},
        {{"Button3", K::Button, "&OK", {83, 192, 100, 25}, "", "", false, 3, 0}, &C3::Button3},
        {{"GroupBox2", K::Group, " More ", {8, 64, 250, 113}, "", "", false, 0, 0}, {}},
        {{"CheckBox2", K::CheckBox, "auto-save MP3Tag", {12, 24, 129, 17}, "GroupBox2", "", false, 4, 0}, &C3::CheckBox2},
        {{"CheckBox1", K::CheckBox, "enable Tagvane shell extension", {12, 48, 185, 17}, "GroupBox2", "", false, 5, 0}, &C3::CheckBox1},
        {{"Button1", K::Button, "remove from Registry", {34, 74, 181, 25}, "GroupBox2", "", false, 6, 0}, &C3::Button1},
        // Below the dialog's first face, which keeps its places and Tab order.
        {{"Label1", K::Label, "Tag &code page:", {8, 229, 90, 17}, "", "ComboBox1", false, 0, 0}, {}},
        {{"ComboBox1", K::DropDown, "", {104, 225, 154, 21}, "", "", false, 7, 0}, &C3::ComboBox1},
        {{"CheckBox3", K::CheckBox, "also update ID3v2 tags", {8, 254, 200, 17}, "", "", false, 8, 0}, &C3::CheckBox3},
    }};
    return form;
}

// The lines of the panel are centred: the places are those of the dialog face at 8 point.
const TWindowDescription<TForm4Controls>& Form4Description() {
    // Every slot is empty because TForm4Controls has no members, so the clicks on OK and on the
    // links have to be wired by the toolkit itself. The links are told apart by their order, the
    // n-th one opening LinkTarget(n), so swapping two of them swaps their targets. Each line's x
    // does the centring and its width runs on to 248, as in 36 + 212. Label5 stops at 26 + 142 =
    // 168, exactly where URLLabel1 begins, so the two must be moved together.
    static const TWindowDescription<TForm4Controls> form{"Form4", "Info", 267, 343, {
        {{"Image1", K::Picture, "banner", {8, 8, 250, 50}, "", "", false, 0, 0}, {}},
        {{"FlatPanel1", K::Panel, "", {8, 64, 250, 190}, "", "", false, 0, 0}, {}},
        {{"Label1", K::Text, ProductLine(), {36, 16, 212, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        {{"Label2", K::Text, "written by the quillfen team", {19, 32, 229, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        {{"Label6", K::Text, "based on Tagvane 0.9 by quillfen", {24, 56, 224, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        {{"Label3", K::Text, "with thanks to Ada Example and", {38, 72, 210, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        {{"Label4", K::Text, "Ben Sample", {91, 88, 157, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        // "readme.htm" follows its lead-in on the same line.
        {{"Label5", K::Text, "For further information refer to", {26, 110, 142, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        {{"URLLabel1", K::Link, kReadme, {168, 110, 80, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        {{"URLLabel2", K::Link, kMailAddress, {79, 144, 169, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        {{"URLLabel3", K::Link, kWebAddress, {75, 160, 173, 14}, "FlatPanel1", "", false, 0, 0}, {}},
        {{"Image2", K::Picture, "logo", {8, 260, 180, 75}, "", "", false, 0, 0}, {}},
        {{"FlatButton1", K::FlatButton, "&OK", {194, 260, 64, 75}, "", "", false, 1, 0}, {}},
    }};
    return form;
}

// ---------------------------------------------------------------------------

bool YearHasDigit(const std::string& year) { return year.find_first_of("0123456789") != std::string::npos; }

// Meant for text in the four-position form, where an empty position is a blank: "19  " and "1 99"
// are half filled, "1999" is not. A shorter text such as "19" has no blank and does not count,
// which is why the headless CheckYear asks only after the user has typed.
bool YearHalfFilled(const std::string& year) {
    // The digit test comes first so that four blanks mean no year at all and pass; with the blank
    // test alone, an emptied field would be refused.
    return YearHasDigit(year) && year.find(' ') != std::string::npos;
}

// The year is quoted with its blanks, so "19  " shows the user which positions are still empty.
// The headless CheckYear raises this text as its error, and a handler run under RunGuarded then
// shows it in the error box.
std::string InvalidYearText(const std::string& year) {
    return "'" + year + "' is not a valid year. Fill all four positions with digits, or press "
           "Escape to undo the change.";
}

}  // namespace Forms
