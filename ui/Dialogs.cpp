// The desktop's message boxes, file-open dialog, folder browser and document opener.
#include "ui/Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

// Only the Yes button gives true. Escape and the window's close button are mapped to No, so
// leaving the box without an answer never counts as consent.
bool AskYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QStringLiteral("Tagvane"), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// "MP3-Files|*.mp3" as Qt writes it: "MP3-Files (*.mp3)".
QString QtFilter(const QString& filter) {
    const auto parts = filter.split('|');
    // A filter without "|" is passed on as it is; of one with several, only the first two parts
    // are used.
    if (parts.size() < 2) {
        return filter;
    }
    return parts[0] + " (" + parts[1] + ")";
}

// DesktopDialogs hands the same object to every caller, so the folder remembered here is shared by
// all windows that browse.
class TDesktopDialogs : public IDialogs {
public:
    bool Confirm(QWidget* parent, const QString& text) override {
        return AskYesNo(parent, QMessageBox::Question, text);
    }
    bool Warn(QWidget* parent, const QString& text) override {
        return AskYesNo(parent, QMessageBox::Warning, text);
    }
    void ShowError(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tagvane"), text, QMessageBox::Ok, parent);
        box.exec();
    }
    std::optional<QString> OpenFile(QWidget* parent, const QString& initialFolder,
                                    const QString& filter) override {
        // AcceptOpen with AnyFile: a typed name of a file that does not exist is taken too.
        QFileDialog dialog(parent, QString(), initialFolder, QtFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // An accepted dialog without a selection is treated as cancelled, which keeps first()
        // below from meeting an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().first();
    }
    std::optional<QString> BrowseFolder(QWidget* parent, const QString& title) override {
        const QString folder = QFileDialog::getExistingDirectory(parent, title, lastFolder_);
        if (folder.isEmpty()) {
            return std::nullopt;
        }
        // Stored only after a real choice, so cancelling keeps the earlier starting folder.
        lastFolder_ = folder;
        return folder;
    }
    void OpenDocument(const QString& target) override {
        // A colon is taken as the sign of a link, as in "mailto:name". Other targets become file
        // URLs, so a "#" or "%" in a file name is not read as URL syntax.
        const QUrl url = target.contains(':') ? QUrl(target) : QUrl::fromLocalFile(target);
        QDesktopServices::openUrl(url);
    }

private:
    QString lastFolder_;  // the browser starts at its previous result
};

}  // namespace

IDialogs& DesktopDialogs() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static TDesktopDialogs dialogs;
    return dialogs;
}
