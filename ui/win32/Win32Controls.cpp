/*
 * Turns the notifications of standard Win32 controls into form events and carries the program's
 * changes to those controls. The parent window passes WM_COMMAND and WM_NOTIFY on to Command and
 * Notify, which filter the codes and run a handler through Fire. Where a control would also notify
 * about a change by the program, programmatic_ is held during the call and the method itself
 * decides whether OnChange fires. Text crosses between UTF-8 and the windows' UTF-16 through Wide
 * and Utf8. The combo box and the check list keep vectors beside their rows, so both must be
 * filled and cleared together.
 */
#include "ui/win32/Win32Controls.h"

#include <algorithm>
#include <stdexcept>

#include "text/Text.h"
#include "ui/forms/Layout.h"

namespace Win32 {

// A wchar_t is 16 bits on Windows, so the UTF-16 units are copied one for one and a surrogate pair
// stays two units.
std::wstring Wide(const std::string& text) {
    const std::u16string units = Text::ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string Utf8(const std::wstring& text) { return Text::FromUtf16(std::u16string(text.begin(), text.end())); }

std::string WindowText(HWND hwnd) {
    // One more than the length, for the terminating zero that GetWindowTextW writes; the second
    // resize cuts the text to what was really copied, which is nothing if the call fails.
    std::wstring text(std::size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(hwnd, text.data(), int(text.size()))));
    return Utf8(text);
}

namespace {

constexpr wchar_t kToolTipProperty[] = L"TagvaneToolTip";

// The tool tip window of a control's top-level window, made on first use.
HWND ToolTipWindow(HWND control, bool make) {
    const HWND root = GetAncestor(control, GA_ROOT);
    auto tip = static_cast<HWND>(GetPropW(root, kToolTipProperty));
    if (tip == nullptr && make) {
        // The popup is owned by the top-level window, so it is destroyed with it. The property on
        // that window lets all its controls share one tool tip window.
        tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, root, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);  // a long text wraps
        SetPropW(root, kToolTipProperty, tip);
    }
    return tip;
}

TTTOOLINFOW ToolOf(HWND tool) {
    TTTOOLINFOW info{};
    // The size without the structure's last, reserved member: older common controls refuse the
    // full size, and the tip would then not be added.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    // With TTF_IDISHWND the control's handle in uId names the tool, so the same handle finds it
    // again for deleting and reading. TTF_SUBCLASS lets the tip watch the control's mouse messages
    // itself.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetAncestor(tool, GA_ROOT);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    return info;
}

void Fire(const Forms::TNotify& event) {
    if (event) {
        event();
    }
}

// The focus left hwnd for another control of the same top-level window: leaving for a
// message box, a dialog or another program is not leaving the field.
bool FocusStaysInWindow(HWND hwnd) {
    // GetFocus gives null when the focus is in another thread's window. A message box is its own
    // top-level window, so its root differs from the field's.
    const HWND focus = GetFocus();
    return focus != nullptr && GetAncestor(focus, GA_ROOT) == GetAncestor(hwnd, GA_ROOT);
}

}  // namespace

