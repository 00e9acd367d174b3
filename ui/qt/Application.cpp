/*
 * Wraps Qt's event delivery, turning a handler's exception into a report and a false result.
 */
#include "ui/qt/Application.h"

#include "ui/qt/QtDesktop.h"

namespace QtUi {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    static TDesktopDialogs desktop;
    // Looked up per event, so SetDialogs takes effect from the next one; null selects desktop.
    Forms::IDialogs& dialogs = dialogs_ != nullptr ? *dialogs_ : desktop;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Forms::ReportError(dialogs, e);
    } catch (...) {
        dialogs.ShowError("Unknown error");
    }
    return false;
}

}  // namespace QtUi
