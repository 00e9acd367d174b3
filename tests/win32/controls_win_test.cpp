// The control rules' table (tests/forms/ControlContract.h) over the Win32 wrappers and the
// standard controls they wrap, under Wine: the user's input as messages to the controls
// (characters, keys, the wheel, a click message), the program's through the wrappers.
#include <gtest/gtest.h>

#include <cctype>

#include "../forms/ControlContract.h"
#include "ui/win32/Window.h"

namespace {

using namespace FormsTest;

// Runs the shared contract table against real Win32 controls. For each case a new window with five
// controls is made, and the case drives it through TWin32Set, which hands out the wrappers for the
// program's side and turns the user's actions into window messages. Pump() empties the queue after
// an action, so posted messages and their notifications are done before the case looks at the
// result; it returns when the queue is empty and does not pass WM_QUIT on.
void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) {
            Win32::DispatchMessageOf(msg);
        }
    }
}

class TControlsWindow : public Win32::TWindow {
public:
    TControlsWindow() {
        Win32::InitWindowing(GetModuleHandleW(nullptr));
        Create(L"Controls", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 300, 300, nullptr);
        edit = Make<Win32::TEdit>();
        Add("Edit", L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, {0, 0, 150, 21}, edit, WS_EX_CLIENTEDGE);
        // The limit binds what the user types, not text the program sets with a window message.
        SendMessageW(edit->Handle(), EM_LIMITTEXT, 30, 0);
        year = Make<Win32::TYearEdit>([](const std::string&) {});
        Add("Year", L"EDIT", "", WS_TABSTOP | ES_NUMBER, {160, 0, 40, 21}, year, WS_EX_CLIENTEDGE);
        SendMessageW(year->Handle(), EM_LIMITTEXT, 4, 0);
        combo = Make<Win32::TComboBox>();
        // The height of a drop-down combo box takes in its opened list: 21 for the closed box and
        // 116 for the list below it.
        Add("Combo", L"COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
            {0, 30, 150, 21 + 116}, combo);
        check = Make<Win32::TCheckBox>();
        Add("Check", L"BUTTON", "check", WS_TABSTOP | BS_AUTOCHECKBOX, {0, 60, 150, 21}, check);
        list = Make<Win32::TCheckListBox>();
        Add("List", WC_LISTVIEWW, "",
            WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
            {0, 90, 200, 150}, list, WS_EX_CLIENTEDGE);
        list->Prepare(180);
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        Pump();
    }
    Win32::TEdit* edit;
    Win32::TYearEdit* year;
    Win32::TComboBox* combo;
    Win32::TCheckBox* check;
    Win32::TCheckListBox* list;
};

class TWin32Set : public IControlSet {
public:
    Forms::TEdit& Edit() override { return *w_.edit; }
    Forms::TYearEdit& Year() override { return *w_.year; }
    Forms::TComboBox& Combo() override { return *w_.combo; }
    Forms::TCheckBox& Check() override { return *w_.check; }
    Forms::TCheckListBox& List() override { return *w_.list; }

    void TypeInEdit(const std::string& text) override {
        SetFocus(w_.edit->Handle());
        for (const char c : text) {
            PostMessageW(w_.edit->Handle(), WM_CHAR, WPARAM(c), 1);
        }
        Pump();
    }
    void TypeInYear(char digit) override {
        SetFocus(w_.year->Handle());
        // Puts the caret at the start with nothing selected, so the digit goes in front: '1'
        // before "999" gives "1999", which fills the limit of four.
        SendMessageW(w_.year->Handle(), EM_SETSEL, 0, 0);
        PostMessageW(w_.year->Handle(), WM_CHAR, WPARAM(digit), 1);
        Pump();
    }
    void PressInCombo(int step) override {
        SetFocus(w_.combo->Handle());
        const WPARAM key = step > 0 ? VK_DOWN : VK_UP;
        PostMessageW(ComboEdit(), WM_KEYDOWN, key, 1);
        PostMessageW(ComboEdit(), WM_KEYUP, key, 1);
        Pump();
    }
    void WheelOverCombo(int step, bool focused) override {
        SetFocus(focused ? w_.combo->Handle() : w_.edit->Handle());
        Pump();
        // To the window under the pointer, the box's edit part, as a system that sends the
        // wheel there does.
        RECT r{};
        GetWindowRect(ComboEdit(), &r);
        // Step 1 gives a delta of -120, a notch towards the user, which means the next entry, the
        // same direction as VK_DOWN. The position is in screen coordinates, which is why the
        // rectangle from GetWindowRect() is used as it is.
        SendMessageW(ComboEdit(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA * step),
                     MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        Pump();
    }
    void ClickCheckBox() override {
        SendMessageW(w_.check->Handle(), BM_CLICK, 0, 0);
        Pump();
    }
    void ClickEntry(int row) override {
        ListView_SetItemState(w_.list->Handle(), row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        Pump();
    }
    void ClickCheckOfSelectedEntry() override {
        const HWND list = w_.list->Handle();
        // Needs a selected row, so an entry must have been picked first.
        const int row = w_.list->ItemIndex();
        ListView_SetCheckState(list, row, !ListView_GetCheckState(list, row));
        Pump();
    }
    void DoubleClickEntry(int row) override {
        RECT r{};
        // The label's rectangle keeps the point off the check box; it is in client coordinates, as
        // mouse button messages want.
        ListView_GetItemRect(w_.list->Handle(), row, &r, LVIR_LABEL);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(w_.list->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageW(w_.list->Handle(), WM_LBUTTONUP, 0, at);
        Pump();
    }

private:
    HWND ComboEdit() const {
        COMBOBOXINFO parts{};
        // GetComboBoxInfo() fails unless the size is set first.
        parts.cbSize = sizeof(parts);
        GetComboBoxInfo(w_.combo->Handle(), &parts);
        return parts.hwndItem;
    }
    TControlsWindow w_;
};

class Win32Controls : public ::testing::TestWithParam<TContractCase> {};

TEST_P(Win32Controls, KeepTheRules) {
    TWin32Set set;
    EXPECT_EQ(RunContractCase(GetParam(), set), "");
}

std::string CaseName(const ::testing::TestParamInfo<TContractCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        // Test names may hold only letters, digits and underscores, so "a-b c" becomes "a_b_c".
        // The cast keeps isalnum() from getting a negative value, for which its behaviour is
        // undefined.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Win32Controls, ::testing::ValuesIn(ContractCases()), CaseName);

}  // namespace
