#include "frmOptions.h"

#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "Dialogs.h"
#include "MainText.h"
#include "services/DirTools.h"
#include "services/RegTools.h"

namespace {

// Every settings call names the vendor and the product.
constexpr const char* kVendor = "quillfen";
constexpr const char* kProduct = "Tagvane";

constexpr int kClientWidth = 267;
constexpr int kClientHeight = 225;
// The least room between a control and the right edge of its group box.
constexpr int kGroupMargin = 8;

// Paths are the file system's bytes.
std::string ToPath(const QString& text) { return QFile::encodeName(text).toStdString(); }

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
      dialogs_(dialogs),
      host_(std::move(host)) {
    setObjectName("Form3");
    setWindowTitle("Options");
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);
    createControls();
    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, CheckBox2);
    setTabOrder(CheckBox2, CheckBox1);
    setTabOrder(CheckBox1, Button1);
    connectHandlers();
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

void TForm3::connectHandlers() {
    // Leaving the folder box runs before a clicked button's handler: the button takes the
    // focus on the press, its click comes with the release.
    Edit1->installEventFilter(this);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    // Only the user's clicks store a setting; setChecked from the program does not.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm3::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TForm3::CheckBox2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::FocusOut) {
        // The focus moving to another window (a message box, the folder browser, the
        // dialog being hidden) or to a popup menu is no leaving of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            Edit1Exit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the dialog; nothing is its cancel button.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::showEvent(QShowEvent* event) {
    // Placed at the centre of the desktop, not over the main window.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void TForm3::Edit1Exit() {
    if (!DirTools::FolderValid(ToPath(Edit1->text()))) {
        Edit1->clear();
    }
}

void TForm3::Button2Click() {
    const std::optional<QString> folder =
        dialogs_.BrowseFolder(this, "Please select a folder...");
    if (folder) {
        ShowFieldText(Edit1, *folder);
    }
}

void TForm3::Button3Click() {
    const QString text = Edit1->text();
    if (DirTools::FolderValid(ToPath(text))) {
        RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", ToPath(text));
        host_.SetOpenDialogFolder(text);
    }
    accept();
}

void TForm3::CheckBox1Click() {
    // The box keeps its new state even when registering or storing fails.
    const bool enabled = CheckBox1->isChecked();
    if (enabled) {
        host_.EnableShellExtension();
    } else {
        host_.DisableShellExtension();
    }
    RegTools::WriteSettingBool(kVendor, kProduct, "ShellExt", enabled);
}

void TForm3::CheckBox2Click() {
    RegTools::WriteSettingBool(kVendor, kProduct, "AutoTag", CheckBox2->isChecked());
}

void TForm3::Button1Click() {
    if (!dialogs_.Confirm(this, "Do you want to remove all Tagvane registry entries?")) {
        return;
    }
    // The controls keep their state, and so does the main window.
    host_.DisableShellExtension();
    RegTools::DeleteSettingsKey(kVendor, kProduct);
}
