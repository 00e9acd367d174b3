/*
 * Runs the program's own top-level windows: one window class, one shared procedure that finds the
 * C++ object behind a handle, and child controls made from rows of a form description.
 * InitWindowing must run before a window is created, and Create before Add or AddRow, since these
 * need the window handle, the DPI and the font. From then on messages flow from RunMessageLoop
 * through DispatchMessageOf to Procedure and HandleMessage, which passes control events on by ID.
 * Positions are kept at 96 dpi and scaled on use, so a DPI change can lay the window out afresh.
 */
#include "ui/win32/Window.h"

namespace Win32 {

namespace {

constexpr const wchar_t* kClassName = L"TagvaneWindow";
HINSTANCE g_instance = nullptr;  // the module's handle: fixed for the process

// The program's own window behind hwnd; nullptr for any other (a message box, a common dialog).
TWindow* WindowOf(HWND hwnd) {
    // The buffer starts zeroed, so when GetClassNameW fails the name stays empty and the handle
    // counts as foreign. Longer class names are cut to 63 characters, still too long to match the
    // 13 of kClassName.
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (lstrcmpW(name, kClassName) != 0) {
        return nullptr;
    }
    // Zero until Create stores the object and again once the destructor clears it, so callers must
    // expect nullptr even for a window of this class.
    return reinterpret_cast<TWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace

void InitWindowing(HINSTANCE instance) {
    // The stored handle doubles as the "already done" mark: later calls neither register the class
    // again nor replace the instance.
    if (g_instance != nullptr) {
        return;
    }
    g_instance = instance;
    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                      ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &TWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // A class brush may be a system colour index, which Windows expects raised by one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

TWindow::~TWindow() {
    if (hwnd_ != nullptr) {
        // Cleared first, so the messages DestroyWindow sends go to DefWindowProcW and not to an
        // object already being torn down. The children go with the window, and only then is the
        // font they use deleted; the owned wrappers follow after this body.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

void TWindow::Create(const wchar_t* caption, DWORD style, int clientWidth, int clientHeight,
                     HWND owner) {
    // Which monitor the window lands on is unknown before it exists, so the system DPI is a first
    // guess, corrected below if the window reports another. A client width of 300 is 300 pixels at
    // 96 dpi and 450 at 144.
    dpi_ = GetDpiForSystem();
    RECT rect{0, 0, Scale(clientWidth), Scale(clientHeight)};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    hwnd_ = CreateWindowExW(0, kClassName, caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                            rect.right - rect.left, rect.bottom - rect.top, owner, nullptr,
                            g_instance, nullptr);
    // Messages sent during CreateWindowExW came before this link and got the default handling, so
    // HandleMessage never sees WM_CREATE.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const UINT own = GetDpiForWindow(hwnd_);
    if (own != 0 && own != dpi_) {
        dpi_ = own;
        rect = {0, 0, Scale(clientWidth), Scale(clientHeight)};
        AdjustWindowRectExForDpi(&rect, style, FALSE, 0, dpi_);
        SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Made once the DPI is settled, and before any child is added, because Add hands font_ to each
    // control.
    MakeFont();
    CentreOnDesktop();
}

// The negative height asks for the character height without internal leading: 8 point gives 11
// pixels at 96 dpi (10.67 rounded) and 16 at 144.
void TWindow::MakeFont() {
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
    // The system's dialog face at 8 point.
    font_ = CreateFontW(-MulDiv(8, int(dpi_), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, L"MS Shell Dlg 2");
}

void TWindow::DpiChanged(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    // The old font is kept aside because the children still draw with it. Setting font_ to null
    // stops MakeFont from deleting it; it is freed at the end, when each child has the new one.
    const HFONT old = font_;
    font_ = nullptr;
    MakeFont();
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Scaling starts from the stored 96-dpi rectangle, not the current size, so rounding errors
    // don't pile up over repeated moves between monitors.
    for (const auto& [child, r] : placed_) {
        SetWindowPos(child, nullptr, Scale(r.x), Scale(r.y), Scale(r.w), Scale(r.h),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    DeleteObject(old);
}

void TWindow::CentreOnDesktop() {
    RECT area{};
    // The work area is the primary monitor's, without the taskbar. In an area of 1920 by 1040 at
    // the origin, a 400 by 300 window goes to 760, 370.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT window{};
    GetWindowRect(hwnd_, &window);
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND TWindow::Add(const std::string& name, const wchar_t* className, const std::string& text,
                  DWORD style, const TRect96& r, TNative* control, DWORD exStyle) {
    const int id = nextId_++;
    // For a child window the menu parameter carries the control ID, which WM_COMMAND and WM_NOTIFY
    // later bring back.
    const HWND child = CreateWindowExW(exStyle, className, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                                       Scale(r.x), Scale(r.y), Scale(r.w), Scale(r.h), hwnd_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    placed_.emplace_back(child, r);
    // Unnamed controls can't be found later; a repeated name leaves Find with the newest control.
    if (!name.empty()) {
        names_[name] = child;
    }
    // Bound before it is entered under its ID, so a wrapper reached through controls_ has its
    // window. The map doesn't own the wrapper, which must live as long as messages can arrive.
    if (control != nullptr) {
        control->Bind(child);
        controls_[id] = control;
    }
    return child;
}

TNative* TWindow::MakeNative(Forms::TKind kind) {
    using K = Forms::TKind;
    switch (kind) {
        case K::Label:
        case K::Caption:
        case K::Value:
        case K::FixedValue:
        case K::Text:
            return Make<TLabel>();
        case K::Edit:
            return Make<TEdit>();
        case K::Combo:
            return Make<TComboBox>();
        case K::DropDown:
            return Make<TDropDownList>();
        case K::Button:
        case K::FlatButton:
            return Make<TButton>();
        case K::CheckBox:
            return Make<TCheckBox>();
        case K::CheckList:
            return Make<TCheckListBox>();
        case K::StatusBar:
            return Make<TStatusBar>();
        default:
            return nullptr;  // the Year field and the links need their window's help
    }
}

HWND TWindow::AddRow(const Forms::TPlace& row, TNative* control) {
    using K = Forms::TKind;
    constexpr DWORD kEditStyle = ES_AUTOHSCROLL;
    // The combo box's height includes its drop-down list: eight entries.
    constexpr int kDropDown = 8 * 14 + 4;
    TRect96 at{row.rect.x, row.rect.y, row.rect.w, row.rect.h};
    int parentWidth = 0;
    // A parent row must be built before its children; otherwise the place is taken as window
    // coordinates. A child at 5, 15 in a parent at 10, 20 lands at 15, 35.
    if (const auto parent = rowPlaces_.find(row.parent); parent != rowPlaces_.end()) {
        at.x += parent->second.x;
        at.y += parent->second.y;
        parentWidth = parent->second.w;
    }
    // Stored before the switch below widens or heightens the control, so children are offset from
    // the described place.
    rowPlaces_[row.name] = at;
    const wchar_t* className = L"STATIC";
    DWORD style = row.tab > 0 ? WS_TABSTOP : 0;
    DWORD exStyle = 0;
    switch (row.kind) {
        case K::Group:
            className = L"BUTTON";
            style |= BS_GROUPBOX;
            break;
        case K::Label:
            style |= SS_LEFT;
            break;
        case K::Caption:
            // SS_NOPREFIX shows an ampersand as it is; Label goes without it, so there an
            // ampersand marks the access key.
            style |= SS_RIGHT | SS_NOPREFIX;
            break;
        // In a parent 200 wide, a value at x 60 gets 200 - 60 - 3 = 137.
        case K::Value:
            // Room for a longer text: to the group's edge.
            at.w = parentWidth - row.rect.x - 3;
            style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
            break;
        case K::FixedValue:
            style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
            break;
        case K::Edit:
            className = L"EDIT";
            style |= kEditStyle;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case K::Year:
            // A thin border: four digits of the dialog face fit the 30 pixels.
            className = L"EDIT";
            style |= kEditStyle | WS_BORDER | ES_NUMBER;
            break;
        case K::Combo:
            className = L"COMBOBOX";
            style |= WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
            // A row 21 high is created 137 high. The extra also goes into the stored rectangle, so
            // the list keeps its length after a DPI change.
            at.h += kDropDown;
            break;
        case K::DropDown:
            className = L"COMBOBOX";
            style |= WS_VSCROLL | CBS_DROPDOWNLIST;
            at.h += kDropDown;
            break;
        case K::Button:
            className = L"BUTTON";
            // This style only gives the look; the Enter key follows the ID set by SetDefaultButton
            // below.
            style |= row.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            break;
        case K::FlatButton:
            className = L"BUTTON";
            style |= BS_PUSHBUTTON | BS_FLAT;
            break;
        case K::CheckBox:
            className = L"BUTTON";
            style |= BS_AUTOCHECKBOX;
            break;
        case K::CheckList:
            className = WC_LISTVIEWW;
            style |= LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case K::StatusBar:
            className = STATUSCLASSNAMEW;
            break;
        case K::Picture:
            style |= SS_BITMAP;
            break;
        case K::Panel:
            style |= SS_GRAYFRAME;
            break;
        case K::Text:
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        case K::Link:
            // Without SS_NOTIFY a static control doesn't report clicks to its parent.
            style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
            break;
    }
    // The text of an SS_BITMAP control would be taken as the name of a bitmap resource, so the
    // caption is held back.
    const bool picture = row.kind == K::Picture || row.kind == K::Panel;
    const HWND child = Add(row.name, className, picture ? std::string() : row.caption, style, at,
                           control, exStyle);
    if (row.limit > 0) {
        SendMessageW(child, EM_LIMITTEXT, WPARAM(row.limit), 0);
    }
    if (row.kind == K::Year) {
        SendMessageW(child, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
    if (row.isDefault) {
        SetDefaultButton(GetDlgCtrlID(child));
    }
    // Has to follow Add, which binds the wrapper to its list window.
    if (auto* list = dynamic_cast<TCheckListBox*>(control)) {
        list->Prepare(0);
    }
    return child;
}

HWND TWindow::Find(const std::string& name) const {
    const auto found = names_.find(name);
    return found == names_.end() ? nullptr : found->second;
}

int TWindow::ControlId(const std::string& name) const {
    const HWND child = Find(name);
    // 0 can't be mistaken for a control, as IDs start at 100.
    return child == nullptr ? 0 : GetDlgCtrlID(child);
}

void TWindow::ShowModal(HWND owner) {
    owner_ = owner;
    // Set before the loop starts, since the loop tests it before waiting for its first message.
    // The call blocks here, dispatching messages for the whole thread, until Hide clears the flag
    // or WM_QUIT arrives.
    modal_ = true;
    if (owner_ != nullptr) {
        EnableWindow(owner_, FALSE);
    }
    CentreOnDesktop();
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    RunMessageLoop([this] { return !modal_; });
}

void TWindow::Hide() {
    if (modal_ && owner_ != nullptr) {
        // The owner comes back before this one hides, so the activation returns to it.
        EnableWindow(owner_, TRUE);
        SetActiveWindow(owner_);
    }
    modal_ = false;
    ShowWindow(hwnd_, SW_HIDE);
}

void TWindow::CloseRequested() { Hide(); }

LRESULT TWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const auto found = controls_.find(id);
            // A control's notification carries its handle in lParam; menu and accelerator commands
            // carry 0 and are passed over. Escape arrives from the dialog navigation as IDCANCEL
            // (2), which is below the first control ID and so does nothing here.
            if (found != controls_.end() && lParam != 0) {
                found->second->Command(HIWORD(wParam));
            }
            return 0;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<NMHDR*>(lParam);
            const auto found = controls_.find(int(header->idFrom));
            return found != controls_.end() ? found->second->Notify(reinterpret_cast<NMHDR*>(lParam)) : 0;
        }
        case WM_DPICHANGED:
            DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        // The dialog navigation asks this when Enter is pressed; 0 means there is no default
        // button.
        case DM_GETDEFID:
            return defaultId_ != 0 ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
        // Kept from DefWindowProcW, which would destroy the window; hidden instead, it can be
        // shown again.
        case WM_CLOSE:
            CloseRequested();
            return 0;
        default:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

LRESULT CALLBACK TWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindow* window = WindowOf(hwnd);
    if (window == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return window->HandleMessage(message, wParam, lParam);
}

int RunMessageLoop(const std::function<bool()>& done) {
    MSG msg{};
    // An empty done never ends the loop, leaving that to WM_QUIT.
    while (!(done && done())) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // GetMessageW has taken WM_QUIT off the queue, so a nested modal loop must post it
            // again for the loop around it.
            if (got == 0) {
                PostQuitMessage(int(msg.wParam));  // the outer loop ends too
            }
            return int(msg.wParam);
        }
        DispatchMessageOf(msg);
    }
    return 0;
}

void DispatchMessageOf(MSG& msg) {
    // Key messages go to the focused child, so the search climbs to its top-level window. Thread
    // messages have no window and skip both steps below.
    const HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    TWindow* window = root != nullptr ? WindowOf(root) : nullptr;
    if (window != nullptr && window->PreTranslate(msg)) {
        return;
    }
    // True means the message has already been processed, so dispatching it again would deliver it
    // twice.
    if (window != nullptr && IsDialogMessageW(root, &msg)) {
        return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace Win32