// An editable combo box shows its tip over its edit part too, which takes the mouse there.
void SetToolTip(HWND control, const std::string& text) {
    // An empty text makes no tool tip window: if there is none yet, there is no tip to remove.
    const HWND tip = ToolTipWindow(control, !text.empty());
    if (tip == nullptr) {
        return;
    }
    std::wstring wide = Wide(text);
    std::vector<HWND> tools{control};
    COMBOBOXINFO combo{};
    combo.cbSize = sizeof(combo);
    // The call fails for controls that are no combo box, which leaves just the control itself in
    // the list.
    if (GetComboBoxInfo(control, &combo) && combo.hwndItem != nullptr && combo.hwndItem != control) {
        tools.push_back(combo.hwndItem);
    }
    for (HWND tool : tools) {
        TTTOOLINFOW info = ToolOf(tool);
        // Deleting first makes this work for a new tip, a changed one and a removed one alike; for
        // an empty text it ends here.
        SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        if (!wide.empty()) {
            info.lpszText = wide.data();
            SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
    }
}

std::string ToolTipText(HWND control) {
    const HWND tip = ToolTipWindow(control, false);
    if (tip == nullptr) {
        return std::string();
    }
    // Room for 1023 characters and the terminating zero. If the control has no tip the buffer
    // stays zeros, and the cut at the first zero gives an empty string.
    std::wstring text(1024, L'\0');
    TTTOOLINFOW info = ToolOf(control);
    info.lpszText = text.data();
    SendMessageW(tip, TTM_GETTEXTW, WPARAM(text.size()), reinterpret_cast<LPARAM>(&info));
    text.resize(wcslen(text.c_str()));
    return Utf8(text);
}

// ---------------------------------------------------------------------------

void TButton::Command(WORD code) {
    if (code == BN_CLICKED) {
        Fire(OnClick);
    }
}

// Setting the text that is already there fires nothing, so a handler that writes the same value
// back does not start a loop. Otherwise the flag mutes the control's EN_CHANGE and OnChange fires
// once, at the end.
void TEdit::SetText(const std::string& text) {
    if (text == Text()) {
        return;
    }
    programmatic_ = true;
    SetWindowTextW(hwnd_, Wide(text).c_str());
    programmatic_ = false;
    Fire(OnChange);
}

// Field gets this object back from the reference data, so the object must stay at its address as
// long as the window can receive messages.
void TEdit::Bound() { SetWindowSubclass(hwnd_, &Field, 1, reinterpret_cast<DWORD_PTR>(this)); }

LRESULT CALLBACK TEdit::Field(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
    if (message == WM_PASTE) {
        reinterpret_cast<TEdit*>(data)->Paste();
        // Not passed on, or the control would paste a second time in its own way.
        return 0;
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, &Field, 1);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void TEdit::Paste() {
    // The read-only test is needed because EM_REPLACESEL changes a read-only field too. If another
    // program holds the clipboard open, the paste does nothing.
    if ((GetWindowLongW(hwnd_, GWL_STYLE) & ES_READONLY) != 0 || !OpenClipboard(hwnd_)) {
        return;
    }
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Copied while the memory is locked. The handle belongs to the clipboard and is not
            // freed here.
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    std::wstring line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // "a", CR, LF, "b", tab, "c" becomes "a b c"; a CR or LF standing alone becomes a space as
        // well.
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            continue;  // CR LF is one line break: its LF becomes the space
        }
        line.push_back(c == L'\r' || c == L'\n' || c == L'\t' ? L' ' : c);
    }
    // The first characters that fit in place of the selection.
    DWORD start = 0, end = 0;
    SendMessageW(hwnd_, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    const auto limit = std::size_t(SendMessageW(hwnd_, EM_GETLIMITTEXT, 0, 0));
    // With a limit of 30, 28 characters in the field and 3 of them selected, 25 are kept and 5
    // pasted ones fit. The comparison below stops the unsigned subtraction from wrapping when the
    // field already holds more than its limit.
    const std::size_t kept = std::size_t(GetWindowTextLengthW(hwnd_)) - (end - start);
    line.resize(std::min(line.size(), limit > kept ? limit - kept : 0));
    if (!line.empty() || start != end) {
        // programmatic_ is not set here: the EN_CHANGE that follows counts as the user's change
        // and fires OnChange. TRUE lets the user undo the paste.
        SendMessageW(hwnd_, EM_REPLACESEL, TRUE, LPARAM(line.c_str()));
    }
}

void TEdit::Command(WORD code) {
    if (code == EN_CHANGE && !programmatic_) {
        Fire(OnChange);
    } else if (code == EN_KILLFOCUS && FocusStaysInWindow(hwnd_)) {
        Fire(OnExit);
    }
}

// A text set by the program comes back as it is. After typing or ClearYear it is read as four
// positions: "19" gives "19" and two blanks, an empty field four blanks.
std::string TYearEdit::Text() const {
    const std::string text = WindowText(hwnd_);
    if (stored_) {
        return text;
    }
    std::string positions = text.substr(0, 4);
    positions.resize(4, ' ');
    return positions;
}

void TYearEdit::SetText(const std::string& text) {
    // Set before the comparison, so that even an unchanged text counts as stored from here on.
    // HalfFilled is then false, whatever the length of the text.
    stored_ = true;
    typed_ = false;
    if (text == WindowText(hwnd_)) {
        return;
    }
    programmatic_ = true;
    SetWindowTextW(hwnd_, Wide(text).c_str());
    programmatic_ = false;
    Fire(OnChange);
}

void TYearEdit::ClearYear() {
    // Not stored: the empty field now reads as four blanks instead of an empty string.
    stored_ = false;
    typed_ = false;
    if (WindowText(hwnd_).empty()) {
        return;
    }
    programmatic_ = true;
    SetWindowTextW(hwnd_, L"");
    programmatic_ = false;
    Fire(OnChange);
}

bool TYearEdit::HalfFilled() const { return !stored_ && Forms::YearHalfFilled(Text()); }

std::string TYearEdit::InvalidText() const { return Forms::InvalidYearText(Text()); }

// The check on demand, whether or not the user typed. It moves the focus to the field first and
// then throws the message, where Command hands it to report_.
void TYearEdit::CheckYear() {
    if (HalfFilled()) {
        ::SetFocus(hwnd_);
        throw std::runtime_error(InvalidText());
    }
}

void TYearEdit::Command(WORD code) {
    if (code == EN_SETFOCUS) {
        // When the branch for EN_KILLFOCUS takes the focus back, this is no new visit: the text to
        // return to and typed_ stay as they were.
        if (!refocusing_) {
            atFocusIn_ = WindowText(hwnd_);
            typed_ = false;
        }
        refocusing_ = false;
    } else if (code == EN_CHANGE && !programmatic_) {
        typed_ = true;
        // From the first typed character the field no longer shows the stored text, so Text reads
        // positions and the half-filled check applies.
        stored_ = false;
        Fire(OnChange);
    } else if (code == EN_KILLFOCUS && typed_ && FocusStaysInWindow(hwnd_) && HalfFilled()) {
        // Set before SetFocus, because EN_SETFOCUS arrives inside that call. The report comes
        // last, when the focus is already back in the field.
        refocusing_ = true;
        ::SetFocus(hwnd_);
        report_(InvalidText());
    }
}

bool TYearEdit::Escape() {
    if (!typed_) {
        return false;
    }
    // Undoing is the user's change of the field.
    SetWindowTextW(hwnd_, Wide(atFocusIn_).c_str());
    // The text change above went through Command as typing, which set typed_ again, so it can be
    // cleared only now.
    typed_ = false;
    return true;
}

// ---------------------------------------------------------------------------

void TComboBox::SetText(const std::string& text) {
    // Taken before the selection changes: CB_SETCURSEL rewrites the edit part, and the comparison
    // at the end needs the text the user saw.
    const std::string before = Text();
    int match = -1;
    for (int i = 0; i < ItemCount() && match < 0; ++i) {
        // Compared here exactly, because the combo box's own search ignores case. The first of
        // several equal entries wins.
        if (ItemText(i) == text) {
            match = i;
        }
    }
    programmatic_ = true;
    // With no match, -1 removes the selection and empties the edit part, which is why the text may
    // have to be written afterwards.
    SendMessageW(hwnd_, CB_SETCURSEL, WPARAM(match), 0);
    if (Text() != text) {
        SetWindowTextW(hwnd_, Wide(text).c_str());
    }
    programmatic_ = false;
    if (text != before) {
        Fire(OnChange);
    }
}

// Both windows are hooked: the edit part holds the focus of an editable box and so receives the
// wheel itself.
void TComboBox::Bound() {
    SetWindowSubclass(hwnd_, &Wheel, 1, reinterpret_cast<DWORD_PTR>(this));
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof(parts);
    if (GetComboBoxInfo(hwnd_, &parts) && parts.hwndItem != nullptr) {
        SetWindowSubclass(parts.hwndItem, &Wheel, 1, reinterpret_cast<DWORD_PTR>(this));
    }
}

LRESULT CALLBACK TComboBox::Wheel(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
    if (message == WM_MOUSEWHEEL) {
        // A turn over a box without the focus (as a system that sends the wheel to the window
        // under the pointer does) changes nothing.
        const HWND box = reinterpret_cast<TComboBox*>(data)->hwnd_;
        const HWND focus = GetFocus();
        // The focus counts as the box's own when it is on the box or on a direct child, its edit
        // part.
        if (focus != box && (focus == nullptr || GetParent(focus) != box)) {
            return 0;
        }
        // The forwarded turn enters this procedure again with hwnd equal to box and then goes to
        // the box's own handling, so it is forwarded once.
        if (hwnd != box) {
            // The edit part would take the turn as a scroll of its one line: the box steps.
            return SendMessageW(box, WM_MOUSEWHEEL, wParam, lParam);
        }
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, &Wheel, 1);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Empties the list and the edit part without firing OnChange, unlike SetText with an empty text.
void TComboBox::ClearItems() {
    programmatic_ = true;
    SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
    SetWindowTextW(hwnd_, L"");
    programmatic_ = false;
    values_.clear();
}

// The value of entry i is values_[i]. This holds as long as the box appends; a sorting style would
// put entries in between and mix up the values.
void TComboBox::AddItem(const std::string& text, const std::string& value) {
    SendMessageW(hwnd_, CB_ADDSTRING, 0, LPARAM(Wide(text).c_str()));
    values_.push_back(value);
}

std::string TComboBox::ItemText(int index) const {
    // An index outside the list gives CB_ERR and so an empty text. The length leaves out the
    // terminating zero, hence the extra character.
    const auto length = SendMessageW(hwnd_, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length == CB_ERR) {
        return {};
    }
    std::wstring text(std::size_t(length) + 1, L'\0');
    SendMessageW(hwnd_, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()));
    text.resize(std::size_t(length));
    return Utf8(text);
}

// Shows the entry without firing OnChange; -1 selects none and empties the edit part.
void TComboBox::SetItemIndex(int index) {
    programmatic_ = true;
    SendMessageW(hwnd_, CB_SETCURSEL, WPARAM(index), 0);
    programmatic_ = false;
}

void TComboBox::Command(WORD code) {
    if (programmatic_) {
        return;
    }
    if (code == CBN_EDITCHANGE) {
        Fire(OnChange);
    } else if (code == CBN_SELCHANGE) {
        // The edit part shows the chosen entry only after this notification: put it there
        // now, so the handler reads the new text.
        const auto index = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
        if (index != CB_ERR) {
            // The flag keeps this write from being taken for typing, so one choice fires OnChange
            // once.
            programmatic_ = true;
            SetWindowTextW(hwnd_, Wide(ItemText(int(index))).c_str());
            programmatic_ = false;
            Fire(OnChange);
        }
    }
}

void TDropDownList::AddItem(const std::string& text) { SendMessageW(hwnd_, CB_ADDSTRING, 0, LPARAM(Wide(text).c_str())); }

int TDropDownList::ItemCount() const { return int(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0)); }

