// The main window: built from its description, with the window's own events.
#include "ui/qt/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "ui/qt/FormLook.h"
#include "ui/qt/InfoForm.h"
#include "ui/qt/OptionsForm.h"

namespace QtUi {

namespace {

// The caption sits on the frame line, so the rows inside keep their places below it.
constexpr const char* kGroupStyle =
    "QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: border; subcontrol-position: top left; left: 7px;"
    " top: -7px; padding: 0px; }";

bool TakesEnter(Forms::TKind kind) {
    using K = Forms::TKind;
    return kind == K::Edit || kind == K::Year || kind == K::Combo || kind == K::CheckList;
}

}  // namespace

// ---------------------------------------------------------------------------
// Window

TForm1::TForm1(Forms::IDialogs& dialogs, std::vector<std::string> args, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      logic_(dialogs, system_, std::move(args)),
      CurrentFile(logic_.CurrentFile),
      CurrentFolder(logic_.CurrentFolder),
      TagChanged(logic_.TagChanged),
      CheckedCount(logic_.CheckedCount) {
    // Fixed single border: system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    SetUpWindow(this, Forms::Form1Description(), true);
    Forms::TForm1Controls c;
    CreateControls(c);
    TakeControls();
    CentreOnDesktop(this);
    AttachControls(c);  // FormCreate runs here
}

TForm1::~TForm1() = default;

void TForm1::SetForms(TForm3* form3, TForm4* form4) {
    form3_ = form3;
    form4_ = form4;
    logic_.SetForm3(form3 != nullptr ? &form3->Logic() : nullptr);
}

void TForm1::CreateControls(Forms::TForm1Controls& c) {
    const auto& form = Forms::Form1Description();
    Build(this, form, c, controls_, [this](const Forms::TPlace& row, QWidget* parent) -> QWidget* {
        if (row.kind == Forms::TKind::Group) {
            QWidget* group = MakeWidget(row, parent);
            group->setStyleSheet(kGroupStyle);
            return group;
        }
        if (row.kind != Forms::TKind::Year) {
            return nullptr;
        }
        auto* year = new TYearEdit(dialogs_, parent);
        year->setGeometry(row.rect.x, row.rect.y, row.rect.w, row.rect.h);
        year->setTextMargins(-1, 0, -1, 0);  // four digits fit the 30 pixels
        return year;
    });
    // A style sheet stops the window's font from reaching the group boxes' controls.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setFont(font());
    }
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(true);  // Enter presses the focused button
    }
    // Enter in a control that does not use it presses "..." (the default button).
    for (const auto& row : form.rows) {
        if (TakesEnter(row.kind)) {
            findChild<QWidget*>(QString::fromStdString(row.name))->installEventFilter(this);
        }
    }
}

// The widgets under their names, for the window's own events and for the tests.
void TForm1::TakeControls() {
    Take(this, ComboBox3, "ComboBox3");
    Take(this, Button4, "Button4");
    Take(this, SpeedButton1, "SpeedButton1");
    Take(this, GroupBox2, "GroupBox2");
    Take(this, Edit1, "Edit1");
    Take(this, Edit2, "Edit2");
    Take(this, Button10, "Button10");
    Take(this, Edit3, "Edit3");
    Take(this, MaskEdit1, "MaskEdit1");
    Take(this, ComboBox2, "ComboBox2");
    Take(this, Edit5, "Edit5");
    Take(this, ComboBox1, "ComboBox1");
    Take(this, Button3, "Button3");
    Take(this, Button2, "Button2");
    Take(this, GroupBox1, "GroupBox1");
    Take(this, Label18, "Label18");
    Take(this, Label19, "Label19");
    Take(this, Label20, "Label20");
    Take(this, Label21, "Label21");
    Take(this, Label22, "Label22");
    Take(this, Label23, "Label23");
    Take(this, Label24, "Label24");
    Take(this, Label25, "Label25");
    Take(this, Label26, "Label26");
    Take(this, Label27, "Label27");
    Take(this, Label28, "Label28");
    Take(this, CheckListBox1, "CheckListBox1");
    Take(this, Button7, "Button7");
    Take(this, Button8, "Button8");
    Take(this, Button5, "Button5");
    Take(this, Button6, "Button6");
    Take(this, Button1, "Button1");
    Take(this, Button11, "Button11");
    Take(this, Button9, "Button9");
    Take(this, StatusBar1, "StatusBar1");
    Take(this, panel0_, "StatusPanel0");
    Take(this, panel1_, "StatusPanel1");
    Take(this, panel2_, "StatusPanel2");
    Take(this, Button12, "Button12");
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    Button5->setEnabled(false);
    Button6->setEnabled(false);
    // The labels "&Song:" and "&Track:" own Alt+S and Alt+T; these two are pressed by click
    // or by Tab and Space.
    Button8->setShortcut(QKeySequence());
    Button2->setShortcut(QKeySequence());
}

void TForm1::AttachControls(const Forms::TForm1Controls& c) {
    Forms::TForm1Host host;
    host.ShowAbout = [this] {
        if (form4_ != nullptr) {
            form4_->exec();
        }
    };
    host.ShowOptions = [this] {
        if (form3_ != nullptr) {
            form3_->exec();
        }
    };
    host.Quit = [this] {
        closing_ = true;
        close();
        QCoreApplication::quit();
    };
    logic_.Attach(c, std::move(host));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            SpeedButton1->isEnabled()) {
            SpeedButton1->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        const bool result = QWidget::event(event);
        logic_.Activated();
        return result;
    }
    return QWidget::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        logic_.Shown();
        // Without a window manager the window may never be activated; the start step then
        // runs as soon as the event loop has shown the window.
        QTimer::singleShot(0, this, [this] {
            if (!activated_) {
                activated_ = true;
                logic_.Activated();
            }
        });
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // A failed save keeps the window open so the user can correct the field.
    if (logic_.CloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

QString TForm1::StatusText(int panel) const {
    return panel == 0 ? panel0_->text() : panel == 1 ? panel1_->text() : panel2_->text();
}

}  // namespace QtUi
