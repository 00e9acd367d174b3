#include "ui/qt/OptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui/qt/FormLook.h"

namespace QtUi {

TForm3::TForm3(Forms::IDialogs& dialogs, Forms::TOptionsHost host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      logic_(dialogs, std::move(host)) {
    const auto& form = Forms::Form3Description();
    SetUpWindow(this, form, false);
    Forms::TForm3Controls c;
    Build(this, form, c, controls_);
    // No button is the default: Enter presses nothing, wherever the focus is.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    Take(this, GroupBox1, "GroupBox1");
    Take(this, Edit1, "Edit1");
    Take(this, Button2, "Button2");
    Take(this, Button3, "Button3");
    Take(this, GroupBox2, "GroupBox2");
    Take(this, CheckBox2, "CheckBox2");
    Take(this, CheckBox1, "CheckBox1");
    Take(this, Button1, "Button1");
    Take(this, ComboBox1, "ComboBox1");
    Take(this, CheckBox3, "CheckBox3");
    // Leaving the folder box runs before a clicked button's handler: the button takes the
    // focus on the press, its click comes with the release.
    logic_.Attach(c);
    logic_.Close = [this] { accept(); };
}

TForm3::~TForm3() = default;

void TForm3::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the dialog; nothing is its cancel button.
    if (SwallowEscape(event)) {
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::showEvent(QShowEvent* event) {
    // Placed at the centre of the desktop, not over the main window.
    CentreOnDesktop(this);
    QDialog::showEvent(event);
}

}  // namespace QtUi
