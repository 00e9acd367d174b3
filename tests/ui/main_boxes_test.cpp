// The main window's boxes step from the value they show (Down, Up, the wheel over the focused
// box); a wheel turn over a box without the focus changes nothing; a paste into a tag field
// goes in as one line, as far as the field's width allows.
#include <QClipboard>
#include <QGuiApplication>

#include "UserInput.h"
#include "main_fixture.h"

using namespace MainTest;

namespace {

// Checks how the combo boxes answer keys and wheel turns with and without the focus, and how
// pasted text lands in the tag fields. The tests start the window on a file in a sandbox and send
// real input events; the step and paste tests then save with Button2 and compare the file. The two
// tags differ in genre and track, so a box that still stepped from the first file's value would
// land on the wrong neighbour after the second is loaded.
const TagBytes kPop{"One", "Artist", "Album", "1999", "c", 4, 13};    // Pop, track 4
const TagBytes kRock{"Two", "Artist", "Album", "2000", "c", 7, 17};   // Rock, track 7

enum class TInput { Down, Up, WheelDown, WheelUp };

}  // namespace

Q_DECLARE_METATYPE(TInput)

class MainBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void boxesStepFromTheShownValue_data();
    void boxesStepFromTheShownValue();
    void wheelOverTheFolderBoxWithoutFocusOpensNothing();
    void pasteGoesInAsOneLineAsFarAsItFits_data();
    void pasteGoesInAsOneLineAsFarAsItFits();
};

// The step is an offset in the box's list: Down and wheel down go to the next entry (+1), Up and
// wheel up to the previous one (-1).
void MainBoxesTest::boxesStepFromTheShownValue_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<TInput>("input");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("step");  // 0: nothing changes
    for (const char* box : {"ComboBox1", "ComboBox2"}) {
        // Comparing two plain char pointers would compare addresses; the QByteArray makes it a
        // comparison of texts.
        const QByteArray name = box == QByteArray("ComboBox1") ? "Genre" : "Track";
        QTest::newRow(name + ", Down") << box << TInput::Down << true << +1;
        QTest::newRow(name + ", Up") << box << TInput::Up << true << -1;
        QTest::newRow(name + ", wheel down, focused") << box << TInput::WheelDown << true << +1;
        QTest::newRow(name + ", wheel up, focused") << box << TInput::WheelUp << true << -1;
        QTest::newRow(name + ", wheel down, no focus") << box << TInput::WheelDown << false << 0;
        QTest::newRow(name + ", wheel up, no focus") << box << TInput::WheelUp << false << 0;
    }
}

// Started on a.mp3 (Pop, 4), then b.mp3 (Rock, 7) is loaded by a click: the step goes from
// what b shows, and a save stores it.
void MainBoxesTest::boxesStepFromTheShownValue() {
    QFETCH(QString, box);
    QFETCH(TInput, input);
    QFETCH(bool, focused);
    QFETCH(int, step);
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kPop);
    const QString b = sandbox.Mp3("b.mp3", &kRock);
    TStarted s({Bytes(a)});
    s.ClickEntry("b.mp3");
    auto* combo = s.w().findChild<QComboBox*>(box);
    QVERIFY(combo != nullptr);
    const QString shown = box == "ComboBox1" ? "Rock" : "7";
    QCOMPARE(combo->currentText(), shown);
    const int at = combo->findText(shown, Qt::MatchExactly);
    // Taken from the box's own list, so the test needs no knowledge of the genre order. With step
    // 0 this is the shown text itself.
    const QString expected = combo->itemText(at + step);
    if (focused) {
        combo->setFocus();
    }
    // Guards the rows without focus: if the box had the focus from the start, they would test the
    // wrong case.
    QVERIFY(combo->hasFocus() == focused);
    switch (input) {
        case TInput::Down: QTest::keyClick(combo, Qt::Key_Down); break;
        case TInput::Up: QTest::keyClick(combo, Qt::Key_Up); break;
        case TInput::WheelDown: WheelOver(combo, +1); break;
        case TInput::WheelUp: WheelOver(combo, -1); break;
    }
    QCOMPARE(combo->currentText(), expected);
    // A step counts as an edit, while an ignored wheel turn must not mark the file as changed.
    QCOMPARE(s.w().TagChanged, step != 0);
    QCOMPARE(combo->hasFocus(), focused);  // the wheel gives no focus
    if (step == 0) {
        return;
    }
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    const QByteArray tag = TagOf(b);
    if (box == "ComboBox2") {
        // With the 7 of kRock, the byte on disk must be 8 after a step down and 6 after a step up.
        QCOMPARE(int(quint8(tag[126])), 7 + step);
    }
    // Read back from the file: the box shows the stored neighbour.
    s.ClickEntry("a.mp3");
    // a was loaded in between, so this click really reads b from disk again and does not just find
    // it already shown.
    s.ClickEntry("b.mp3");
    QCOMPARE(combo->currentText(), expected);
}

