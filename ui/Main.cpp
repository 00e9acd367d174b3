// The main window: controls, their layout at 96 dpi, and the wiring of their events.
#include "ui/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QValidator>
#include <algorithm>

#include "analysis/MP3Tools.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FormLook.h"
#include "ui/MainText.h"
#include "ui/frmInfo.h"
#include "ui/frmOptions.h"

namespace {

// The fixed inner size in pixels that the positions in the Create methods are made for: the status
// bar, 19 high at 428, ends exactly at 447.
constexpr int kClientWidth = 464;
constexpr int kClientHeight = 447;
constexpr int kStatusPanel0Width = 120;
// The caption sits on the frame line, so the rows inside keep their places below it.
constexpr const char* kGroupStyle =
    "QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: border; subcontrol-position: top left; left: 7px;"
    " top: -7px; padding: 0px; }";

// Bounds what the user types or pastes, as a one-line field of limit characters: a line break
// (CR LF, CR or LF) or a tab becomes one space, and of a text too long only the first
// characters that fit go in. A longer text set by the program stays whole (QLineEdit's own
// maxLength would cut it) and may be shortened by deleting.
class TLengthLimit : public QValidator {
public:
    // The edit is the validator's parent and deletes it. last_ follows each change of the text,
    // whether typed or set by the program.
    TLengthLimit(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit) {
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { last_ = text; });
    }
    State validate(QString& input, int& pos) const override {
        // Runs before the counting, so that a pasted CR LF takes up one character of the room and
        // not two.
        OneLine(input, pos);
        // A field that already holds more than the limit may keep its present length: with a limit
        // of 30 and 35 characters in place, deleting one leaves 34, which is accepted.
        const int room = std::max(limit_, int(last_.size()));
        const int excess = int(input.size()) - room;
        if (excess > 0) {
            // What was just put in ends at the cursor: its end goes.
            const int from = pos - excess;
            // The excess is longer than all the text before the cursor, so cutting there cannot
            // bring the input down to size.
            if (from < 0) {
                return Invalid;
            }
            input.remove(from, excess);
            pos = from;
            if (input == last_) {
                return Invalid;  // nothing fitted: the field stays as it was
            }
        }
        return Acceptable;
    }

private:
    static void OneLine(QString& input, int& pos) {
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            // The LF of a pair is dropped and the CR left for the test below, so the pair gives
            // one space. The cursor moves back only when it stood behind the LF.
            if (c == QLatin1Char('\r') && i + 1 < input.size() && input[i + 1] == QLatin1Char('\n')) {
                input.remove(i + 1, 1);
                if (pos > i + 1) {
                    --pos;
                }
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
                input[i] = QLatin1Char(' ');
            }
        }
    }

    int limit_;
    // The text as last reported by textChanged, against which validate measures new input.
    QString last_;
};

// The parent widget owns the edit, as it does the controls made by the other Add functions, so the
// pointers kept in the form are never deleted by hand.
QLineEdit* AddEdit(QWidget* parent, const char* name, int x, int y, int w, int limit) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, w, 21);
    edit->setValidator(new TLengthLimit(limit, edit));
    return edit;
}

QComboBox* AddCombo(QWidget* parent, const char* name, int x, int y, int w) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(x, y, w, 21);
    // Has to come before setCompleter: a combo box that is not editable has no line edit to
    // complete in, and making it editable installs Qt's own completer, which is then taken away.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);  // typed text is not added to the entries
    combo->setCompleter(nullptr);                 // nor completed from them
    combo->setMaxVisibleItems(8);
    return combo;
}

}  // namespace

// ---------------------------------------------------------------------------
// Window

