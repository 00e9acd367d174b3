#include "ui/Application.h"

#include <QWidget>

#include "ui/Dialogs.h"
#include "ui/MainText.h"

void ReportError(IDialogs& dialogs, QWidget* parent, const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e) != nullptr) {
        return;
    }
    // A message may quote a path: its bytes read as such, a newline in it kept on the line.
    dialogs.ShowError(parent, ShownText(PathText(e.what())));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportError(dialogs_ != nullptr ? *dialogs_ : DesktopDialogs(), activeWindow(), e);
    } catch (...) {
        (dialogs_ != nullptr ? *dialogs_ : DesktopDialogs()).ShowError(activeWindow(), "Unknown error");
    }
    return false;
}