std::string TDropDownList::ItemText(int index) const {
    const auto length = SendMessageW(hwnd_, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length == CB_ERR) {
        return {};
    }
    std::wstring text(std::size_t(length) + 1, L'\0');
    SendMessageW(hwnd_, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()));
    text.resize(std::size_t(length));
    return Utf8(text);
}

int TDropDownList::ItemIndex() const {
    const auto index = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : int(index);
}

void TDropDownList::SetItemIndex(int index) { SendMessageW(hwnd_, CB_SETCURSEL, WPARAM(index), 0); }

void TDropDownList::Command(WORD code) {
    if (code == CBN_SELCHANGE) {
        Fire(OnChange);
    }
}

// ---------------------------------------------------------------------------

bool TCheckBox::Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// BM_SETCHECK sends no BN_CLICKED, so no flag is needed to keep OnClick for the user.
void TCheckBox::SetChecked(bool checked) {
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Command(WORD code) {
    if (code == BN_CLICKED) {
        Fire(OnClick);
    }
}

// ---------------------------------------------------------------------------

void TCheckListBox::Prepare(int width) {
    ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = width;
    // A report view shows its rows under columns, so this one has to exist even without a header.
    ListView_InsertColumn(hwnd_, 0, &column);
}

void TCheckListBox::AddItems(const TItems& items) {
    // No redraw and room for all of them before the first: the view does its layout once.
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    // With 3 rows there and 500 to come, room is made for 503. This reserves memory and adds no
    // rows.
    ListView_SetItemCountEx(hwnd_, int(items_.size() + items.size()), LVSICF_NOINVALIDATEALL);
    for (const auto& [text, value] : items) {
        AddItem(text, value);
    }
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    // What changed while redrawing was off has not been painted, so the whole list is marked for
    // painting.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void TCheckListBox::Clear() {
    programmatic_ = true;
    ListView_DeleteAllItems(hwnd_);
    programmatic_ = false;
    items_.clear();
    // Notify was muted during the deletion, so the remembered selection is reset by hand.
    selected_ = -1;
}

void TCheckListBox::AddItem(const std::string& text, const std::string& value) {
    std::wstring wide = Wide(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // The count before the new entry is added is the index of the new row, which keeps row i and
    // items_[i] the same entry.
    item.iItem = int(items_.size());
    item.pszText = wide.data();
    programmatic_ = true;
    ListView_InsertItem(hwnd_, &item);
    programmatic_ = false;
    items_.emplace_back(text, value);
}

int TCheckListBox::ItemIndex() const {
    return int(SendMessageW(hwnd_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

void TCheckListBox::SetItemIndex(int index) {
    programmatic_ = true;
    // Index -1 addresses all rows. An index out of range therefore leaves nothing selected.
    ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (index >= 0 && index < Count()) {
        ListView_SetItemState(hwnd_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(hwnd_, index, FALSE);
    }
    programmatic_ = false;
    // Read back because Notify was muted; an outdated row here would make the next click of the
    // user compare with the wrong selection.
    selected_ = ItemIndex();
}

bool TCheckListBox::Checked(int index) const { return ListView_GetCheckState(hwnd_, index) != FALSE; }

void TCheckListBox::SetChecked(int index, bool checked) {
    programmatic_ = true;
    ListView_SetCheckState(hwnd_, index, checked ? TRUE : FALSE);
    programmatic_ = false;
}

LRESULT TCheckListBox::Notify(NMHDR* header) {
    if (programmatic_) {
        return 0;
    }
    if (header->code == LVN_ITEMCHANGING) {
        // The user toggles the box of an entry that is not selected: the form moves the
        // selection first, then toggles it itself.
        const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        // The bits that differ. A box's state image is 1 when clear and 2 when checked, kept from
        // bit 12 up: a toggle from 0x1000 to 0x2000 gives 0x3000, inside the mask. An old image of
        // 0 means the row is just getting its box, which is no toggle.
        const UINT changed = change->uOldState ^ change->uNewState;
        if ((change->uChanged & LVIF_STATE) != 0 && change->iItem >= 0 &&
            (changed & LVIS_STATEIMAGEMASK) != 0 && (change->uOldState & LVIS_STATEIMAGEMASK) != 0 &&
            change->iItem != ItemIndex() && OnClickCheckOther) {
            const int row = change->iItem;
            // Posted, not called: the list is still in the middle of this change. The message
            // comes back through the parent to Command.
            PostMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), kCheckOther),
                         LPARAM(hwnd_));
            pendingOther_ = row;
            return TRUE;  // refused: the toggle comes from the form
        }
        return FALSE;
    }
    if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        if ((change->uChanged & LVIF_STATE) == 0 || change->iItem < 0) {
            return 0;
        }
        const UINT changed = change->uOldState ^ change->uNewState;
        if ((changed & LVIS_SELECTED) != 0) {
            const int now = ItemIndex();
            // Several notifications can tell of one selection; OnClick fires when the row differs
            // from the one last told.
            if (now != selected_) {
                selected_ = now;
                Fire(OnClick);
            }
        }
        if ((changed & LVIS_STATEIMAGEMASK) != 0 && (change->uOldState & LVIS_STATEIMAGEMASK) != 0) {
            Fire(OnClickCheck);
        }
    } else if (header->code == NM_DBLCLK) {
        Fire(OnDblClick);
    }
    return 0;
}

void TCheckListBox::Command(WORD code) {
    if (code == kCheckOther && pendingOther_ >= 0) {
        const int row = pendingOther_;
        // Cleared before the handler runs, so that a toggle refused meanwhile can be noted. If two
        // were posted before the first was handled, the later row is taken and the second message
        // finds -1.
        pendingOther_ = -1;
        OnClickCheckOther(row);
    }
}

// ---------------------------------------------------------------------------

void TStatusBar::SetPanelText(int panel, const std::string& text) {
    // A panel number out of range goes to the nearest panel. The text is also kept in texts_, from
    // which PanelText answers.
    const int part = Part(panel);
    texts_[part] = text;
    SendMessageW(hwnd_, SB_SETTEXTW, WPARAM(part), LPARAM(Wide(text).c_str()));
}

}  // namespace Win32
