/*
 * Each question or message builds its box on the stack, runs it until the user answers and hands
 * the form logic a plain result: a bool, an optional text or nothing. The owner window is asked
 * for anew at every call, so no dialog holds on to a window from an earlier one. Progress works
 * differently: the caller receives an object, calls Step as the batch advances and ends the dialog
 * by letting the object go.
 */
#include "ui/qt/QtDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

#include "ui/qt/MainText.h"
#include "ui/qt/QtControls.h"

namespace QtUi {

namespace {

using QtControls::Q;
using QtControls::S;

// True only for a press of Yes. Enter takes Yes as the default button, while Escape or closing the
// box counts as No.
bool AskYesNo(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, QStringLiteral("Tagvane"), Q(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// "MP3-Files|*.mp3" as Qt writes it: "MP3-Files (*.mp3)".
QString QtFilter(const QString& filter) {
    // A filter without "|" comes back unchanged. Only the first two parts are used, so
    // "A|*.a|B|*.b" gives "A (*.a)".
    const auto parts = filter.split('|');
    if (parts.size() < 2) {
        return filter;
    }
    return parts[0] + " (" + parts[1] + ")";
}

class TProgress : public Forms::IProgress {
public:
    TProgress(QWidget* parent, const QString& label, int count, int delay)
        : dialog_(label, QStringLiteral("Cancel"), 0, count, parent) {
        dialog_.setObjectName("BatchProgress");
        dialog_.setWindowTitle(QStringLiteral("Tagvane"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(delay);
        // By default, reaching count resets and hides the dialog. With both off, it stays until it
        // is cancelled or this object is destroyed.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
    }
    bool Step(int done) override {
        // Shows the dialog once the batch takes long; then it handles events at every file.
        dialog_.setValue(done);
        // setValue handles events while the modal dialog shows, and this is how a press of Cancel
        // gets noticed. False tells the caller to stop.
        return !dialog_.wasCanceled();
    }

private:
    // A member that also has a Qt parent: this object must go before the parent, which would
    // otherwise delete the dialog as its child.
    QProgressDialog dialog_;
};

}  // namespace

TDesktopDialogs::TDesktopDialogs(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}

QWidget* TDesktopDialogs::Owner() const { return owner_ ? owner_() : QApplication::activeWindow(); }

bool TDesktopDialogs::Confirm(const std::string& text) {
    return AskYesNo(Owner(), QMessageBox::Question, text);
}

bool TDesktopDialogs::Warn(const std::string& text) {
    return AskYesNo(Owner(), QMessageBox::Warning, text);
}

void TDesktopDialogs::Inform(const std::string& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tagvane"), Q(text), QMessageBox::Ok, Owner());
    box.exec();
}

void TDesktopDialogs::ShowError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tagvane"), Q(text), QMessageBox::Ok, Owner());
    box.exec();
}

std::optional<std::string> TDesktopDialogs::OpenFile(const std::string& initialFolder,
                                                     const std::string& filter) {
    // AcceptOpen with AnyFile: a typed name of a file that does not exist is taken too.
    QFileDialog dialog(Owner(), QString(), PathText(initialFolder), QtFilter(Q(filter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return PathBytes(dialog.selectedFiles().first());
}

std::optional<std::string> TDesktopDialogs::BrowseFolder(const std::string& title) {
    const QString folder = QFileDialog::getExistingDirectory(Owner(), Q(title), lastFolder_);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    // Kept only after a choice, so a cancelled browse leaves the next starting folder as it was.
    lastFolder_ = folder;
    return S(folder);
}

void TDesktopDialogs::OpenDocument(const std::string& target) {
    const QString text = Q(target);
    // The colon decides: "mailto:x" is parsed as a URL, "help.htm" is taken as a local file.
    const QUrl url = text.contains(':') ? QUrl(text) : QUrl::fromLocalFile(text);
    QDesktopServices::openUrl(url);
}

void TDesktopDialogs::OpenLocalFile(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(PathText(path)));
}

std::unique_ptr<Forms::IProgress> TDesktopDialogs::StartProgress(const std::string& label, int count) {
    // The qualification is needed: inside the class the plain name would find this method, not the
    // free function.
    return QtUi::StartProgress(Owner(), Q(label), count, progressDelay_);
}

std::unique_ptr<Forms::IProgress> StartProgress(QWidget* parent, const QString& label, int count, int delay) {
    return std::make_unique<TProgress>(parent, label, count, delay);
}

}  // namespace QtUi
