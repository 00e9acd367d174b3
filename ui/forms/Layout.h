// The three windows as data: one row per control (its name, kind, caption, 96-dpi place in
// its parent, buddy, default button, Tab place) and the window's own caption and size, with
// the texts and the Year rule the windows show. Each toolkit builds its windows from these
// rows in one loop and adds only what its widgets need besides.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "ui/forms/Controls.h"
#include "ui/forms/Main.h"
#include "ui/forms/frmOptions.h"

namespace Forms {

// ---------------------------------------------------------------------------
// Rows

enum class TKind {
    Group,       // a group box: its caption on the frame, its rows placed inside it
    Label,       // a caption with an access key that focuses its buddy
    Caption,     // a right-aligned caption of the info panel, no access key
    Value,       // a value of the info panel: plain text that widens with its text
    FixedValue,  // a value that keeps its width and cuts a longer text
    Edit,        // a one-line field; limit: the most characters the user types
    Year,        // the Year field: four digit positions
    Combo,       // an editable drop-down list
    DropDown,    // a drop-down list to choose from, nothing typed
    Button,
    FlatButton,  // a button of flat look
    CheckBox,
    CheckList,   // the file list: a check box per entry
    StatusBar,   // three panels: the first of kStatusPanel0Width, the last of kStatusPanel2Width
    Picture,     // caption: the picture's name ("banner", "logo")
    Panel,       // a flat-look frame; its rows are placed inside it
    Text,        // a line of the About panel, centred
    Link,        // a link label of the About panel; the n-th link opens TForm4::LinkTarget(n)
};

// At 96 dpi, relative to the parent's top left.
struct TRect {
    int x, y, w, h;
};

// Where a built control goes in the form's set of controls; none for a control the form
// logic never reaches (a caption, a group box).
template <typename Controls>
using TSlot = std::variant<std::monostate, TLabel* Controls::*, TButton* Controls::*,
                           TEdit* Controls::*, TYearEdit* Controls::*, TComboBox* Controls::*,
                           TDropDownList* Controls::*,
                           TCheckBox* Controls::*, TCheckListBox* Controls::*,
                           TStatusBar* Controls::*>;

struct TPlace {
    std::string name;     // the control's name (its objectName in Qt)
    TKind kind;
    std::string caption;  // the text it starts with
    TRect rect;
    std::string parent;   // a Group or Panel row; empty: the window
    std::string buddy;    // a Label's control
    bool isDefault;       // Enter in a control that does not use it presses this button
    int tab;              // the place in the Tab order, from 1; 0: not a Tab stop
    int limit;            // an Edit's most characters typed; 0: no limit
};

// The rows come parents first, each label just before its buddy, and the Tab stops in Tab
// order: a toolkit whose Tab order is its creation order (Win32) creates them as listed.
template <typename Controls>
struct TRow : TPlace {
    TSlot<Controls> slot;
};

// Puts control into the member of controls that slot names; a control of another kind
// than the member's is a fault of the toolkit and raises.
template <typename Controls>
void Bind(Controls& controls, const TSlot<Controls>& slot, TControl* control) {
    std::visit(
        [&](auto member) {
            if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
                using TMember = std::remove_reference_t<decltype(controls.*member)>;
                controls.*member = dynamic_cast<TMember>(control);
                if (controls.*member == nullptr) {
                    throw std::logic_error("control of the wrong kind");
                }
            }
        },
        slot);
}

// The whole of a window.
template <typename Controls>
struct TWindowDescription {
    std::string name;     // Form1, Form3, Form4
    std::string caption;  // the title bar's text
    int clientWidth, clientHeight;
    std::vector<TRow<Controls>> rows;

    // The row of this name; raises when there is none.
    const TRow<Controls>& Row(const std::string& rowName) const {
        for (const auto& row : rows) {
            if (row.name == rowName) {
                return row;
            }
        }
        throw std::logic_error("no row " + rowName);
    }
};

// The About dialog reaches nothing of its form through the control layer.
struct TForm4Controls {};

inline constexpr int kStatusPanel0Width = 120;
inline constexpr int kStatusPanel2Width = 120;

// The tool tip of the main window's "ID3&v2" button.
inline constexpr const char* kFromId3v2Hint = "Fill the fields from the file's ID3v2 tag";

const TWindowDescription<TForm1Controls>& Form1Description();
const TWindowDescription<TForm3Controls>& Form3Description();
const TWindowDescription<TForm4Controls>& Form4Description();

// ---------------------------------------------------------------------------
// The Year rule

// The Year field's text holds a digit.
bool YearHasDigit(const std::string& year);
// Typed positions with a digit and an empty one: never saved.
bool YearHalfFilled(const std::string& year);
// The error shown for such a year.
std::string InvalidYearText(const std::string& year);

}  // namespace Forms
