// The control rules' table (ControlContract.h) over the headless controls, the model the
// form tests rely on; the Qt and Win32 tests run the same table over their toolkit's controls.
#include <gtest/gtest.h>

#include <cctype>

#include "ControlContract.h"
#include "ui/forms/Headless.h"

namespace {

using namespace FormsTest;

// Turns the table's abstract user actions into calls on the headless controls. The accessors
// return references into this object, so they last as long as the set.
class THeadlessSet : public IControlSet {
public:
    Forms::TEdit& Edit() override { return edit_; }
    Forms::TYearEdit& Year() override { return year_; }
    Forms::TComboBox& Combo() override { return combo_; }
    Forms::TCheckBox& Check() override { return check_; }
    Forms::TCheckListBox& List() override { return list_; }
    void TypeInEdit(const std::string& text) override { edit_.Type(text); }
    void TypeInYear(char digit) override { year_.Type(std::string(1, digit)); }
    void PressInCombo(int step) override { combo_.Step(step); }
    // The focus rule is applied in this adapter: a wheel turn over an unfocused combo box never
    // reaches it.
    void WheelOverCombo(int step, bool focused) override {
        if (focused) {
            combo_.Step(step);
        }
    }
    void ClickCheckBox() override { check_.Click(); }
    void ClickEntry(int row) override { list_.Select(row); }
    // Acts on the selected row, so a case has to select one first.
    void ClickCheckOfSelectedEntry() override { list_.Toggle(list_.ItemIndex()); }
    void DoubleClickEntry(int row) override {
        // Selection comes first, as in a real double click, so the handler finds the new row
        // current.
        list_.Select(row);
        list_.DoubleClick();
    }

private:
    Forms::Headless::TEdit edit_;
    Forms::Headless::TYearEdit year_;
    Forms::Headless::TComboBox combo_;
    Forms::Headless::TCheckBox check_;
    Forms::Headless::TCheckListBox list_;
};

class HeadlessControls : public ::testing::TestWithParam<TContractCase> {};

TEST_P(HeadlessControls, KeepTheRules) {
    THeadlessSet set;
    // An empty result means the rule held; otherwise the text appears in the failure. The fresh
    // set keeps cases independent.
    EXPECT_EQ(RunContractCase(GetParam(), set), "");
}

std::string CaseName(const ::testing::TestParamInfo<TContractCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        // Test names may not contain spaces or punctuation. The cast is needed because isalnum is
        // undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, HeadlessControls, ::testing::ValuesIn(ContractCases()), CaseName);

}  // namespace