TForm1::TForm1(IDialogs& dialogs, std::vector<std::string> args, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      formDialogs_(dialogs, this),
      logic_(formDialogs_, system_, std::move(args)),
      CurrentFile(logic_.CurrentFile),
      CurrentFolder(logic_.CurrentFolder),
      TagChanged(logic_.TagChanged),
      CheckedCount(logic_.CheckedCount) {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Tagvane"));
    // Fixed single border: system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The font is set before CreateControls, which copies it to each child, and the size before
    // CentreOnDesktop, which works from the width and height.
    setFont(FormFont(true));
    setFixedSize(kClientWidth, kClientHeight);
    CreateControls();
    SetTabOrder();
    CentreOnDesktop(this);
    // Comes last because the form logic starts to use the controls during this call, so they must
    // all exist by then.
    AttachControls();  // FormCreate runs here
}

// Members go before the QWidget base deletes the child widgets, so the adapters in controls_ are
// destroyed while the widgets they wrap still exist.
TForm1::~TForm1() = default;

// Either form may be null: its command then does nothing. The callbacks made in AttachControls
// read form3_ and form4_ when they are called, so this may run after the constructor has attached
// the logic.
void TForm1::SetForms(TForm3* form3, TForm4* form4) {
    form3_ = form3;
    form4_ = form4;
    logic_.SetForm3(form3 != nullptr ? &form3->Logic() : nullptr);
}

TOptionsHost TForm1::OptionsHost() {
    const Forms::TOptionsHost logic = logic_.OptionsHost();
    TOptionsHost host;
    host.EnableShellExtension = logic.EnableShellExtension;
    host.DisableShellExtension = logic.DisableShellExtension;
    // The logic takes a folder as the file system's bytes while the options window has a QString,
    // so this callback converts in between. It holds its own copy of the function, because the
    // local logic object is gone once this method returns.
    host.SetOpenDialogFolder = [set = logic.SetOpenDialogFolder](const QString& folder) {
        set(PathBytes(folder));
    };
    return host;
}

QLabel* TForm1::AddLabel(QWidget* parent, const QString& text, int x, int y, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    // With a buddy, the letter after "&" in the text becomes an Alt shortcut that moves the focus
    // to that control.
    if (buddy != nullptr) {
        label->setBuddy(buddy);
    }
    return label;
}

QPushButton* TForm1::AddButton(QWidget* parent, const char* name, const QString& text, int x,
                               int y, int w, int h) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    button->setAutoDefault(true);  // Enter presses the focused button
    return button;
}

void TForm1::CreateControls() {
    ComboBox3 = AddCombo(this, "ComboBox3", 8, 8, 361);
    Button4 = AddButton(this, "Button4", "up", 384, 8, 44, 21);
    SpeedButton1 = AddButton(this, "SpeedButton1", "...", 432, 8, 25, 21);
    // Qt sends Enter to a default button only in a QDialog; this window is a plain QWidget, so
    // eventFilter does the pressing.
    SpeedButton1->setDefault(true);
    CreateTagGroup();
    CreateInfoGroup();
    CreateLowerArea();
    // A style sheet stops the window's font from reaching the group boxes' controls.
    for (QWidget* child : findChildren<QWidget*>()) {
        // findChildren searches at every depth and so reaches the controls inside the group boxes,
        // but only those that exist by now: a control added after this loop would miss the font.
        child->setFont(font());
    }
}

// Positions in here count from the group box's corner, not the window's: Edit1 at (64, 24) lies at
// (72, 64) in the window.
void TForm1::CreateTagGroup() {
    GroupBox2 = new QGroupBox(QStringLiteral(" MP3-Tag "), this);
    GroupBox2->setStyleSheet(kGroupStyle);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(8, 40, 241, 199);
    QWidget* g = GroupBox2;
    Edit1 = AddEdit(g, "Edit1", 64, 24, 161, 30);
    // Narrower than its neighbours to leave room for "Flip": 64 + 136 = 200, where the button
    // starts, and its 25 pixels end at 225, the right edge of Edit1.
    Edit2 = AddEdit(g, "Edit2", 64, 46, 136, 30);
    Button10 = AddButton(g, "Button10", "Flip", 200, 46, 25, 21);
    Edit3 = AddEdit(g, "Edit3", 64, 68, 161, 30);
    // Not made by AddEdit, so no TLengthLimit is attached to it here.
    MaskEdit1 = new TYearEdit(dialogs_, g);
    MaskEdit1->setObjectName("MaskEdit1");
    MaskEdit1->setGeometry(64, 90, 30, 21);
    MaskEdit1->setTextMargins(-1, 0, -1, 0);  // four digits fit the 30 pixels
    ComboBox2 = AddCombo(g, "ComboBox2", 184, 90, 41);
    Edit5 = AddEdit(g, "Edit5", 64, 112, 161, 30);
    ComboBox1 = AddCombo(g, "ComboBox1", 64, 134, 161);
    Button3 = AddButton(g, "Button3", "&Remove Tag", 8, 163, 106, 25);
    Button2 = AddButton(g, "Button2", "Save &Tag", 120, 163, 106, 25);
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    // The labels come after the fields because each one needs its field as the buddy.
    AddLabel(g, "&Song:", 10, 28, Edit1)->setObjectName("Label1");
    AddLabel(g, "&Artist:", 10, 50, Edit2)->setObjectName("Label2");
    AddLabel(g, "Al&bum:", 10, 72, Edit3)->setObjectName("Label3");
    AddLabel(g, "&Year:", 10, 94, MaskEdit1)->setObjectName("Label4");
    AddLabel(g, "&Track:", 144, 94, ComboBox2)->setObjectName("Label7");
    AddLabel(g, "&Comment:", 10, 116, Edit5)->setObjectName("Label5");
    AddLabel(g, "&Genre:", 10, 138, ComboBox1)->setObjectName("Label6");
}

