// The rules of ui/forms/Controls.h as one table, run over every toolkit's controls (the
// headless ones, Qt's, Win32's): what the program does to a control fires nothing (setting a
// text that differs fires OnChange once, as typing does); what the user does fires its event;
// a combo box steps from the value it shows.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/forms/Controls.h"

namespace FormsTest {

// One toolkit's controls, made fresh for each case, with the user's actions as that toolkit's
// input reaches them (keys, clicks, the wheel, messages).
class IControlSet {
public:
    virtual ~IControlSet() = default;
    virtual Forms::TEdit& Edit() = 0;
    virtual Forms::TYearEdit& Year() = 0;
    virtual Forms::TComboBox& Combo() = 0;
    virtual Forms::TCheckBox& Check() = 0;
    virtual Forms::TCheckListBox& List() = 0;

    // The user replaces the edit field's text by typing (one change per key).
    virtual void TypeInEdit(const std::string& text) = 0;
    // The user types a digit into the Year field's first position.
    virtual void TypeInYear(char digit) = 0;
    // With the focus in the combo box: Down (+1) or Up (-1).
    virtual void PressInCombo(int step) = 0;
    // One notch of the wheel over the combo box, towards the next entry (+1) or the one
    // before (-1); the focus is in the box, or in the edit field.
    virtual void WheelOverCombo(int step, bool focused) = 0;
    virtual void ClickCheckBox() = 0;
    virtual void ClickEntry(int row) = 0;
    virtual void ClickCheckOfSelectedEntry() = 0;
    virtual void DoubleClickEntry(int row) = 0;
};

struct TEventCounts {
    int editChange = 0;
    int yearChange = 0;
    int comboChange = 0;
    int checkClick = 0;
    int listClick = 0;
    int listClickCheck = 0;
    int listDblClick = 0;
    int listClickCheckOther = 0;
    bool operator==(const TEventCounts&) const = default;
};

inline std::string Describe(const TEventCounts& c) {
    return "edit.OnChange " + std::to_string(c.editChange) + ", year.OnChange " +
           std::to_string(c.yearChange) + ", combo.OnChange " +
           std::to_string(c.comboChange) + ", check.OnClick " + std::to_string(c.checkClick) +
           ", list.OnClick " + std::to_string(c.listClick) + ", list.OnClickCheck " +
           std::to_string(c.listClickCheck) + ", list.OnDblClick " + std::to_string(c.listDblClick) +
           ", list.OnClickCheckOther " + std::to_string(c.listClickCheckOther);
}

// The entries every case starts with, filled by the program.
inline const std::vector<std::string> kComboEntries = {"-", "1", "2", "3", "4"};
inline const Forms::TCheckListBox::TItems kListEntries = {{"a.mp3", "a"}, {"b.mp3", "b"}, {"c.mp3", "c"}};

struct TContractCase {
    const char* name;
    std::function<void(IControlSet&)> act;
    TEventCounts expected;
    const char* comboText = nullptr;  // the combo box's text afterwards, when given
    int listIndex = -2;               // the list's selected entry afterwards, when not -2
};

// A case as the test runners name it.
inline void PrintTo(const TContractCase& c, std::ostream* out) { *out << c.name; }

inline void Fill(IControlSet& s) {
    for (const auto& entry : kComboEntries) {
        s.Combo().AddItem(entry);
    }
    s.List().AddItems(kListEntries);
}

inline std::vector<TContractCase> ContractCases() {
    return {
        // The program's doing: nothing fires but a text that differs.
        {"program fills the lists", [](IControlSet&) {}, {}},
        {"program empties and fills the lists again",
         [](IControlSet& s) {
             s.List().SetItemIndex(1);
             s.List().Clear();
             s.List().AddItem("d.mp3", "d");
             s.Combo().SetItemIndex(2);
             s.Combo().ClearItems();
             s.Combo().AddItem("x");
         },
         {}},
        {"program selects a list entry, then none",
         [](IControlSet& s) {
             s.List().SetItemIndex(1);
             s.List().SetItemIndex(2);
             s.List().SetItemIndex(-1);
         },
         {}, nullptr, -1},
        {"program checks and unchecks entries",
         [](IControlSet& s) {
             s.List().SetItemIndex(0);
             s.List().SetChecked(0, true);
             s.List().SetChecked(2, true);
             s.List().SetChecked(0, false);
         },
         {}, nullptr, 0},
        {"program sets and clears the check box",
         [](IControlSet& s) {
             s.Check().SetChecked(true);
             s.Check().SetChecked(false);
             s.Check().SetChecked(true);
         },
         {}},
        {"program selects a combo entry, then none",
         [](IControlSet& s) {
             s.Combo().SetItemIndex(2);
             s.Combo().SetItemIndex(3);
             s.Combo().SetItemIndex(-1);
         },
         {}},
        {"program sets a text the combo box has as an entry, twice",
         [](IControlSet& s) {
             s.Combo().SetText("3");
             s.Combo().SetText("3");
         },
         {.comboChange = 1}, "3"},
        {"program sets a text the combo box has no entry of",
         [](IControlSet& s) { s.Combo().SetText("Other"); }, {.comboChange = 1}, "Other"},
        {"program sets the edit field's text, twice",
         [](IControlSet& s) {
             s.Edit().SetText("Title");
             s.Edit().SetText("Title");
         },
         {.editChange = 1}},
        {"program sets the year, twice, then clears it, twice",
         [](IControlSet& s) {
             s.Year().SetText("1999");
             s.Year().SetText("1999");
             s.Year().ClearYear();
             s.Year().ClearYear();
         },
         {.yearChange = 2}},
        // The user's doing fires its event.
        {"user types into the edit field", [](IControlSet& s) { s.TypeInEdit("x"); },
         {.editChange = 1}},
        {"user types a digit into the year", [](IControlSet& s) { s.TypeInYear('2'); },
         {.yearChange = 1}},
        {"user clicks the check box", [](IControlSet& s) { s.ClickCheckBox(); }, {.checkClick = 1}},
        {"user clicks an entry", [](IControlSet& s) { s.ClickEntry(1); }, {.listClick = 1}, nullptr, 1},
        {"user toggles the selected entry's check box",
         [](IControlSet& s) {
             s.List().SetItemIndex(1);
             s.ClickCheckOfSelectedEntry();
         },
         {.listClickCheck = 1}, nullptr, 1},
        {"user double-clicks the selected entry",
         [](IControlSet& s) {
             s.List().SetItemIndex(2);
             s.DoubleClickEntry(2);
         },
         {.listDblClick = 1}, nullptr, 2},
        // A combo box steps from the value it shows.
        {"Down steps from the shown value",
         [](IControlSet& s) {
             s.Combo().SetText("2");
             s.PressInCombo(+1);
         },
         {.comboChange = 2}, "3"},
        {"Up steps from the shown value",
         [](IControlSet& s) {
             s.Combo().SetText("2");
             s.PressInCombo(-1);
         },
         {.comboChange = 2}, "1"},
        {"Down steps from a value shown after another was chosen",
         [](IControlSet& s) {
             s.Combo().SetText("4");
             s.Combo().SetText("1");
             s.PressInCombo(+1);
         },
         {.comboChange = 3}, "2"},
        {"the wheel steps the focused box from the shown value",
         [](IControlSet& s) {
             s.Combo().SetText("2");
             s.WheelOverCombo(+1, true);
         },
         {.comboChange = 2}, "3"},
        {"the wheel over a box without the focus changes nothing",
         [](IControlSet& s) {
             s.Combo().SetText("2");
             s.WheelOverCombo(+1, false);
             s.WheelOverCombo(-1, false);
         },
         {.comboChange = 1}, "2"},
    };
}

// Runs one case on a fresh set: the events it fired and what it left, or a message saying how
// they differ from the rules (empty when they keep them).
inline std::string RunContractCase(const TContractCase& c, IControlSet& s) {
    TEventCounts counts;
    s.Edit().OnChange = [&] { ++counts.editChange; };
    s.Year().OnChange = [&] { ++counts.yearChange; };
    s.Combo().OnChange = [&] { ++counts.comboChange; };
    s.Check().OnClick = [&] { ++counts.checkClick; };
    s.List().OnClick = [&] { ++counts.listClick; };
    s.List().OnClickCheck = [&] { ++counts.listClickCheck; };
    s.List().OnDblClick = [&] { ++counts.listDblClick; };
    s.List().OnClickCheckOther = [&](int) { ++counts.listClickCheckOther; };
    Fill(s);
    c.act(s);
    std::string failure;
    if (!(counts == c.expected)) {
        failure += "events: " + Describe(counts) + "; expected: " + Describe(c.expected) + ". ";
    }
    if (c.comboText != nullptr && s.Combo().Text() != c.comboText) {
        failure += "combo box shows '" + s.Combo().Text() + "', expected '" + c.comboText + "'. ";
    }
    if (c.listIndex != -2 && s.List().ItemIndex() != c.listIndex) {
        failure += "list entry " + std::to_string(s.List().ItemIndex()) + " selected, expected " +
                   std::to_string(c.listIndex) + ". ";
    }
    return failure;
}

}  // namespace FormsTest
