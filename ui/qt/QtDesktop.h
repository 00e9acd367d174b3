// The desktop seam of the form logic on Qt: the message boxes, the file-open dialog, the
// folder browser, opening a document, the progress dialog of long batches.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "ui/forms/Desktop.h"

class QWidget;

namespace QtUi {

class TDesktopDialogs : public Forms::IDialogs {
public:
    // owner: the window that owns the boxes (asked each time, as windows come and go); the
    // active window when not given.
    explicit TDesktopDialogs(std::function<QWidget*()> owner = {});

    bool Confirm(const std::string& text) override;
    bool Warn(const std::string& text) override;
    void Inform(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::optional<std::string> OpenFile(const std::string& initialFolder, const std::string& filter) override;
    std::optional<std::string> BrowseFolder(const std::string& title) override;
    void OpenDocument(const std::string& target) override;
    void OpenLocalFile(const std::string& path) override;
    std::unique_ptr<Forms::IProgress> StartProgress(const std::string& label, int count) override;
    // The progress dialog shows once a batch has run this long.
    void SetProgressDelay(int ms) { progressDelay_ = ms; }

private:
    QWidget* Owner() const;

    std::function<QWidget*()> owner_;
    QString lastFolder_;  // the browser starts at its previous result
    int progressDelay_ = 400;
};

// The progress dialog of a batch of count items over parent, shown once the batch has run
// delay milliseconds; its objectName is "BatchProgress".
std::unique_ptr<Forms::IProgress> StartProgress(QWidget* parent, const QString& label, int count, int delay);

}  // namespace QtUi
