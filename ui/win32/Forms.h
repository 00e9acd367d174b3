// The three windows on the Win32 API. Each builds its description (ui/forms/Layout.h): the
// standard controls at their 96-dpi places (scaled by the DPI), in Tab order, attached to its
// form logic (ui/forms/), which holds every handler: these classes only add what Win32 needs
// besides and pass window events on.
#pragma once

#include <string>
#include <vector>

#include "ui/forms/Main.h"
#include "ui/forms/frmInfo.h"
#include "ui/forms/frmOptions.h"
#include "ui/win32/Window.h"

namespace Win32 {

class TOptionsWindow;
class TAboutWindow;

// TForm1's window: caption "Tagvane", 464 x 447, fixed border, no maximise box.
class TMainWindow : public TWindow {
public:
    TMainWindow(Forms::IDialogs& dialogs, const Forms::ISystem& system, std::vector<std::string> args);
    Forms::TForm1& Form() { return form_; }
    // The dialogs, created after this window.
    void SetDialogs(TOptionsWindow* options, TAboutWindow* about);
    // FormShow, then the window shows; its first activation runs FormActivate.
    void Start();
    bool Closed() const { return hwnd_ == nullptr; }

    bool PreTranslate(MSG& msg) override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CloseRequested() override;
    void DpiChanged(UINT dpi, const RECT& suggested) override;

private:
    // The status bar's panels and the list's column, which follow the DPI.
    void PlaceParts();

    Forms::IDialogs& dialogs_;
    Forms::TForm1 form_;
    TOptionsWindow* options_ = nullptr;
    TAboutWindow* about_ = nullptr;
    TYearEdit* year_ = nullptr;
};

// TForm3's window: caption "Options", 267 x 225; Enter and Escape press nothing.
class TOptionsWindow : public TWindow {
public:
    TOptionsWindow(Forms::IDialogs& dialogs, Forms::TOptionsHost host, HWND owner);
    Forms::TForm3& Form() { return form_; }

private:
    Forms::TForm3 form_;
};

// TForm4's window: caption "Info", 267 x 343, no title-bar buttons: "&OK" closes it.
class TAboutWindow : public TWindow {
public:
    TAboutWindow(Forms::IDialogs& dialogs, const Forms::ISystem& system, HWND owner);
    Forms::TForm4& Form() { return form_; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CloseRequested() override {}  // only "&OK" closes it

private:
    Forms::TForm4 form_;
    HBITMAP banner_ = nullptr;
    HBITMAP logo_ = nullptr;
    HFONT underlined_ = nullptr;  // a link's face while the pointer is over it
};

// The resource IDs of app/win32/tagvane.rc.
inline constexpr int kIconId = 1;
inline constexpr int kBannerId = 101;
inline constexpr int kLogoId = 102;

}  // namespace Win32