void TForm1::CreateInfoGroup() {
    GroupBox1 = new QGroupBox(QStringLiteral(" MPEG Info "), this);
    GroupBox1->setStyleSheet(kGroupStyle);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(256, 40, 201, 199);
    struct Row {
        const char* captionName;
        const char* caption;
        // The address of the form's own pointer, through which the loop below stores the new
        // label.
        QLabel** value;
        const char* valueName;
    };
    // The order of the entries is the order on screen from top to bottom; the label numbers play
    // no part in it.
    const Row rows[] = {
        {"Label8", "Filesize:", &Label18, "Label18"},  {"Label9", "Length:", &Label19, "Label19"},
        {"Label11", "Version:", &Label21, "Label21"},  {"Label12", "Bitrate:", &Label22, "Label22"},
        {"Label13", "Frequency:", &Label23, "Label23"}, {"Label14", "Mode:", &Label24, "Label24"},
        {"Label17", "Encoder:", &Label27, "Label27"},  {"Label10", "Frames:", &Label20, "Label20"},
        {"Label29", "More:", &Label28, "Label28"},     {"Label15", "Copyright:", &Label25, "Label25"},
        {"Label16", "Original:", &Label26, "Label26"},
    };
    // Eleven rows, 16 pixels apart: the last starts at 16 + 10 * 16 = 176 and ends at 189, still
    // inside the box's height of 199. A twelfth would not fit.
    int top = 16;
    for (const Row& row : rows) {
        auto* caption = new QLabel(row.caption, GroupBox1);
        caption->setObjectName(row.captionName);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(0, top, 65, 13);
        auto* value = new QLabel(QStringLiteral("-"), GroupBox1);
        value->setObjectName(row.valueName);
        value->setGeometry(78, top, 115, 13);
        // Left to itself, a QLabel guesses whether its text is rich text, and a value that looks
        // like markup would be shown formatted.
        value->setTextFormat(Qt::PlainText);
        *row.value = value;
        top += 16;
    }
}

void TForm1::CreateLowerArea() {
    CheckListBox1 = new TCheckListBox(this);
    CheckListBox1->setObjectName("CheckListBox1");
    CheckListBox1->setGeometry(8, 250, 350, 170);
    CheckListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the list measure one row and use its size for all, so every item must have the same
    // height.
    CheckListBox1->setUniformItemSizes(true);
    CheckListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Button7 = AddButton(this, "Button7", "&Play File", 367, 251, 90, 25);
    Button8 = AddButton(this, "Button8", "&Select", 367, 280, 90, 25);
    // The two half buttons meet at 367 + 45 = 412 and together fill the 90 pixels of the column.
    Button5 = AddButton(this, "Button5", "<", 367, 309, 45, 20);
    Button6 = AddButton(this, "Button6", ">", 412, 309, 45, 20);
    Button1 = AddButton(this, "Button1", "&Info", 367, 337, 90, 25);
    Button11 = AddButton(this, "Button11", "&Options", 367, 366, 90, 25);
    Button9 = AddButton(this, "Button9", "&Exit", 367, 395, 90, 25);
    Button5->setEnabled(false);
    Button6->setEnabled(false);
    // The labels "&Song:" and "&Track:" own Alt+S and Alt+T; these two are pressed by click
    // or by Tab and Space.
    Button8->setShortcut(QKeySequence());
    Button2->setShortcut(QKeySequence());

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setGeometry(0, 428, kClientWidth, 19);
    // The window has a fixed size, so a grip would have nothing to do.
    StatusBar1->setSizeGripEnabled(false);
    panel0_ = new QLabel(StatusBar1);
    panel0_->setObjectName("StatusPanel0");
    panel0_->setFixedWidth(kStatusPanel0Width);
    panel1_ = new QLabel(StatusBar1);
    panel1_->setObjectName("StatusPanel1");
    panel0_->setTextFormat(Qt::PlainText);
    panel1_->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(panel0_);
    // The stretch of 1 gives this panel the width left over beside the fixed first one.
    StatusBar1->addWidget(panel1_, 1);
}

