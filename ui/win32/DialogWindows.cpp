// TForm3's and TForm4's windows on Win32.
#include "Version.h"
#include "ui/forms/Guard.h"
#include "ui/win32/Forms.h"

namespace Win32 {

namespace {

constexpr DWORD kButtonStyle = WS_TABSTOP | BS_PUSHBUTTON;

constexpr const wchar_t* kLinkProp = L"TagvaneLink";  // marks a link label; 2 while hot
constexpr COLORREF kLinkHot = RGB(0, 0, 255);
constexpr COLORREF kLinkCold = RGB(0, 0, 0);

// A link label: a static control that turns blue and underlined while the pointer is over
// it, and reports a press of any mouse button on it.
class TLink : public TNative {
public:
    std::function<void()> OnPress;

    // After creation: the two faces, and the control's messages through Follow.
    void Prepare(HFONT cold, HFONT hot) {
        cold_ = cold;
        hot_ = hot;
        SetPropW(hwnd_, kLinkProp, reinterpret_cast<HANDLE>(1));
        SetWindowSubclass(hwnd_, &Follow, 1, reinterpret_cast<DWORD_PTR>(this));
    }

private:
    void SetHot(bool hot) {
        SetPropW(hwnd_, kLinkProp, reinterpret_cast<HANDLE>(hot ? 2 : 1));
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(hot ? hot_ : cold_), TRUE);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    static LRESULT CALLBACK Follow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR data) {
        auto* link = reinterpret_cast<TLink*>(data);
        switch (message) {
            case WM_MOUSEMOVE:
                if (GetPropW(hwnd, kLinkProp) != reinterpret_cast<HANDLE>(2)) {
                    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
                    TrackMouseEvent(&track);
                    link->SetHot(true);
                }
                return 0;
            case WM_MOUSELEAVE:
                link->SetHot(false);
                return 0;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_XBUTTONDOWN:
                if (link->OnPress) {
                    link->OnPress();
                }
                return 0;
            case WM_NCDESTROY:
                RemovePropW(hwnd, kLinkProp);
                RemoveWindowSubclass(hwnd, &Follow, 1);
                break;
            default:
                break;
        }
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }

    HFONT cold_ = nullptr;
    HFONT hot_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Options

TOptionsWindow::TOptionsWindow(Forms::IDialogs& dialogs, Forms::TOptionsHost host, HWND owner)
    : form_(dialogs, std::move(host)) {
    Create(L"Options", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 267, 225, owner);
    Forms::TForm3Controls c;
    // No default button: Enter and Escape press nothing.
    Add("GroupBox1", L"BUTTON", " Default directory ", BS_GROUPBOX, {8, 4, 250, 52});
    auto* edit = Make<TEdit>();
    Add("Edit1", L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, {20, 24, 189, 21}, edit,
        WS_EX_CLIENTEDGE);
    c.Edit1 = edit;
    auto* browse = Make<TButton>();
    Add("Button2", L"BUTTON", "...", kButtonStyle, {216, 24, 30, 21}, browse);
    c.Button2 = browse;
    auto* ok = Make<TButton>();
    Add("Button3", L"BUTTON", "&OK", kButtonStyle, {83, 192, 100, 25}, ok);
    c.Button3 = ok;
    Add("GroupBox2", L"BUTTON", " More ", BS_GROUPBOX, {8, 64, 250, 113});
    auto* autoSave = Make<TCheckBox>();
    Add("CheckBox2", L"BUTTON", "auto-save MP3Tag", WS_TABSTOP | BS_AUTOCHECKBOX, {20, 88, 129, 17}, autoSave);
    c.CheckBox2 = autoSave;
    auto* shell = Make<TCheckBox>();
    Add("CheckBox1", L"BUTTON", "enable Tagvane shell extension", WS_TABSTOP | BS_AUTOCHECKBOX,
        {20, 112, 185, 17}, shell);
    c.CheckBox1 = shell;
    auto* remove = Make<TButton>();
    Add("Button1", L"BUTTON", "remove from Registry", kButtonStyle, {42, 138, 181, 25}, remove);
    c.Button1 = remove;
    form_.Attach(c);
    form_.Close = [this] { Hide(); };
}

// ---------------------------------------------------------------------------
// About

TAboutWindow::TAboutWindow(Forms::IDialogs& dialogs, const Forms::ISystem& system, HWND owner)
    : form_(dialogs, system) {
    Create(L"Info", WS_POPUP | WS_CAPTION, 267, 343, owner);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    banner_ = static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(kBannerId), IMAGE_BITMAP,
                                              Scale(250), Scale(50), LR_DEFAULTCOLOR));
    logo_ = static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(kLogoId), IMAGE_BITMAP,
                                            Scale(180), Scale(75), LR_DEFAULTCOLOR));
    const HWND image1 = Add("Image1", L"STATIC", "", SS_BITMAP, {8, 8, 250, 50});
    SendMessageW(image1, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner_));
    CreatePanel(dialogs);
    const HWND image2 = Add("Image2", L"STATIC", "", SS_BITMAP, {8, 260, 180, 75});
    SendMessageW(image2, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo_));
    auto* ok = Make<TButton>();
    Add("FlatButton1", L"BUTTON", "&OK", kButtonStyle | BS_FLAT, {194, 260, 64, 75}, ok);
    ok->OnClick = Forms::Guarded(dialogs, [this] { form_.FlatButton1Click(); });
    form_.Close = [this] { Hide(); };
}

