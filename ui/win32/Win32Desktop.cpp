/*
 * Provides the desktop services the forms ask for: message boxes, file and folder dialogs, opening
 * documents, a progress window, and the program's paths. Each dialog call asks owner_() for its
 * owner window at that moment and blocks until the user answers. The progress window works
 * differently: the batch keeps running and calls Step, which shows the window once the delay has
 * passed and handles waiting messages. Paths and texts are converted between UTF-8 and UTF-16 at
 * each Windows call.
 */
#include "ui/win32/Win32Desktop.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <numeric>

#include "platform/NameOrder.h"
#include "ui/forms/Texts.h"
#include "ui/win32/Window.h"

namespace Win32 {

namespace {

constexpr const wchar_t* kCaption = L"Tagvane";

bool AskYesNo(HWND owner, const std::string& text, UINT icon) {
    // A call that fails gives 0 and so counts as No.
    return MessageBoxW(owner, Wide(text).c_str(), kCaption, MB_YESNO | MB_DEFBUTTON1 | icon) == IDYES;
}

// The progress window of a batch: its text, a bar and Cancel; modal over the owner while
// shown, which it is only once the batch has taken longer than the delay.
class TProgressWindow : public TWindow, public Forms::IProgress {
public:
    TProgressWindow(HWND owner, const std::string& label, int count, DWORD delay)
        : owner_(owner), label_(label), count_(count), delay_(delay), start_(GetTickCount()) {}
    // The owner is enabled again here, before the base class's destructor runs: if this window
    // went while its owner was still disabled, Windows could activate another program's window
    // instead.
    ~TProgressWindow() override {
        if (shown_ && owner_ != nullptr) {
            EnableWindow(owner_, TRUE);
            SetActiveWindow(owner_);
        }
    }

