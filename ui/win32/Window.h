// A top-level window of the program on the Win32 API: fixed client size at 96 dpi scaled by
// the DPI, centred on the desktop, the dialog font at 8 point, child controls placed at their
// 96-dpi positions, WM_COMMAND and WM_NOTIFY handed to the wrapped control of the ID, the
// default button, and a modal run for the dialogs. Keyboard navigation (Tab, access keys,
// Enter) is the system's dialog navigation, done by the message loop (RunMessageLoop).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/forms/Layout.h"
#include "ui/win32/Win32Controls.h"

namespace Win32 {

struct TRect96 {
    int x, y, w, h;
};

class TWindow {
public:
    virtual ~TWindow();
    HWND Handle() const { return hwnd_; }
    // A child control by its name (Edit1, Button2, ...); nullptr when there is none.
    HWND Find(const std::string& name) const;
    int ControlId(const std::string& name) const;
    UINT Dpi() const { return dpi_; }
    int Scale(int pixels96) const { return MulDiv(pixels96, int(dpi_), 96); }

    // Shows the window modally over owner (disabled meanwhile) until it is hidden.
    void ShowModal(HWND owner);
    void Hide();
    bool Modal() const { return modal_; }

    // A key message for this window, before the dialog navigation sees it; true when handled.
    virtual bool PreTranslate(MSG& /*msg*/) { return false; }

protected:
    // Creates the window with this client size (96 dpi) and caption.
    void Create(const wchar_t* caption, DWORD style, int clientWidth, int clientHeight, HWND owner);
    // A child control at rect (96 dpi, window coordinates); control may be null (a static
    // caption, a group box). IDs count from 100 in creation order, which is the Tab order.
    HWND Add(const std::string& name, const wchar_t* className, const std::string& text,
             DWORD style, const TRect96& rect, TNative* control = nullptr, DWORD exStyle = 0);
    // Creates the rows of a window's description in their order (the Tab order): each row's
    // standard control at its place in the window, wrapped when the form reaches it, and
    // bound into controls. special makes the wrapper of a row that needs more than its kind.
    template <typename Controls>
    void Build(const Forms::TWindowDescription<Controls>& form, Controls& controls,
               const std::function<TNative*(const Forms::TPlace&)>& special = {}) {
        for (const Forms::TRow<Controls>& row : form.rows) {
            TNative* native = special ? special(row) : nullptr;
            if (native == nullptr && row.slot.index() != 0) {
                native = MakeNative(row.kind);
            }
            AddRow(row, native);
            if (native != nullptr) {
                Forms::Bind(controls, row.slot, dynamic_cast<Forms::TControl*>(native));
            }
        }
    }
    // One row's control, at its parent's origin plus its place.
    HWND AddRow(const Forms::TPlace& row, TNative* control);
    // Owns a wrapped control for the window's lifetime.
    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = control.get();
        owned_.push_back(std::move(control));
        return raw;
    }
    void SetDefaultButton(int id) { defaultId_ = id; }
    void CentreOnDesktop();

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The window moved to a monitor of another DPI: every control is placed and sized again
    // from its 96-dpi rectangle, with the dialog font at the new size.
    virtual void DpiChanged(UINT dpi, const RECT& suggested);
    // The close box, Alt+F4 or the system menu's Close; the default hides a modal window.
    virtual void CloseRequested();

    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;

public:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:

    void MakeFont();
    TNative* MakeNative(Forms::TKind kind);

    std::map<std::string, HWND> names_;
    std::vector<std::pair<HWND, TRect96>> placed_;  // every child at its 96-dpi place
    std::map<std::string, TRect96> rowPlaces_;      // the built rows' places in the window
    std::map<int, TNative*> controls_;
    std::vector<std::unique_ptr<TNative>> owned_;
    int nextId_ = 100;
    int defaultId_ = 0;
    bool modal_ = false;
    HWND owner_ = nullptr;
};

// Hands one message on as the program's loop does: first to the window's own keys
// (PreTranslate), then to the dialog navigation, else to its window procedure.
void DispatchMessageOf(MSG& msg);

// The program's message loop with the dialog navigation of every window; returns when
// done() is true (checked after each message) or WM_QUIT arrives (its exit code, else 0).
int RunMessageLoop(const std::function<bool()>& done = {});

// Registers the window class once and loads the common controls.
void InitWindowing(HINSTANCE instance);

}  // namespace Win32