void MainBoxesTest::wheelOverTheFolderBoxWithoutFocusOpensNothing() {
    TSandbox sandbox;
    // Gives the folder box a further entry to step to.
    QDir(sandbox.music).mkpath("sub");
    const QString a = sandbox.Mp3("a.mp3", &kPop);
    TStarted s({Bytes(a)});
    s.ClickEntry("a.mp3");
    auto* folders = s.w().ComboBox3;
    const QString folder = folders->currentText();
    // With a single entry the wheel could not change anything and the test would pass without
    // proving the rule.
    QVERIFY(folders->count() >= 2);
    WheelOver(folders, +1);
    WheelOver(folders, +1);
    QCOMPARE(folders->currentText(), folder);
    QCOMPARE(QString::fromStdString(s.w().CurrentFolder), folder);
    QCOMPARE(s.w().CheckListBox1->count(), 1);
    // With the focus the wheel opens the next entry, as choosing it does.
    const QString next = folders->itemText(1);
    folders->setFocus();
    WheelOver(folders, +1);
    // Only the start is compared, so a closing slash in CurrentFolder does no harm. The count of 0
    // below fits the empty folder "sub".
    QVERIFY(QString::fromStdString(s.w().CurrentFolder).startsWith(next));
    QCOMPARE(s.w().CheckListBox1->count(), 0);
}

void MainBoxesTest::pasteGoesInAsOneLineAsFarAsItFits_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    const QString x31 = QString(31, 'x');
    QTest::newRow("31 over all") << "Edit3" << "Album" << true << x31 << QString(30, 'x');
    QTest::newRow("300 over all") << "Edit3" << "Album" << true << QString(300, 'y') << QString(30, 'y');
    QTest::newRow("29 over all") << "Edit3" << "Album" << true << QString(29, 'z') << QString(29, 'z');
    // "One" uses 3 of the 30 places, so 27 of the 31 pasted characters go in and the rest is cut.
    QTest::newRow("at the end, the rest fits") << "Edit1" << "One" << false << x31 << "One" + QString(27, 'x');
    QTest::newRow("into a full field") << "Edit1" << QString(30, 'a') << false << "b" << QString(30, 'a');
    // "\r\n" counts as one break and gives one space; a tab, "\n" and "\r" alone give one each.
    QTest::newRow("line breaks and tabs") << "Edit5" << "c" << true << "a\r\nb\tc\nd\re" << "a b c d e";
    QTest::newRow("two breaks, two spaces") << "Edit2" << "Artist" << true << "a\n\nb" << "a  b";
}

void MainBoxesTest::pasteGoesInAsOneLineAsFarAsItFits() {
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kPop);
    TStarted s({Bytes(a)});
    auto* edit = s.w().findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    // Retyped only when the file's own text is not the wanted start, as for the field with 30
    // letters.
    if (edit->text() != before) {
        TStarted::Retype(edit, before);
    }
    QCOMPARE(edit->text(), before);
    edit->setFocus();
    // Ctrl+A makes the paste replace the text; End puts the cursor behind it, so the paste is
    // appended.
    QTest::keyClick(edit, selectAll ? Qt::Key_A : Qt::Key_End, selectAll ? Qt::ControlModifier : Qt::NoModifier);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(edit, QKeySequence::Paste);
    QCOMPARE(edit->text(), after);
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    const QByteArray tag = TagOf(a);
    // Places in the ID3v1 block: title at 3, artist at 33, album at 63, comment at 97.
    const int offset = field == "Edit1" ? 3 : field == "Edit2" ? 33 : field == "Edit3" ? 63 : 97;
    // The comment has 28 bytes instead of 30 because kPop has a track, which takes the last two: a
    // zero and the number.
    const int size = field == "Edit5" ? 28 : 30;
    QCOMPARE(tag.mid(offset, size), Field(after.toLatin1(), size));
}

MAIN_TEST_MAIN(MainBoxesTest)
#include "main_boxes_test.moc"
