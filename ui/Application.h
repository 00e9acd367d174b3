// The application object: catches what an event handler throws and shows the error box.
#pragma once

#include <QApplication>
#include <stdexcept>

#include "ui/forms/Guard.h"

class IDialogs;
class QWidget;

// Ends a user command without a message (a cancelled batch, for instance).
using EAbort = Forms::EAbort;

// Shows the error box for e (caption "Tagvane", error icon, OK); EAbort shows nothing.
void ReportError(IDialogs& dialogs, QWidget* parent, const std::exception& e);

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // The dialogs the error box goes through; the desktop's until set.
    void SetDialogs(IDialogs* dialogs) { dialogs_ = dialogs; }

    // No exception ever leaves an event handler into Qt's event loop.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    IDialogs* dialogs_ = nullptr;
};
