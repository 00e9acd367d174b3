// Controls in memory, without any window system: the form logic's tests drive them as a
// user would (Type, Click, Select, Toggle) and read back what the form set.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ui/forms/Controls.h"
#include "ui/forms/Layout.h"

namespace Forms::Headless {

template <typename Base>
class TControlOf : public Base {
public:
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    void SetFocus() override { ++focusCount; }
    int focusCount = 0;

private:
    bool enabled_ = true;
};

class TLabel : public TControlOf<Forms::TLabel> {
public:
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& text) override { caption_ = text; }

private:
    std::string caption_ = "-";
};

class TButton : public TControlOf<Forms::TButton> {
public:
    // The user's click: nothing happens on a disabled button.
    void Click() {
        if (Enabled() && OnClick) {
            OnClick();
        }
    }
};

template <typename Base>
class TEditOf : public TControlOf<Base> {
public:
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override {
        if (text != text_) {
            text_ = text;
            Fire(this->OnChange);
        }
    }
    // The user replaces the text by typing; then leaves the field.
    void Type(const std::string& text) { SetText(text); }
    void Leave() { Fire(this->OnExit); }

protected:
    static void Fire(const TNotify& event) {
        if (event) {
            event();
        }
    }
    std::string text_;
};

class TEdit : public TEditOf<Forms::TEdit> {};

// The Year field: what the program set comes back as it is; what the user typed as four
// positions, blanks where empty.
class TYearEdit : public TEditOf<Forms::TYearEdit> {
public:
    std::string Text() const override {
        if (stored_) {
            return text_;
        }
        std::string text = text_.substr(0, 4);
        text.resize(4, ' ');
        return text;
    }
    void SetText(const std::string& text) override {
        stored_ = true;
        typed_ = false;
        TEditOf::SetText(text);
    }
    void ClearYear() override {
        stored_ = false;
        typed_ = false;
        TEditOf::SetText(std::string());
    }
    void Type(const std::string& text) {
        stored_ = false;
        typed_ = true;
        TEditOf::SetText(text);
    }
    void CheckYear() override {
        if (typed_ && YearHalfFilled(Text())) {
            SetFocus();
            throw std::runtime_error(InvalidYearText(Text()));
        }
    }

private:
    bool stored_ = false;
    bool typed_ = false;
};

class TComboBox : public TEditOf<Forms::TComboBox> {
public:
    void ClearItems() override {
        items_.clear();
        text_.clear();
        index_ = -1;
    }
    void AddItem(const std::string& text, const std::string& value) override {
        items_.emplace_back(text, value);
    }
    int ItemCount() const override { return int(items_.size()); }
    std::string ItemText(int index) const override { return items_.at(std::size_t(index)).first; }
    std::string ItemValue(int index) const override { return items_.at(std::size_t(index)).second; }
    // The entry of that text, or none, becomes the current one.
    void SetText(const std::string& text) override {
        index_ = -1;
        for (int i = 0; i < ItemCount() && index_ < 0; ++i) {
            if (ItemText(i) == text) {
                index_ = i;
            }
        }
        TEditOf::SetText(text);
    }
    void SetItemIndex(int index) override {
        index_ = index;
        text_ = index >= 0 ? ItemText(index) : std::string();
    }
    // The user chooses an entry from the drop-down list.
    void Choose(int index) { SetText(ItemText(index)); }
    // The user presses Down (+1) or Up (-1), or turns the wheel over the focused box: the
    // neighbour of the current entry.
    void Step(int step) {
        const int next = index_ + step;
        if (next >= 0 && next < ItemCount()) {
            SetText(ItemText(next));
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> items_;
    int index_ = -1;
};

class TDropDownList : public TControlOf<Forms::TDropDownList> {
public:
    void AddItem(const std::string& text) override { items_.push_back(text); }
    int ItemCount() const override { return int(items_.size()); }
    std::string ItemText(int index) const override { return items_.at(std::size_t(index)); }
    int ItemIndex() const override { return index_; }
    void SetItemIndex(int index) override { index_ = index; }
    // The user chooses an entry: another one fires OnChange.
    void Choose(int index) {
        if (Enabled() && index != index_) {
            index_ = index;
            if (OnChange) {
                OnChange();
            }
        }
    }

private:
    std::vector<std::string> items_;
    int index_ = -1;
};

class TCheckBox : public TControlOf<Forms::TCheckBox> {
public:
    bool Checked() const override { return checked_; }
    void SetChecked(bool checked) override { checked_ = checked; }
    void Click() {
        checked_ = !checked_;
        if (OnClick) {
            OnClick();
        }
    }

private:
    bool checked_ = false;
};

class TCheckListBox : public TControlOf<Forms::TCheckListBox> {
public:
    void Clear() override {
        items_.clear();
        index_ = -1;
    }
    void AddItem(const std::string& text, const std::string& value) override {
        items_.push_back({text, value, false});
    }
    int Count() const override { return int(items_.size()); }
    std::string ItemText(int index) const override { return items_.at(std::size_t(index)).text; }
    std::string ItemValue(int index) const override { return items_.at(std::size_t(index)).value; }
    int ItemIndex() const override { return index_; }
    void SetItemIndex(int index) override { index_ = index < Count() ? index : -1; }
    bool Checked(int index) const override { return items_.at(std::size_t(index)).checked; }
    void SetChecked(int index, bool checked) override { items_.at(std::size_t(index)).checked = checked; }

    // The row whose text is text, or -1.
    int Row(const std::string& text) const {
        for (int row = 0; row < Count(); ++row) {
            if (ItemText(row) == text) {
                return row;
            }
        }
        return -1;
    }
    // The user selects an entry (by click or arrow key): OnClick when the selection moved.
    void Select(int index) {
        if (index != index_) {
            index_ = index;
            if (OnClick) {
                OnClick();
            }
        }
    }
    // The user toggles an entry's check box: a click there selects the entry first.
    void Toggle(int index) {
        Select(index);
        items_.at(std::size_t(index)).checked = !items_.at(std::size_t(index)).checked;
        if (OnClickCheck) {
            OnClickCheck();
        }
    }
    // The user presses the check box of an entry that is not the selected one.
    void PressCheckOfOther(int index) {
        if (OnClickCheckOther) {
            OnClickCheckOther(index);
        }
    }
    void DoubleClick() {
        if (OnDblClick) {
            OnDblClick();
        }
    }

private:
    struct TItem {
        std::string text;
        std::string value;
        bool checked;
    };
    std::vector<TItem> items_;
    int index_ = -1;
};

class TStatusBar : public TControlOf<Forms::TStatusBar> {
public:
    std::string PanelText(int panel) const override { return panels_[Part(panel)]; }
    void SetPanelText(int panel, const std::string& text) override { panels_[Part(panel)] = text; }

private:
    static int Part(int panel) { return panel < 0 ? 0 : panel >= kPanels ? kPanels - 1 : panel; }
    std::string panels_[kPanels];
};

}  // namespace Forms::Headless
