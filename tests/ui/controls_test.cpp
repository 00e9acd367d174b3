// The control rules' table (tests/forms/ControlContract.h) over the Qt wrappers and the
// widgets they wrap, driven as a user's input reaches them (key and mouse events, the wheel
// delivered as the window system delivers it).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "../forms/ControlContract.h"
#include "UserInput.h"
#include "ui/qt/CheckListBox.h"
#include "FakeDialogs.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/YearEdit.h"

// Runs each case of a shared contract table against Qt widgets. The data function makes one named
// row per case, and the test builds a fresh TQtSet for that row and hands both to RunContractCase,
// which answers with a failure text, empty when the case holds. TQtSet gives out the wrappers
// through the Forms interfaces but sends its input to the widgets behind them, so a case covers
// both ends of a wrapper. The metatype declaration lets a case travel as a table column, and the
// macro has to stand at global scope.
Q_DECLARE_METATYPE(FormsTest::TContractCase)

namespace {

using namespace FormsTest;

class TQtSet : public IControlSet {
public:
    // The widgets are children of window_, which deletes them; the wrappers receive plain pointers
    // to widgets that must already exist, so they are made last.
    TQtSet() {
        window_.resize(300, 300);
        edit_ = new QLineEdit(&window_);
        edit_->setGeometry(0, 0, 150, 21);
        year_ = new QtUi::TYearEdit(dialogs_, &window_);
        year_->setGeometry(160, 0, 40, 21);
        combo_ = new QComboBox(&window_);
        combo_->setGeometry(0, 30, 150, 21);
        combo_->setEditable(true);  // as the window's boxes are
        // Return in the edit part must not add the typed text as a new entry, or the list would
        // change under a case.
        combo_->setInsertPolicy(QComboBox::NoInsert);
        combo_->setCompleter(nullptr);
        check_ = new QCheckBox(QStringLiteral("check"), &window_);
        check_->setGeometry(0, 60, 150, 21);
        list_ = new QtUi::TCheckListBox(&window_);
        list_->setGeometry(0, 90, 200, 150);
        editControl_ = std::make_unique<QtControls::TEdit>(edit_);
        yearControl_ = std::make_unique<QtControls::TYear>(year_);
        comboControl_ = std::make_unique<QtControls::TComboBox>(combo_);
        checkControl_ = std::make_unique<QtControls::TCheckBox>(check_);
        listControl_ = std::make_unique<QtControls::TCheckList>(list_);
        window_.show();
        window_.activateWindow();
        // Widgets take the keyboard focus only inside an active window, so the focus cases depend
        // on this wait. A timeout only logs a warning and the case still runs.
        if (!QTest::qWaitForWindowActive(&window_)) {
            qWarning("window did not become active");
        }
    }
    Forms::TEdit& Edit() override { return *editControl_; }
    Forms::TYearEdit& Year() override { return *yearControl_; }
    Forms::TComboBox& Combo() override { return *comboControl_; }
    Forms::TCheckBox& Check() override { return *checkControl_; }
    Forms::TCheckListBox& List() override { return *listControl_; }

    void TypeInEdit(const std::string& text) override {
        edit_->setFocus();
        // Selecting everything first makes the typed text replace the old one. An empty text sends
        // no key, so the old text would stay, selected.
        QTest::keyClick(edit_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit_, QString::fromStdString(text));
    }
    void TypeInYear(char digit) override {
        year_->setFocus();
        // From position 0 the digit goes to the first place of the year, wherever the cursor was
        // before.
        year_->setCursorPosition(0);
        QTest::keyClick(year_, digit);
    }
    void PressInCombo(int step) override {
        combo_->setFocus();
        QTest::keyClick(combo_, step > 0 ? Qt::Key_Down : Qt::Key_Up);
    }
    void WheelOverCombo(int step, bool focused) override {
        (focused ? static_cast<QWidget*>(combo_) : edit_)->setFocus();
        QCoreApplication::processEvents();
        MainTest::WheelOver(combo_, step);
    }
    void ClickCheckBox() override {
        QTest::mouseClick(check_, Qt::LeftButton, {}, QPoint(8, check_->height() / 2));  // its box
    }
    void ClickEntry(int row) override {
        const QRect r = list_->visualItemRect(list_->item(row));
        // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not
        // to the list itself.
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
    }
    void ClickCheckOfSelectedEntry() override {
        // Needs a selected entry: without one, currentRow is -1.
        const QPoint box = list_->CheckBoxRect(list_->currentRow()).center();
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, box);
    }
    void DoubleClickEntry(int row) override {
        const QRect r = list_->visualItemRect(list_->item(row));
        // A press, then the second press that the window system reports as a double click.
        QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
        QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
    }

private:
    // Members are destroyed from the last to the first: the wrappers, then window_ with its
    // widgets, then dialogs_, which year_ was given. Keep this order when adding members.
    FakeDialogs dialogs_;
    QWidget window_;
    QLineEdit* edit_;
    QtUi::TYearEdit* year_;
    QComboBox* combo_;
    QCheckBox* check_;
    QtUi::TCheckListBox* list_;
    std::unique_ptr<QtControls::TEdit> editControl_;
    std::unique_ptr<QtControls::TYear> yearControl_;
    std::unique_ptr<QtControls::TComboBox> comboControl_;
    std::unique_ptr<QtControls::TCheckBox> checkControl_;
    std::unique_ptr<QtControls::TCheckList> listControl_;
};

}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void keepTheRules_data();
    void keepTheRules();
};

void ControlsTest::keepTheRules_data() {
    QTest::addColumn<TContractCase>("contractCase");
    for (const TContractCase& c : ContractCases()) {
        QTest::newRow(c.name) << c;
    }
}

void ControlsTest::keepTheRules() {
    QFETCH(TContractCase, contractCase);
    TQtSet set;
    const std::string failure = RunContractCase(contractCase, set);
    QVERIFY2(failure.empty(), failure.c_str());
}

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so the default must be set
    // before it. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ControlsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "controls_test.moc"
