// The program's entry: the application object, the main window, then the two dialogs.
#include <memory>
#include <string>
#include <vector>

#include "ui/qt/Application.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/MainForm.h"
#include "ui/qt/InfoForm.h"
#include "ui/qt/OptionsForm.h"

int main(int argc, char** argv) {
    QtUi::TApplication app(argc, argv);
    // The plain title: no display name, which the desktop would append to every caption.
    QApplication::setApplicationName(QStringLiteral("Tagvane"));
    // Lets the desktop match the window to the launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tagvane"));
    // Every box is owned by the window the user is working in; before the main window is
    // active (the first-run question), by the main window.
    std::unique_ptr<QtUi::TForm1> form1;
    QtUi::TDesktopDialogs dialogs([&form1]() -> QWidget* {
        QWidget* active = QApplication::activeWindow();
        return active != nullptr ? active : form1.get();
    });
    app.SetDialogs(&dialogs);

    // The arguments as the file system's bytes; the program's own path does not count.
    std::vector<std::string> args(argv + 1, argv + argc);
    form1 = std::make_unique<QtUi::TForm1>(dialogs, args);
    auto form3 = std::make_unique<QtUi::TForm3>(dialogs, form1->OptionsHost());
    auto form4 = std::make_unique<QtUi::TForm4>(dialogs);
    form1->SetForms(form3.get(), form4.get());
    form1->show();
    const int result = app.exec();
    app.SetDialogs(nullptr);
    return result;
}
