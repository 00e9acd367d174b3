// The user task shared with the headless and the Win32 runs (tests/forms/UserTask.h), typed
// and clicked into the Qt window: the same bytes in the files and the same settings.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTest>
#include <map>

#include "../forms/UserTask.h"
#include "main_fixture.h"
#include "services/RegTools.h"

using namespace MainTest;

namespace {

// Plays the shared task script into a running Qt window and then checks the result on disk. The
// test writes its files into a sandbox, starts the program on one of them and hands RunTask a user
// whose steps become key, mouse and dialog input. Widget() turns the script's control names into
// widgets, so a name has to match an object name in the main form, with one exception.
class TQtUser : public FormsTest::IUser {
public:
    explicit TQtUser(TStarted& s) : s_(s) {}
    // Replaces the text by typing; characters no key of the test's keyboard carries come as
    // key events with their text.
    void Type(const std::string& control, const std::string& text) override {
        QWidget* field = Widget(control);
        TStarted::Retype(field, QString());
        for (const QChar c : QString::fromStdString(text)) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(field, char(c.unicode()));
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                // sendEvent() goes to exactly the object it is given, so a field that passes its
                // focus on needs the event at its proxy.
                QApplication::sendEvent(field->focusProxy() != nullptr ? field->focusProxy() : field, &press);
            }
        }
    }
    void Click(const std::string& control) override {
        QTest::mouseClick(Widget(control), Qt::LeftButton);
    }
    void SelectEntry(const std::string& name) override { s_.ClickEntry(QString::fromStdString(name)); }
    void ToggleEntry(const std::string& name) override { s_.ToggleCheck(QString::fromStdString(name)); }
    void WillAnswer(bool yes) override { s_.dialogs.answers.push_back(yes); }

private:
    QWidget* Widget(const std::string& name) {
        // The one name that lies in the Options form; other names are looked up in the main form,
        // and an unknown one ends the run.
        if (name == "Options.CheckBox2") {
            return s_.form3->CheckBox2;
        }
        auto* widget = s_.form1->findChild<QWidget*>(QString::fromStdString(name));
        if (widget == nullptr) {
            qFatal("no control %s", name.c_str());
        }
        return widget;
    }
    TStarted& s_;
};

}  // namespace

class TaskTest : public QObject {
    Q_OBJECT
private slots:
    void sharedUserTaskLeavesTheExpectedBytesAndSettings();
};

void TaskTest::sharedUserTaskLeavesTheExpectedBytesAndSettings() {
    TSandbox sandbox;
    for (const auto& file : FormsTest::kTaskFiles) {
        TagBytes tag;
        tag.title = QByteArray("Old ") + file.name;
        sandbox.Mp3(file.name, file.tagged ? &tag : nullptr);
    }
    TStarted s({Bytes(sandbox.File("a.mp3"))});
    TQtUser user(s);
    FormsTest::RunTask(user);
    // Read while the window is still open, so the bytes must have been written by the task's own
    // steps and not on closing.
    for (const auto& file : FormsTest::kTaskFiles) {
        const QByteArray expected = QByteArray::fromStdString(FormsTest::ExpectedTag(file.name));
        QCOMPARE(TagOf(sandbox.File(file.name)), expected);
    }
    QVERIFY(RegTools::ReadSettingBool("quillfen", "Tagvane", "AutoTag"));
    QVERIFY(!RegTools::ReadSettingBool("quillfen", "Tagvane", "ShellExt"));
    QVERIFY(s.dialogs.Shown("error:").isEmpty());
}

MAIN_TEST_MAIN(TaskTest)
#include "task_test.moc"
