/*
 * Wraps Qt's event delivery in a try block, so that whatever a handler throws ends as an error box
 * over the active window. The event then counts as not handled, and the event loop goes on.
 */
#include "ui/Application.h"

#include <QWidget>

#include "ui/Dialogs.h"
#include "ui/QtControls.h"

void ReportError(IDialogs& dialogs, QWidget* parent, const std::exception& e) {
    QtControls::TDialogs boxes(dialogs, parent);
    Forms::ReportError(boxes, e);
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
