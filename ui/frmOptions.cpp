#include "ui/frmOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ui/Dialogs.h"
#include "ui/FormLook.h"

namespace {

constexpr int kClientWidth = 267;
constexpr int kClientHeight = 225;
// The least room between a control and the right edge of its group box.
constexpr int kGroupMargin = 8;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // No button is the default: Enter presses nothing, wherever the focus is.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    // The desktop's font may be wider than the one the sizes were made for: the box grows
    // to show its whole caption, as far as the group box has room.
    const int room = parent->width() - geometry.left() - kGroupMargin;
    box->resize(std::clamp(box->sizeHint().width(), geometry.width(), room), geometry.height());
    return box;
}

}  // namespace

TForm3::TForm3(IDialogs& dialogs, TOptionsHost host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs, this),
      logic_(dialogs_, Forms::TOptionsHost{host.EnableShellExtension, host.DisableShellExtension,
                                           [set = host.SetOpenDialogFolder](const std::string& folder) {
                                               set(QtControls::Q(folder));
                                           }}) {
    setObjectName("Form3");
    setWindowTitle("Options");
    setFont(FormFont(false));
    setFixedSize(kClientWidth, kClientHeight);
    createControls();
    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, CheckBox2);
    setTabOrder(CheckBox2, CheckBox1);
    setTabOrder(CheckBox1, Button1);
    attachControls();
}

void TForm3::createControls() {
    GroupBox1 = new QGroupBox(" Default directory ", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 4, 250, 52);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(12, 20, 189, 21);
    Button2 = MakeButton(GroupBox1, "Button2", "...", QRect(208, 20, 30, 21));

    Button3 = MakeButton(this, "Button3", "&OK", QRect(83, 192, 100, 25));

    GroupBox2 = new QGroupBox(" More ", this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(8, 64, 250, 113);
    CheckBox2 = MakeCheckBox(GroupBox2, "CheckBox2", "auto-save MP3Tag", QRect(12, 24, 129, 17));
    CheckBox1 = MakeCheckBox(GroupBox2, "CheckBox1", "enable Tagvane shell extension",
                             QRect(12, 48, 185, 17));
    Button1 = MakeButton(GroupBox2, "Button1", "remove from Registry", QRect(34, 74, 181, 25));
}

void TForm3::attachControls() {
    edit1_ = std::make_unique<QtControls::TEdit>(Edit1);
    button2_ = std::make_unique<QtControls::TButton>(Button2);
    button3_ = std::make_unique<QtControls::TButton>(Button3);
    checkBox2_ = std::make_unique<QtControls::TCheckBox>(CheckBox2);
    checkBox1_ = std::make_unique<QtControls::TCheckBox>(CheckBox1);
    button1_ = std::make_unique<QtControls::TButton>(Button1);
    // Leaving the folder box runs before a clicked button's handler: the button takes the
    // focus on the press, its click comes with the release.
    logic_.Attach({edit1_.get(), button2_.get(), button3_.get(), checkBox2_.get(), checkBox1_.get(),
                   button1_.get()});
    logic_.Close = [this] { accept(); };
}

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
