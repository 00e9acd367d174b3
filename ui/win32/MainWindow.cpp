// TForm1's window on Win32: the controls at their places and the window's events.
#include "ui/forms/Desktop.h"
#include "ui/forms/Guard.h"
#include "ui/win32/Forms.h"

namespace Win32 {

namespace {

constexpr UINT kActivated = WM_APP + 1;  // posted at the first activation: FormActivate

}  // namespace

TMainWindow::TMainWindow(Forms::IDialogs& dialogs, const Forms::ISystem& system,
                         std::vector<std::string> args)
    : dialogs_(dialogs), form_(dialogs, system, std::move(args)) {
    const auto& form = Forms::Form1Description();
    Create(Wide(form.caption).c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
           form.clientWidth, form.clientHeight, nullptr);
    Forms::TForm1Controls c;
    Build(form, c, [this](const Forms::TPlace& row) -> TNative* {
        if (row.kind != Forms::TKind::Year) {
            return nullptr;
        }
        year_ = Make<TYearEdit>([this](const std::string& text) { dialogs_.ShowError(text); });
        return year_;
    });
    PlaceParts();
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

void TMainWindow::PlaceParts() {
    // The file name's panel takes what the first and the last leave.
    RECT bar{};
    GetClientRect(Find("StatusBar1"), &bar);
    const int parts[3] = {Scale(Forms::kStatusPanel0Width), bar.right - Scale(Forms::kStatusPanel2Width), -1};
    SendMessageW(Find("StatusBar1"), SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    const int scrollBar = GetSystemMetricsForDpi(SM_CXVSCROLL, Dpi());
    const int width = Forms::Form1Description().Row("CheckListBox1").rect.w;
    ListView_SetColumnWidth(Find("CheckListBox1"), 0, Scale(width) - scrollBar - Scale(4));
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
