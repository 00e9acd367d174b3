// The desktop seam of the form logic on Win32: MessageBoxW, the common open dialog, the
// shell's folder browser, ShellExecuteW, the progress window of long batches; and the facts
// of the running program.
#pragma once

#include <functional>

#include "services/DirTools.h"
#include "ui/forms/Desktop.h"
#include "ui/win32/Win32Controls.h"

namespace Win32 {

class TDesktopDialogs : public Forms::IDialogs {
public:
    // owner: the window that owns the boxes (asked each time, as windows come and go).
    explicit TDesktopDialogs(std::function<HWND()> owner) : owner_(std::move(owner)) {}

    bool Confirm(const std::string& text) override;
    bool Warn(const std::string& text) override;
    void Inform(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::optional<std::string> OpenFile(const std::string& initialFolder, const std::string& filter) override;
    std::optional<std::string> BrowseFolder(const std::string& title) override;
    void OpenDocument(const std::string& target) override;
    void OpenLocalFile(const std::string& path) override;
    std::unique_ptr<Forms::IProgress> StartProgress(const std::string& label, int count) override;
    // The progress window shows once a batch has run this long.
    void SetProgressDelay(DWORD ms) { progressDelay_ = ms; }

private:
    std::function<HWND()> owner_;
    std::wstring lastFolder_;  // the browser starts at its previous result
    DWORD progressDelay_ = 400;
};

class TSystem : public Forms::ISystem {
public:
    std::string ProgramPath() const override;
    std::string ProgramFolder() const override;
    std::string WorkingFolder() const override;
    std::string DefaultFolder() const override { return DirTools::DefaultFolder(); }
    std::vector<std::size_t> NameOrder(const std::vector<std::string>& texts) const override;
};

}  // namespace Win32
