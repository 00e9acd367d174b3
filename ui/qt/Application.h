// The application object: catches what an event handler throws and shows the error box.
#pragma once

#include <QApplication>

#include "ui/forms/Guard.h"

namespace QtUi {

// Ends a user command without a message (a cancelled batch, for instance).
using EAbort = Forms::EAbort;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // The dialogs the error box goes through; the desktop's until set.
    void SetDialogs(Forms::IDialogs* dialogs) { dialogs_ = dialogs; }

    // No exception ever leaves an event handler into Qt's event loop.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Forms::IDialogs* dialogs_ = nullptr;
};

}  // namespace QtUi
