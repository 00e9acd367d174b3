// TForm3's and TForm4's windows on Win32.
#include "ui/forms/Guard.h"
#include "ui/win32/Forms.h"

namespace Win32 {

namespace {

constexpr const wchar_t* kLinkProp = L"TagvaneLink";  // marks a link label; 2 while hot
constexpr COLORREF kLinkHot = RGB(0, 0, 255);
constexpr COLORREF kLinkCold = RGB(0, 0, 0);

// A link label: a static control that turns blue and underlined while the pointer is over
// it, and reports a press of any mouse button on it.
class TLink : public TNative {
public:
    // May stay empty; a press then does nothing.
    std::function<void()> OnPress;

    // After creation: the two faces, and the control's messages through Follow.
    void Prepare(HFONT cold, HFONT hot) {
        cold_ = cold;
        hot_ = hot;
        // Needs the window to exist already. The property tells the parent's colouring that this
        // static control is a link, and the subclass keeps a bare pointer to this object, which
        // must therefore outlive the window.
        SetPropW(hwnd_, kLinkProp, reinterpret_cast<HANDLE>(1));
        SetWindowSubclass(hwnd_, &Follow, 1, reinterpret_cast<DWORD_PTR>(this));
    }

private:
    void SetHot(bool hot) {
        // The property is the only record of the hot state: Follow reads it to detect entry, the
        // parent window to choose the colour. It is set before the repaint is requested, so the
        // new colour is the one drawn.
        SetPropW(hwnd_, kLinkProp, reinterpret_cast<HANDLE>(hot ? 2 : 1));
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(hot ? hot_ : cold_), TRUE);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    static LRESULT CALLBACK Follow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR data) {
        auto* link = reinterpret_cast<TLink*>(data);
        switch (message) {
            case WM_MOUSEMOVE:
                // Moves keep arriving while the pointer is over the label; only the first one,
                // while the mark is still 1, switches the face and asks for the leave message.
                if (GetPropW(hwnd, kLinkProp) != reinterpret_cast<HANDLE>(2)) {
                    // A leave request is used up once WM_MOUSELEAVE arrives, so each new entry has
                    // to make it again.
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
            // The last message a window gets: the property and the subclass are taken off here,
            // then the message still goes on to the default handling.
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
    const auto& form = Forms::Form3Description();
    Create(Wide(form.caption).c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
           form.clientWidth, form.clientHeight, owner);
    Forms::TForm3Controls c;
    // Build fills c with the controls it creates, so Attach has to come after it.
    Build(form, c);
    form_.Attach(c);
    // Closing only hides the window, so its controls remain for the next showing.
    form_.Close = [this] { Hide(); };
}

// ---------------------------------------------------------------------------
// About

TAboutWindow::TAboutWindow(Forms::IDialogs& dialogs, const Forms::ISystem& system, HWND owner)
    : form_(dialogs, system) {
    const auto& form = Forms::Form4Description();
    Create(Wide(form.caption).c_str(), WS_POPUP | WS_CAPTION, form.clientWidth, form.clientHeight,
           owner);
    // Copies the window's own font and changes nothing but the underline, so a link keeps its face
    // and size when it turns hot.
    LOGFONTW face{};
    GetObjectW(font_, sizeof(face), &face);
    face.lfUnderline = TRUE;
    underlined_ = CreateFontIndirectW(&face);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto picture = [&](const Forms::TPlace& row) {
        // Loaded at the scaled size of its place in the layout. Any caption other than "banner"
        // gets the logo. The bitmap is not shared, so this window has to delete it.
        return static_cast<HBITMAP>(LoadImageW(instance,
                                               MAKEINTRESOURCEW(row.caption == "banner" ? kBannerId : kLogoId),
                                               IMAGE_BITMAP, Scale(row.rect.w), Scale(row.rect.h),
                                               LR_DEFAULTCOLOR));
    };
    std::vector<TLink*> links;
    TButton* ok = nullptr;
    Forms::TForm4Controls none;
    Build(form, none, [&](const Forms::TPlace& row) -> TNative* {
        if (row.kind == Forms::TKind::Link) {
            auto* link = Make<TLink>();
            // The count before the push is the link's number: the first link row gets target 0,
            // the second 1. The order of link rows in the description must therefore match
            // LinkTarget.
            const std::string target = Forms::TForm4::LinkTarget(int(links.size()));
            // The target is captured by value because the local string is gone by the time of a
            // press.
            link->OnPress = Forms::Guarded(dialogs, [this, target] { form_.URLLabelPress(target); });
            links.push_back(link);
            return link;
        }
        if (row.kind == Forms::TKind::Picture) {
            (row.caption == "banner" ? banner_ : logo_) = picture(row);
            return nullptr;
        }
        if (row.kind == Forms::TKind::FlatButton) {
            ok = Make<TButton>();
            return ok;
        }
        return nullptr;
    });
    // Only after Build do the labels have their windows, which Prepare marks and subclasses.
    for (TLink* link : links) {
        link->Prepare(font_, underlined_);
    }
    SendMessageW(Find("Image1"), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner_));
    SendMessageW(Find("Image2"), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo_));
    // Relies on the description holding a FlatButton row; without one, ok would still be null
    // here.
    ok->OnClick = Forms::Guarded(dialogs, [this] { form_.FlatButton1Click(); });
    form_.Close = [this] { Hide(); };
}

LRESULT TAboutWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC) {
        // Other static controls have no such property, so they fall through to the base window's
        // colours.
        const auto mark = GetPropW(reinterpret_cast<HWND>(lParam), kLinkProp);
        if (mark != nullptr) {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, mark == reinterpret_cast<HANDLE>(2) ? kLinkHot : kLinkCold);
            // The text background and the returned brush use the same system colour, so no patch
            // shows behind the letters. The brush belongs to the system and must not be deleted.
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    // Releases the two bitmaps and the underlined font made in the constructor; the message then
    // still reaches the base class.
    if (message == WM_DESTROY) {
        DeleteObject(banner_);
        DeleteObject(logo_);
        DeleteObject(underlined_);
    }
    return TWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace Win32
