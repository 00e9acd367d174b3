// The control layer over Win32 windows: each class wraps one standard control (EDIT,
// COMBOBOX, BUTTON, STATIC, the list view, the status bar) and turns its notifications into
// the events of ui/forms/Controls.h. Changes made by the program are told apart from the
// user's with a flag held while the program changes the control, so the rules of that header
// hold here as they do in every toolkit.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/forms/Controls.h"

namespace Win32 {

std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);
// The text of a window, as UTF-8.
std::string WindowText(HWND hwnd);
// Gives a control the tool tip text (empty: none), shown by its top-level window's tool tip
// window; and the text it has.
void SetToolTip(HWND control, const std::string& text);
std::string ToolTipText(HWND control);

// What every wrapped control has: its window and the notifications its parent passes on.
class TNative {
public:
    virtual ~TNative() = default;
    HWND Handle() const { return hwnd_; }
    void Bind(HWND hwnd) {
        hwnd_ = hwnd;
        Bound();
    }
    // WM_COMMAND with this control's ID.
    virtual void Command(WORD /*code*/) {}
    // WM_NOTIFY from this control; the result for the parent's window procedure.
    virtual LRESULT Notify(NMHDR* /*header*/) { return 0; }

protected:
    // After Bind: a control that handles some of its window's messages itself hooks them here.
    virtual void Bound() {}
    HWND hwnd_ = nullptr;
    // Set while the program changes the control: its notifications then are no user action.
    bool programmatic_ = false;
};

template <typename Base>
class TNativeControl : public Base, public TNative {
public:
    bool Enabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
    void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
    void SetFocus() override { ::SetFocus(hwnd_); }

protected:
    void ShowHint(const std::string& text) override { SetToolTip(hwnd_, text); }
};

class TLabel : public TNativeControl<Forms::TLabel> {
public:
    std::string Caption() const override { return WindowText(hwnd_); }
    void SetCaption(const std::string& text) override { SetWindowTextW(hwnd_, Wide(text).c_str()); }
};

class TButton : public TNativeControl<Forms::TButton> {
public:
    void Command(WORD code) override;
};

// A one-line field: a paste goes in as one line (a line break or a tab becomes one space),
// as far as it fits the field's limit.
class TEdit : public TNativeControl<Forms::TEdit> {
public:
    std::string Text() const override { return WindowText(hwnd_); }
    void SetText(const std::string& text) override;
    void Command(WORD code) override;

protected:
    void Bound() override;

private:
    void Paste();
    static LRESULT CALLBACK Field(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data);
};

// The Year field: four digit positions (ES_NUMBER, four characters), read as four characters
// with blanks for the empty positions. Left half filled after the user typed in it, it
// reports the invalid entry and takes the focus back; Escape undoes the typing since it got
// the focus (the window's message loop calls Escape).
class TYearEdit : public TNativeControl<Forms::TYearEdit> {
public:
    explicit TYearEdit(std::function<void(const std::string&)> report) : report_(std::move(report)) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;
    void ClearYear() override;
    void Command(WORD code) override;
    void CheckYear() override;
    // True when Escape undid something.
    bool Escape();

private:
    std::function<void(const std::string&)> report_;
    std::string atFocusIn_;
    bool typed_ = false;
    bool refocusing_ = false;
    bool stored_ = false;  // shows what the program set, not typed over since
    bool HalfFilled() const;
    std::string InvalidText() const;
};

// Setting the text makes the entry of that text (or none) the current one, so that Down, Up
// and the wheel step from the shown value; the wheel turns the box only while it has the focus.
class TComboBox : public TNativeControl<Forms::TComboBox> {
public:
    std::string Text() const override { return WindowText(hwnd_); }
    void SetText(const std::string& text) override;
    void ClearItems() override;
    void AddItem(const std::string& text, const std::string& value) override;
    int ItemCount() const override { return int(values_.size()); }
    std::string ItemText(int index) const override;
    std::string ItemValue(int index) const override { return values_.at(std::size_t(index)); }
    void SetItemIndex(int index) override;
    void Command(WORD code) override;

protected:
    void Bound() override;

private:
    static LRESULT CALLBACK Wheel(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data);
    std::vector<std::string> values_;
};

// A COMBOBOX of style CBS_DROPDOWNLIST. CB_SETCURSEL sends no CBN_SELCHANGE, so only the
// user's choice fires OnChange.
class TDropDownList : public TNativeControl<Forms::TDropDownList> {
public:
    void AddItem(const std::string& text) override;
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;
    void Command(WORD code) override;
};

class TCheckBox : public TNativeControl<Forms::TCheckBox> {
public:
    bool Checked() const override;
    void SetChecked(bool checked) override;
    void Command(WORD code) override;
};

// A report-view list view with check boxes, one column, no header, single selection.
class TCheckListBox : public TNativeControl<Forms::TCheckListBox> {
public:
    void Clear() override;
    void AddItem(const std::string& text, const std::string& value) override;
    void AddItems(const TItems& items) override;
    int Count() const override { return int(items_.size()); }
    std::string ItemText(int index) const override { return items_.at(std::size_t(index)).first; }
    std::string ItemValue(int index) const override { return items_.at(std::size_t(index)).second; }
    int ItemIndex() const override;
    void SetItemIndex(int index) override;
    bool Checked(int index) const override;
    void SetChecked(int index, bool checked) override;
    LRESULT Notify(NMHDR* header) override;
    void Command(WORD code) override;
    // After creation: the styles and the one column.
    void Prepare(int width);

private:
    std::vector<std::pair<std::string, std::string>> items_;
    int selected_ = -1;  // as last told to the form
    int pendingOther_ = -1;  // a refused toggle of another entry, handled once the list is done
    static constexpr WORD kCheckOther = 0x7F01;  // posted to run OnClickCheckOther
};

class TStatusBar : public TNativeControl<Forms::TStatusBar> {
public:
    std::string PanelText(int panel) const override { return texts_[Part(panel)]; }
    void SetPanelText(int panel, const std::string& text) override;

private:
    static int Part(int panel) { return std::clamp(panel, 0, kPanels - 1); }
    std::string texts_[kPanels];
};

}  // namespace Win32
