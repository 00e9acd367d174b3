// The windows' descriptions: what a toolkit building from them relies on, and the Year rule.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/forms/Headless.h"
#include "ui/forms/Layout.h"

namespace {

using Forms::TKind;
namespace H = Forms::Headless;

// The headless control of a row's kind, as a toolkit makes its own.
std::unique_ptr<Forms::TControl> MakeControl(TKind kind) {
    // The caller owns the control. Kinds that behave alike share a class: both value kinds are
    // labels, and a flat button is a button.
    switch (kind) {
        case TKind::Value:
        case TKind::FixedValue:
            return std::make_unique<H::TLabel>();
        case TKind::Edit:
            return std::make_unique<H::TEdit>();
        case TKind::Year:
            return std::make_unique<H::TYearEdit>();
        case TKind::Combo:
            return std::make_unique<H::TComboBox>();
        case TKind::DropDown:
            return std::make_unique<H::TDropDownList>();
        case TKind::Button:
        case TKind::FlatButton:
            return std::make_unique<H::TButton>();
        case TKind::CheckBox:
            return std::make_unique<H::TCheckBox>();
        case TKind::CheckList:
            return std::make_unique<H::TCheckListBox>();
        case TKind::StatusBar:
            return std::make_unique<H::TStatusBar>();
        // Label, Group and Panel end here. Rows of such kinds must have no slot, since
        // ExpectEveryControlBound fails on a null control.
        default:
            return nullptr;
    }
}

bool Inside(const Forms::TRect& inner, int width, int height) {
    // Touching the edge is allowed: in a width of 100, x 90 with w 10 fits and x 91 does not.
    return inner.x >= 0 && inner.y >= 0 && inner.x + inner.w <= width && inner.y + inner.h <= height;
}

// The rules every window's rows keep, checked row by row.
template <typename Controls>
void ExpectWellFormed(const Forms::TWindowDescription<Controls>& form) {
    SCOPED_TRACE(form.name);
    std::set<std::string> names;
    // Filled at the end of each pass, so a row finds only the rows above it and can't name itself
    // as its parent.
    std::map<std::string, const Forms::TRow<Controls>*> earlier;
    int lastTab = 0;
    int defaults = 0;
    for (std::size_t i = 0; i < form.rows.size(); ++i) {
        const auto& row = form.rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "a second row of this name";
        if (row.parent.empty()) {
            EXPECT_TRUE(Inside(row.rect, form.clientWidth, form.clientHeight));
        } else {
            // Parents come first, and hold the row.
            ASSERT_TRUE(earlier.count(row.parent)) << "parent not above: " << row.parent;
            const auto& parent = *earlier.at(row.parent);
            EXPECT_TRUE(parent.kind == TKind::Group || parent.kind == TKind::Panel);
            // A child's position counts from its parent's corner, so only the parent's width and
            // height matter, not its x and y.
            EXPECT_TRUE(Inside(row.rect, parent.rect.w, parent.rect.h));
        }
        // A label's access key focuses the next control in creation order (Win32's rule).
        EXPECT_EQ(row.kind == TKind::Label, !row.buddy.empty());
        if (!row.buddy.empty()) {
            // Stops the function if the label is the last row, as the next line would read past
            // the end.
            ASSERT_LT(i + 1, form.rows.size());
            EXPECT_EQ(form.rows[i + 1].name, row.buddy);
        }
        // Tab stops in Tab order, numbered 1, 2, ... without a gap.
        if (row.tab > 0) {
            // Rows with tab 0 are passed over. Since lastTab takes the row's own number even after
            // a mismatch, 1, 2, 4, 5 fails once, at 4, and not at each row after it.
            EXPECT_EQ(row.tab, lastTab + 1);
            lastTab = row.tab;
        }
        defaults += row.isDefault ? 1 : 0;
        earlier[row.name] = &row;
    }
    // A window may have no default button, but not two.
    EXPECT_LE(defaults, 1);
}

// Every control the form logic reaches is built by exactly one row of a matching kind.
template <typename Controls>
void ExpectEveryControlBound(const Forms::TWindowDescription<Controls>& form) {
    SCOPED_TRACE(form.name);
    Controls controls;
    // Keeps the controls alive until the end, because the set being filled holds plain pointers to
    // them.
    std::vector<std::unique_ptr<Forms::TControl>> made;
    std::size_t bound = 0;
    for (const auto& row : form.rows) {
        // The slot's first alternative stands for a row that the form logic doesn't reach, such as
        // a plain label, so there is nothing to bind.
        if (row.slot.index() == 0) {
            continue;
        }
        made.push_back(MakeControl(row.kind));
        ASSERT_NE(made.back(), nullptr) << row.name;
        EXPECT_NO_THROW(Forms::Bind(controls, row.slot, made.back().get())) << row.name;
        ++bound;
    }
    // The set is a plain row of pointers: each one must now be set.
    constexpr std::size_t kMembers = sizeof(Controls) / sizeof(void*);
    // The count and the null check work together. With three members, two rows bound to the same
    // one still give a count of 3, but leave another pointer null.
    EXPECT_EQ(bound, kMembers);
    std::array<void*, kMembers> pointers{};
    // Copying the bytes lets the members be walked by index without naming them, so a newly added
    // member is checked without a change here.
    std::memcpy(pointers.data(), &controls, sizeof(Controls));
    for (std::size_t i = 0; i < kMembers; ++i) {
        EXPECT_NE(pointers[i], nullptr) << "member " << i << " has no row";
    }
}

TEST(Layout, EveryWindowIsWellFormed) {
    ExpectWellFormed(Forms::Form1Description());
    ExpectWellFormed(Forms::Form3Description());
    ExpectWellFormed(Forms::Form4Description());
}

TEST(Layout, EveryControlOfTheFormsHasItsRow) {
    ExpectEveryControlBound(Forms::Form1Description());
    ExpectEveryControlBound(Forms::Form3Description());
}

// Bind has to check the control's class at run time: a row with the wrong kind then fails when the
// window is built, not later when the logic uses the control. The no-throw check in
// ExpectEveryControlBound relies on this.
TEST(Layout, ARowOfTheWrongKindIsRefused) {
    Forms::TForm1Controls controls;
    H::TButton button;
    EXPECT_THROW(Forms::Bind(controls, Forms::TSlot<Forms::TForm1Controls>(&Forms::TForm1Controls::Edit1), &button),
                 std::logic_error);
}

TEST(Layout, YearRule) {
    const struct {
        const char* name;
        const char* year;
        bool halfFilled;
    } cases[] = {
        {"four digits", "1999", false},
        {"four blanks", "    ", false},
        {"empty", "", false},
        {"two digits, two blanks", "19  ", true},
        {"a blank between digits", "1 99", true},
        {"one digit", "   7", true},
        {"a stored text without blanks", "ab12", false},
    };
    // A year is half filled when blanks stand beside other characters: "1 99" is, four blanks are
    // not. "ab12" passes because the rule looks for blanks and doesn't ask for digits.
    for (const auto& c : cases) {
        EXPECT_EQ(Forms::YearHalfFilled(c.year), c.halfFilled) << c.name;
    }
    // The text is quoted with its blanks, so the user sees which positions are open.
    EXPECT_EQ(Forms::InvalidYearText("19  "),
              "'19  ' is not a valid year. Fill all four positions with digits, or press Escape "
              "to undo the change.");
}

}  // namespace
