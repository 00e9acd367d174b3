// The program's entry: the application object, the main window, then the two dialogs.
#include <memory>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Main.h"
#include "ui/frmInfo.h"
#include "ui/frmOptions.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // The plain title: no display name, which the desktop would append to every caption.
    QApplication::setApplicationName(QStringLiteral("Tagvane"));
    // Lets the desktop match the window to the launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tagvane"));
    IDialogs& dialogs = DesktopDialogs();
    app.SetDialogs(&dialogs);

    // The arguments as the file system's bytes; the program's own path does not count.
    std::vector<std::string> args(argv + 1, argv + argc);
    auto form1 = std::make_unique<TForm1>(dialogs, args);
    auto form3 = std::make_unique<TForm3>(dialogs, form1->OptionsHost());
    auto form4 = std::make_unique<TForm4>(dialogs);
    form1->SetForms(form3.get(), form4.get());
    form1->show();
    return app.exec();
}
