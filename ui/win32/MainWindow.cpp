// TForm1's window on Win32: the controls at their places and the window's events.
#include "ui/forms/Desktop.h"
#include "ui/forms/Guard.h"
#include "ui/win32/Forms.h"

namespace Win32 {

namespace {

constexpr int kClientWidth = 464;
constexpr int kClientHeight = 447;
constexpr int kStatusPanel0Width = 120;
constexpr UINT kActivated = WM_APP + 1;  // posted at the first activation: FormActivate

constexpr DWORD kEditStyle = WS_TABSTOP | ES_AUTOHSCROLL;
// The combo box's height includes its drop-down list: eight entries.
constexpr int kDropDown = 8 * 14 + 4;
constexpr DWORD kComboStyle = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
constexpr DWORD kButtonStyle = WS_TABSTOP | BS_PUSHBUTTON;

// The tag group and the info group have their own origin.
constexpr int kTagX = 8, kTagY = 40;
constexpr int kInfoX = 256, kInfoY = 40;

TRect96 InTag(int x, int y, int w, int h) { return {kTagX + x, kTagY + y, w, h}; }
TRect96 InInfo(int x, int y, int w, int h) { return {kInfoX + x, kInfoY + y, w, h}; }

}  // namespace

TMainWindow::TMainWindow(Forms::IDialogs& dialogs, const Forms::ISystem& system,
                         std::vector<std::string> args)
    : dialogs_(dialogs), form_(dialogs, system, std::move(args)) {
    Create(L"Tagvane", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
           kClientWidth, kClientHeight, nullptr);
    Forms::TForm1Controls c;
    CreateControls(c);
    Forms::TForm1Host host;
    host.ShowOptions = [this] {
        if (options_ != nullptr) {
            options_->ShowModal(hwnd_);
        }
    };
    host.ShowAbout = [this] {
        if (about_ != nullptr) {
            about_->ShowModal(hwnd_);
        }
    };
    host.Quit = [this] { DestroyWindow(hwnd_); };
    form_.Attach(c, std::move(host));
}

void TMainWindow::SetDialogs(TOptionsWindow* options, TAboutWindow* about) {
    options_ = options;
    about_ = about;
    form_.SetForm3(options != nullptr ? &options->Form() : nullptr);
}

void TMainWindow::CreateControls(Forms::TForm1Controls& c) {
    // Created in Tab order: the system's dialog navigation follows the creation order.
    c.ComboBox3 = Make<TComboBox>();
    Add("ComboBox3", L"COMBOBOX", "", kComboStyle, {8, 8, 361, 21 + kDropDown},
        static_cast<TComboBox*>(c.ComboBox3));
    c.Button4 = Make<TButton>();
    Add("Button4", L"BUTTON", "up", kButtonStyle, {384, 8, 44, 21}, static_cast<TButton*>(c.Button4));
    auto* speed = Make<TButton>();
    c.SpeedButton1 = speed;
    Add("SpeedButton1", L"BUTTON", "...", WS_TABSTOP | BS_DEFPUSHBUTTON, {432, 8, 25, 21}, speed);
    SetDefaultButton(GetDlgCtrlID(speed->Handle()));
    CreateTagGroup(c);
    CreateInfoGroup(c);
    CreateLowerArea(c);
}

void TMainWindow::CreateTagGroup(Forms::TForm1Controls& c) {
    Add("GroupBox2", L"BUTTON", " MP3-Tag ", BS_GROUPBOX, {kTagX, kTagY, 241, 199});
    const auto edit = [this](const char* name, const char* label, TRect96 labelAt, TRect96 at) {
        Add(std::string("Label_") + name, L"STATIC", label, SS_LEFT, labelAt);
        auto* control = Make<TEdit>();
        const HWND hwnd = Add(name, L"EDIT", "", kEditStyle, at, control, WS_EX_CLIENTEDGE);
        SendMessageW(hwnd, EM_LIMITTEXT, 30, 0);
        return control;
    };
    const auto combo = [this](const char* name, const char* label, TRect96 labelAt, TRect96 at) {
        Add(std::string("Label_") + name, L"STATIC", label, SS_LEFT, labelAt);
        auto* control = Make<TComboBox>();
        Add(name, L"COMBOBOX", "", kComboStyle, {at.x, at.y, at.w, at.h + kDropDown}, control);
        return control;
    };
    c.Edit1 = edit("Edit1", "&Song:", InTag(10, 28, 54, 13), InTag(64, 24, 161, 21));
    c.Edit2 = edit("Edit2", "&Artist:", InTag(10, 50, 54, 13), InTag(64, 46, 136, 21));
    c.Button10 = Make<TButton>();
    Add("Button10", L"BUTTON", "Flip", kButtonStyle, InTag(200, 46, 25, 21),
        static_cast<TButton*>(c.Button10));
    c.Edit3 = edit("Edit3", "Al&bum:", InTag(10, 72, 54, 13), InTag(64, 68, 161, 21));
    Add("Label_MaskEdit1", L"STATIC", "&Year:", SS_LEFT, InTag(10, 94, 54, 13));
    year_ = Make<TYearEdit>([this](const std::string& text) { dialogs_.ShowError(text); });
    // A thin border: four digits of the dialog face fit the 30 pixels.
    const HWND year = Add("MaskEdit1", L"EDIT", "", kEditStyle | WS_BORDER | ES_NUMBER,
                          InTag(64, 90, 30, 21), year_);
    SendMessageW(year, EM_LIMITTEXT, 4, 0);
    SendMessageW(year, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    c.MaskEdit1 = year_;
    c.ComboBox2 = combo("ComboBox2", "&Track:", InTag(144, 94, 38, 13), InTag(184, 90, 41, 21));
    c.Edit5 = edit("Edit5", "&Comment:", InTag(10, 116, 54, 13), InTag(64, 112, 161, 21));
    c.ComboBox1 = combo("ComboBox1", "&Genre:", InTag(10, 138, 54, 13), InTag(64, 134, 161, 21));
    c.Button3 = Make<TButton>();
    Add("Button3", L"BUTTON", "&Remove Tag", kButtonStyle, InTag(8, 163, 106, 25),
        static_cast<TButton*>(c.Button3));
    c.Button2 = Make<TButton>();
    Add("Button2", L"BUTTON", "Save &Tag", kButtonStyle, InTag(120, 163, 106, 25),
        static_cast<TButton*>(c.Button2));
}

void TMainWindow::CreateInfoGroup(Forms::TForm1Controls& c) {
    Add("GroupBox1", L"BUTTON", " MPEG Info ", BS_GROUPBOX, {kInfoX, kInfoY, 201, 199});
    struct TRow {
        const char* captionName;
        const char* caption;
        Forms::TLabel** value;
        const char* valueName;
    };
    const TRow rows[] = {
        {"Label8", "Filesize:", &c.Label18, "Label18"},  {"Label9", "Length:", &c.Label19, "Label19"},
        {"Label11", "Version:", &c.Label21, "Label21"},  {"Label12", "Bitrate:", &c.Label22, "Label22"},
        {"Label13", "Frequency:", &c.Label23, "Label23"}, {"Label14", "Mode:", &c.Label24, "Label24"},
        {"Label17", "Encoder:", &c.Label27, "Label27"},  {"Label10", "Frames:", &c.Label20, "Label20"},
        {"Label29", "More:", &c.Label28, "Label28"},     {"Label15", "Copyright:", &c.Label25, "Label25"},
        {"Label16", "Original:", &c.Label26, "Label26"},
    };
    int top = 16;
    for (const TRow& row : rows) {
        Add(row.captionName, L"STATIC", row.caption, SS_RIGHT | SS_NOPREFIX, InInfo(0, top, 65, 13));
        auto* value = Make<TLabel>();
        // Only the encoder keeps 115 pixels and cuts; the others have the group's width.
        const int width = std::string(row.valueName) == "Label27" ? 115 : 201 - 78 - 3;
        Add(row.valueName, L"STATIC", "-", SS_LEFTNOWORDWRAP | SS_NOPREFIX, InInfo(78, top, width, 13), value);
        *row.value = value;
        top += 16;
    }
}

void TMainWindow::CreateLowerArea(Forms::TForm1Controls& c) {
    const auto button = [this](const char* name, const char* caption, TRect96 at) {
        auto* control = Make<TButton>();
        Add(name, L"BUTTON", caption, kButtonStyle, at, control);
        return control;
    };
    c.Button7 = button("Button7", "&Play File", {367, 251, 90, 25});
    c.Button8 = button("Button8", "&Select", {367, 280, 90, 25});
    c.Button5 = button("Button5", "<", {367, 309, 45, 20});
    c.Button6 = button("Button6", ">", {412, 309, 45, 20});
    c.Button1 = button("Button1", "&Info", {367, 337, 90, 25});
    c.Button11 = button("Button11", "&Options", {367, 366, 90, 25});
    c.Button9 = button("Button9", "&Exit", {367, 395, 90, 25});

    auto* list = Make<TCheckListBox>();
    Add("CheckListBox1", WC_LISTVIEWW, "",
        WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
        {8, 250, 350, 170}, list, WS_EX_CLIENTEDGE);
    list->Prepare(0);
    c.CheckListBox1 = list;

    auto* status = Make<TStatusBar>();
    Add("StatusBar1", STATUSCLASSNAMEW, "", 0, {0, 428, kClientWidth, 19}, status);
    c.StatusBar1 = status;
    PlaceParts();
}

void TMainWindow::PlaceParts() {
    const int parts[2] = {Scale(kStatusPanel0Width), -1};
    SendMessageW(Find("StatusBar1"), SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    const int scrollBar = GetSystemMetricsForDpi(SM_CXVSCROLL, Dpi());
    ListView_SetColumnWidth(Find("CheckListBox1"), 0, Scale(350) - scrollBar - Scale(4));
}

void TMainWindow::DpiChanged(UINT dpi, const RECT& suggested) {
    TWindow::DpiChanged(dpi, suggested);
    PlaceParts();
}

void TMainWindow::Start() {
    // On the first run the question comes before the window shows.
    form_.Shown();
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    // Without an activation (no window manager) the start step still runs, once.
    PostMessageW(hwnd_, kActivated, 0, 0);
}

bool TMainWindow::PreTranslate(MSG& msg) {
    // The labels "&Song:" and "&Track:" own Alt+S and Alt+T, over "&Select" and "Save &Tag".
    if (msg.message == WM_SYSCHAR && (msg.wParam == 's' || msg.wParam == 'S')) {
        ::SetFocus(Find("Edit1"));
        return true;
    }
    if (msg.message == WM_SYSCHAR && (msg.wParam == 't' || msg.wParam == 'T')) {
        ::SetFocus(Find("ComboBox2"));
        return true;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && msg.hwnd == year_->Handle()) {
        year_->Escape();
        return true;
    }
    return false;
}

LRESULT TMainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                PostMessageW(hwnd_, kActivated, 0, 0);
            }
            return TWindow::HandleMessage(message, wParam, lParam);
        case kActivated:
            form_.Activated();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            hwnd_ = nullptr;
            return 0;
        default:
            return TWindow::HandleMessage(message, wParam, lParam);
    }
}

void TMainWindow::CloseRequested() {
    // A failed save keeps the window open so the user can correct the field.
    if (form_.CloseQuery()) {
        DestroyWindow(hwnd_);
    }
}

}  // namespace Win32