    bool Step(int done) override {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // is 0x200, or 512 ms.
        if (!shown_ && GetTickCount() - start_ >= delay_) {
            Show();
        }
        if (shown_) {
            SendMessageW(bar_, PBM_SETPOS, WPARAM(done), 0);
            MSG msg{};
            // The thread is busy with the batch, so its messages are handled here; otherwise the
            // bar would not repaint and a click on Cancel would not arrive. The null window takes
            // the messages of all the thread's windows.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    // PeekMessageW has removed the quit message, so it is posted again for the
                    // outer message loop. Without the break this loop would fetch it again without
                    // end.
                    PostQuitMessage(int(msg.wParam));
                    break;
                }
                // Gives the window dialog keys, such as Tab and Enter; what it handles must not be
                // dispatched again.
                if (!IsDialogMessageW(hwnd_, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
        }
        // Read after the messages, so a click handled just now counts in this very step. Once
        // false, the result stays false.
        return !cancelled_;
    }

private:
    void Show() {
        Create(kCaption, WS_POPUP | WS_CAPTION, 260, 90, owner_);
        Add("ProgressLabel", L"STATIC", label_, SS_LEFT | SS_NOPREFIX, {12, 10, 236, 14});
        bar_ = Add("ProgressBar", PROGRESS_CLASSW, "", 0, {12, 30, 236, 16});
        // The range ends at the number of items, so Step can pass its count as the position.
        SendMessageW(bar_, PBM_SETRANGE32, 0, LPARAM(count_));
        auto* cancel = Make<TButton>();
        Add("ProgressCancel", L"BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, {90, 56, 80, 25}, cancel);
        // Just notes the wish: the window stays until the progress object is destroyed.
        cancel->OnClick = [this] { cancelled_ = true; };
        if (owner_ != nullptr) {
            // A disabled owner takes no mouse or keyboard input, so the messages handled in Step
            // cannot start another action there during the batch.
            EnableWindow(owner_, FALSE);
        }
        ShowWindow(hwnd_, SW_SHOW);
        shown_ = true;
    }
    void CloseRequested() override { cancelled_ = true; }

    HWND owner_;
    std::string label_;
    int count_;
    DWORD delay_;
    DWORD start_;
    HWND bar_ = nullptr;
    bool shown_ = false;
    bool cancelled_ = false;
};

int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM param, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        // The value given as lParam in BROWSEINFOW: the address of lastFolder_.
        const auto* last = reinterpret_cast<const std::wstring*>(data);
        // Before the first choice, or when the folder is gone, the dialog keeps its own start.
        // TRUE says that a path is passed and not an item list.
        if (!last->empty() && GetFileAttributesW(last->c_str()) != INVALID_FILE_ATTRIBUTES) {
            SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(last->c_str()));
        }
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        // Entries without a path in the file system, such as "This PC", switch OK off and leave
        // the status text empty.
        const bool folder = SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(param), path) != FALSE;
        SendMessageW(hwnd, BFFM_ENABLEOK, 0, folder ? TRUE : FALSE);
        SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

}  // namespace

bool TDesktopDialogs::Confirm(const std::string& text) { return AskYesNo(owner_(), text, MB_ICONQUESTION); }

bool TDesktopDialogs::Warn(const std::string& text) { return AskYesNo(owner_(), text, MB_ICONWARNING); }

void TDesktopDialogs::Inform(const std::string& text) {
    MessageBoxW(owner_(), Wide(text).c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
}

void TDesktopDialogs::ShowError(const std::string& text) {
    MessageBoxW(owner_(), Wide(text).c_str(), kCaption, MB_OK | MB_ICONERROR);
}

std::optional<std::string> TDesktopDialogs::OpenFile(const std::string& initialFolder,
                                                     const std::string& filter) {
    // "MP3-Files|*.mp3" as the dialog takes it: pairs of texts, each ending in a zero.
    std::wstring filters = Wide(filter);
    for (auto& c : filters) {
        if (c == L'|') {
            c = L'\0';
        }
    }
    // "MP3-Files|*.mp3" is now two texts with a zero between them; the added zeros end the second
    // text and then the list.
    filters.append(2, L'\0');
    const std::wstring folder = Wide(initialFolder);
    // Room for the longest path Windows takes, 32767 characters and a zero. Starting with a zero
    // leaves the name field empty.
    std::wstring file(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner_();
    dialog.lpstrFilter = filters.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = DWORD(file.size());
    dialog.lpstrInitialDir = folder.c_str();
    // A typed name of a file that does not exist is taken too; no extension is added.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_LONGNAMES;
    // Cancelling and a failure both give zero, and so no file.
    if (!GetOpenFileNameW(&dialog)) {
        return std::nullopt;
    }
    file.resize(wcslen(file.c_str()));
    return Utf8(file);
}

std::optional<std::string> TDesktopDialogs::BrowseFolder(const std::string& title) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring caption = Wide(title);
    BROWSEINFOW info{};
    info.hwndOwner = owner_();
    info.lpszTitle = caption.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = &BrowseCallback;
    // BrowseCallback reads the folder through this pointer, which stays valid because the call
    // below returns only when the dialog is closed.
    info.lParam = reinterpret_cast<LPARAM>(&lastFolder_);
    std::optional<std::string> result;
    if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(chosen, path)) {
            // Changed only after a choice with a path, so cancelling keeps the folder for the next
            // time.
            lastFolder_ = path;
            result = Utf8(path);
        }
        // The shell allocated the item list and leaves freeing it to the caller.
        CoTaskMemFree(chosen);
    }
    // Each successful CoInitializeEx needs its CoUninitialize, also when COM was already running
    // on the thread. A failed one, as with another threading model, must not be matched.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return result;
}

void TDesktopDialogs::OpenDocument(const std::string& target) {
    ShellExecuteW(owner_(), L"open", Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TDesktopDialogs::OpenLocalFile(const std::string& path) { OpenDocument(path); }

// The delay counts from this call. The caller owns the object, and destroying it closes the window
// and frees the owner.
std::unique_ptr<Forms::IProgress> TDesktopDialogs::StartProgress(const std::string& label, int count) {
    return std::make_unique<TProgressWindow>(owner_(), label, count, progressDelay_);
}

// ---------------------------------------------------------------------------

std::string TSystem::ProgramPath() const {
    std::wstring path(32768, L'\0');
    // The call returns the length without the zero, or 0 on failure, which gives an empty path.
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return Utf8(path);
}

std::string TSystem::ProgramFolder() const {
    // Without its final separator, unless it is a drive's root ("C:\").
    const std::string folder = Forms::FolderPart(ProgramPath());
    // A program in "C:\Apps\" gives "C:\Apps". Cutting "C:\" to "C:" would name the drive's
    // current folder instead of its root.
    return Forms::HasParent(folder) ? folder.substr(0, folder.size() - 1) : folder;
}

std::string TSystem::WorkingFolder() const {
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(DWORD(folder.size()), folder.data()));
    return Forms::WithSeparator(Utf8(folder));
}

std::vector<std::size_t> TSystem::NameOrder(const std::vector<std::string>& texts) const {
    return Platform::NameOrder(texts);
}

}  // namespace Win32
