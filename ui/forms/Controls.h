// The controls of the windows as the form logic sees them: just the properties and events its
// handlers use. Each toolkit implements them over its own widgets (ui/win32/ over Win32
// windows, ui/forms/Headless.h in memory for the tests); the forms never see a widget.
//
// Texts are UTF-8. Events are plain callbacks that the form sets once.
//
// What counts as the user's doing is fixed here, the same for every toolkit:
// - setting the text of an edit field or a combo box from the program fires its OnChange
//   when the text differs, as typing does;
// - filling or emptying a list, selecting an entry and setting a check mark from the program
//   fire nothing; only the user's selection, toggle, click and double click do;
// - a combo box's current entry is the one shown: setting its text makes the entry of that
//   text current (none when no entry has it), so the user's Down, Up and wheel step from the
//   shown value to its neighbour; a wheel turn over a box that has no focus changes nothing;
// - an edit field takes the user's paste as one line (a line break or a tab becomes one
//   space) and as far as it fits its width; the program's texts are set whole.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Forms {

using TNotify = std::function<void()>;

class TControl {
public:
    virtual ~TControl() = default;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetFocus() = 0;
    // The tool tip shown while the mouse rests on the control; empty: none.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& text) {
        if (text != hint_) {
            hint_ = text;
            ShowHint(text);
        }
    }

protected:
    // The toolkit puts text into its tool tip.
    virtual void ShowHint(const std::string& /*text*/) {}

private:
    std::string hint_;
};

// A label or a picture's caption: text only, no events.
class TLabel : public TControl {
public:
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
};

class TButton : public TControl {
public:
    TNotify OnClick;
};

class TEdit : public TControl {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    TNotify OnChange;
    TNotify OnExit;  // the field lost the focus to another control of its window
};

// The Year field: four digit positions. What the program sets (SetText) is given back
// unchanged, a stored year such as "ab12" or "" included, until the user types; after the
// user's typing or ClearYear, Text is four characters, blanks for empty positions.
class TYearEdit : public TEdit {
public:
    // Empties all four positions: Text is "    ".
    virtual void ClearYear() = 0;
    // Raises an error (and takes the focus) when what the user typed is half filled.
    virtual void CheckYear() = 0;
};

// An editable drop-down list; its entries may carry a hidden value (a path's own bytes).
class TComboBox : public TEdit {
public:
    virtual void ClearItems() = 0;
    virtual void AddItem(const std::string& text, const std::string& value = {}) = 0;
    virtual int ItemCount() const = 0;
    virtual std::string ItemText(int index) const = 0;
    virtual std::string ItemValue(int index) const = 0;
    // Selects an entry (its text becomes the box's text) or none (-1: the text empties);
    // fires nothing. SetText selects too: the entry of that text, or none.
    virtual void SetItemIndex(int index) = 0;
};

// A drop-down list of fixed entries, one of them chosen; no text is typed.
class TDropDownList : public TControl {
public:
    virtual void AddItem(const std::string& text) = 0;
    virtual int ItemCount() const = 0;
    virtual std::string ItemText(int index) const = 0;
    // The chosen entry; -1 for none.
    virtual int ItemIndex() const = 0;
    // From the program: fires nothing.
    virtual void SetItemIndex(int index) = 0;
    TNotify OnChange;  // the user chose another entry; ItemIndex() is the new one
};

class TCheckBox : public TControl {
public:
    virtual bool Checked() const = 0;
    // From the program: fires nothing.
    virtual void SetChecked(bool checked) = 0;
    TNotify OnClick;  // the user toggled it; Checked() is the new state
};

// A list with a check box per entry, at most one entry selected.
class TCheckListBox : public TControl {
public:
    using TItems = std::vector<std::pair<std::string, std::string>>;  // (text, value)
    virtual void Clear() = 0;
    virtual void AddItem(const std::string& text, const std::string& value = {}) = 0;
    // Many entries at once, as fast as the toolkit can take them.
    virtual void AddItems(const TItems& items) {
        for (const auto& [text, value] : items) {
            AddItem(text, value);
        }
    }
    virtual int Count() const = 0;
    virtual std::string ItemText(int index) const = 0;
    virtual std::string ItemValue(int index) const = 0;
    virtual int ItemIndex() const = 0;  // -1: none selected
    virtual void SetItemIndex(int index) = 0;
    virtual bool Checked(int index) const = 0;
    virtual void SetChecked(int index, bool checked) = 0;
    TNotify OnClick;       // the user changed the selected entry
    TNotify OnClickCheck;  // the user toggled an entry's check box
    TNotify OnDblClick;
    // The user pressed the check box of an entry that is not the selected one: the toolkit
    // leaves both the selection and the box alone, the form moves the one and toggles the other.
    std::function<void(int row)> OnClickCheckOther;
};

// Panel 0 the folder's count, panel 1 the file name, panel 2 the state of the file's ID3v2 tag.
class TStatusBar : public TControl {
public:
    static constexpr int kPanels = 3;
    virtual std::string PanelText(int panel) const = 0;
    virtual void SetPanelText(int panel, const std::string& text) = 0;
};

}  // namespace Forms