void TAboutWindow::CreatePanel(Forms::IDialogs& dialogs) {
    LOGFONTW face{};
    GetObjectW(font_, sizeof(face), &face);
    face.lfUnderline = TRUE;
    underlined_ = CreateFontIndirectW(&face);
    constexpr int kPanelX = 8, kPanelY = 64;
    Add("FlatPanel1", L"STATIC", "", SS_GRAYFRAME, {kPanelX, kPanelY, 250, 190});
    const auto label = [this](const char* name, const std::string& text, int x, int y) {
        return Add(name, L"STATIC", text, SS_LEFT | SS_NOPREFIX, {kPanelX + x, kPanelY + y, 250 - x - 2, 14});
    };
    label("Label1", "Tagvane " + std::string(kTagvaneVersion) + " (" + std::string(kTagvaneReleaseDate) + ")", 36, 16);
    label("Label2", "written by the quillfen team", 19, 32);
    label("Label6", "based on Tagvane 0.9 by quillfen", 24, 56);
    label("Label3", "with thanks to Ada Example and", 38, 72);
    label("Label4", "Ben Sample", 91, 88);
    Add("Label5", L"STATIC", "For further information refer to", SS_LEFT | SS_NOPREFIX,
        {kPanelX + 26, kPanelY + 110, 142, 14});
    const struct {
        const char* name;
        std::string caption;
        int x, y;
    } links[] = {
        {"URLLabel1", Forms::kReadme, 168, 110},
        {"URLLabel2", Forms::kMailAddress, 79, 144},
        {"URLLabel3", Forms::kWebAddress, 75, 160},
    };
    for (int i = 0; i < 3; ++i) {
        auto* link = Make<TLink>();
        const std::string target = Forms::TForm4::LinkTarget(i);
        link->OnPress = Forms::Guarded(dialogs, [this, target] { form_.URLLabelPress(target); });
        Add(links[i].name, L"STATIC", links[i].caption, SS_LEFT | SS_NOPREFIX | SS_NOTIFY,
            {kPanelX + links[i].x, kPanelY + links[i].y, 250 - links[i].x - 2, 14}, link);
        link->Prepare(font_, underlined_);
    }
}

LRESULT TAboutWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC) {
        const auto mark = GetPropW(reinterpret_cast<HWND>(lParam), kLinkProp);
        if (mark != nullptr) {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, mark == reinterpret_cast<HANDLE>(2) ? kLinkHot : kLinkCold);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    if (message == WM_DESTROY) {
        DeleteObject(banner_);
        DeleteObject(logo_);
        DeleteObject(underlined_);
    }
    return TWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace Win32