// Wraps each widget in an adapter and gives the form logic plain pointers to the adapters,
// together with callbacks for what only the window can do. The logic thus works on the controls
// without touching Qt's classes here.
void TForm1::AttachControls() {
    const auto make = [this](auto control) {
        // Taken before the move, which leaves control empty. The adapter itself stays where it is
        // when controls_ grows, so the pointer remains good as long as controls_ keeps its owner.
        auto* raw = control.get();
        controls_.push_back(std::move(control));
        return raw;
    };
    const auto button = [&](QPushButton* b) { return make(std::make_unique<QtControls::TButton>(b)); };
    const auto edit = [&](QLineEdit* e) { return make(std::make_unique<QtControls::TEdit>(e)); };
    const auto combo = [&](QComboBox* c) { return make(std::make_unique<QtControls::TComboBox>(c)); };
    // The value labels widen with their text; only the encoder keeps 115 pixels and cuts.
    const auto label = [&](QLabel* l) { return make(std::make_unique<QtControls::TLabel>(l, l != Label27)); };
    Forms::TForm1Controls c;
    c.ComboBox3 = combo(ComboBox3);
    c.Button4 = button(Button4);
    c.SpeedButton1 = button(SpeedButton1);
    c.Edit1 = edit(Edit1);
    c.Edit2 = edit(Edit2);
    c.Button10 = button(Button10);
    c.Edit3 = edit(Edit3);
    c.MaskEdit1 = make(std::make_unique<QtControls::TYear>(MaskEdit1));
    c.ComboBox2 = combo(ComboBox2);
    c.Edit5 = edit(Edit5);
    c.ComboBox1 = combo(ComboBox1);
    c.Button3 = button(Button3);
    c.Button2 = button(Button2);
    c.Label18 = label(Label18);
    c.Label19 = label(Label19);
    c.Label20 = label(Label20);
    c.Label21 = label(Label21);
    c.Label22 = label(Label22);
    c.Label23 = label(Label23);
    c.Label24 = label(Label24);
    c.Label25 = label(Label25);
    c.Label26 = label(Label26);
    c.Label27 = label(Label27);
    c.Label28 = label(Label28);
    c.CheckListBox1 = make(std::make_unique<QtControls::TCheckList>(CheckListBox1));
    c.Button7 = button(Button7);
    c.Button8 = button(Button8);
    c.Button5 = button(Button5);
    c.Button6 = button(Button6);
    c.Button1 = button(Button1);
    c.Button11 = button(Button11);
    c.Button9 = button(Button9);
    c.StatusBar1 = make(std::make_unique<QtControls::TStatusBar>(StatusBar1, panel0_, panel1_));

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
        // Set before close(), so that closeEvent lets the window go without asking the logic.
        // quit() then ends the event loop even if another window is still open.
        closing_ = true;
        close();
        QCoreApplication::quit();
    };
    logic_.Attach(c, std::move(host));

    // Enter in a control that does not use it presses "..." (the default button).
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox3, Edit1, Edit2, Edit3, MaskEdit1,
                                                     ComboBox2, Edit5, ComboBox1, CheckListBox1}) {
        // Buttons are left out of the list: with autoDefault on, a focused button takes Enter for
        // itself.
        w->installEventFilter(this);
    }
}

void TForm1::SetTabOrder() {
    const QList<QWidget*> order = {ComboBox3, Button4,  SpeedButton1, Edit1,   Edit2,
                                   Button10,  Edit3,    MaskEdit1,    ComboBox2, Edit5,
                                   ComboBox1, Button3,  Button2,      Button7, Button8,
                                   Button5,   Button6,  Button1,      Button11, Button9,
                                   CheckListBox1};
    // setTabOrder links two widgets at a time, so the chain has to be built pair by pair from the
    // front. It differs from the order of creation: CheckListBox1 is made before the lower buttons
    // but comes last.
    for (int i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the numeric keypad carries KeypadModifier, which is masked out here. Enter with
        // Shift, Ctrl or Alt, or while "..." is disabled, goes on to the control.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            SpeedButton1->isEnabled()) {
            // Shows the button going down and clicks it a moment later, after this filter has
            // returned. Returning true keeps the key from the control as well.
            SpeedButton1->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_) {
        // Set before the logic runs: should the start step open a dialog, the window can be
        // activated again while that is up, and the step must not start twice.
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
        // Showing the window again, after it was minimised for instance, must not repeat the start
        // steps.
        shown_ = true;
        logic_.Shown();
        // Without a window manager the window may never be activated; the start step then
        // runs as soon as the event loop has shown the window.
        QTimer::singleShot(0, this, [this] {
            // Shares the flag with event(): whichever comes first runs the start step, and the
            // other finds it done. As this is the timer's context object, the call is dropped if
            // the window is destroyed before.
            if (!activated_) {
                activated_ = true;
                logic_.Activated();
            }
        });
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The Quit callback has already decided to close, so CloseQuery is not asked here.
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
    // Any number other than 0 gives the second panel.
    return panel == 0 ? panel0_->text() : panel1_->text();
}
