// The Qt main window beside a file's ID3v2 tag, offscreen: the "ID3&v2" button in its place,
// the third status panel, the fields' tool tips, and the batch fill with its progress window.
#include <QGroupBox>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

#include "id3v2_fixture.h"
#include "ui/forms/Layout.h"

using namespace MainTest;

namespace {

// kSame is the ID3v1 tag that equals what Id3v2("Real Title", "Real Artist") fills in, and kOther
// differs from it, its title being "Old Title". The tests tell a filled file from an untouched one
// by comparing its tag with these two.
const TagBytes& kSame = kId3v2Same;
const TagBytes& kOther = kId3v2Other;

// A null v1 asks for a file without an ID3v1 tag.
QString File(const TSandbox& sandbox, const QString& name, const QByteArray& id3v2,
             const TagBytes* v1 = nullptr) {
    return Id3v2File(sandbox, name, id3v2, v1);
}

}  // namespace

class MainId3v2Test : public QObject {
    Q_OBJECT
private slots:
    void theButtonSitsBetweenYearAndTrack();
    void panelAndFields_data();
    void panelAndFields();
    void aClickSetsTheDifferingFields();
    void batchFillsTheCheckedFilesAndCounts();
    void batchCancelStopsBeforeTheNextFile();
};

void MainId3v2Test::theButtonSitsBetweenYearAndTrack() {
    // The sandbox comes before TStarted in each test: it points HOME and the XDG folders at a
    // temporary directory before the window is built, and, destroyed last, removes that directory
    // only once the window is gone.
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3");
    // Not passed to the window, which lists it from the folder of a.mp3, so it has to be written
    // before the start.
    const QString b = File(sandbox, "b.mp3", Id3v2("Real Title", "Real Artist"));
    TStarted s({Bytes(a)});
    QPushButton* button = s.w().Button12;
    QVERIFY(button != nullptr);
    QCOMPARE(button->parentWidget(), static_cast<QWidget*>(s.w().GroupBox2));
    QCOMPARE(button->geometry(), QRect(98, 90, 42, 21));
    QCOMPARE(button->text(), QString("ID3&v2"));
    QCOMPARE(button->toolTip(), QString("Fill the fields from the file's ID3v2 tag"));
    QVERIFY(!button->isEnabled());  // no ID3v2 tag
    s.ClickEntry("b.mp3");
    QVERIFY(button->isEnabled());
    // The Tab check needs b.mp3 selected, since Qt skips a disabled button when the focus moves
    // on.
    s.w().MaskEdit1->setFocus();
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
}

void MainId3v2Test::panelAndFields_data() {
    QTest::addColumn<QByteArray>("id3v2");
    QTest::addColumn<bool>("withV1");
    QTest::addColumn<bool>("sameV1");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("song");
    QTest::addColumn<QString>("songTip");
    // Without an ID3v1 tag the title comes from a readable ID3v2 tag, else from the file name.
    // With one, the ID3v1 title stays and the tool tip shows an ID3v2 title that differs. sameV1
    // counts only when withV1 is true.
    const QByteArray unreadable = UnreadableId3v2();
    QTest::newRow("none") << QByteArray() << false << false << ""
                          << "Name Song"
                          << "";
    QTest::newRow("unreadable") << unreadable << false << false << "ID3v2 unreadable"
                                << "Name Song"
                                << "";
    QTest::newRow("from ID3v2") << Id3v2("Real Title", "Real Artist") << false << false << "from ID3v2"
                                << "Real Title"
                                << "";
    QTest::newRow("matches") << Id3v2("Real Title", "Real Artist") << true << true << "ID3v2 matches"
                             << "Real Title"
                             << "";
    QTest::newRow("differs") << Id3v2("Real Title", "Real Artist") << true << false << "ID3v2 differs"
                             << "Old Title"
                             << "ID3v2: Real Title";
}

void MainId3v2Test::panelAndFields() {
    QFETCH(QByteArray, id3v2);
    QFETCH(bool, withV1);
    QFETCH(bool, sameV1);
    TSandbox sandbox;
    const QString path = File(sandbox, "Name Song - Name Artist.mp3", id3v2,
                              withV1 ? (sameV1 ? &kSame : &kOther) : nullptr);
    TStarted s({Bytes(path)});
    // QTEST looks the expected value up in the current row by column name, so these three columns
    // need no QFETCH.
    QTEST(s.w().StatusText(2), "panel");
    QTEST(s.w().Edit1->text(), "song");
    QTEST(s.w().Edit1->toolTip(), "songTip");
    QCOMPARE(s.w().StatusText(1), QString("Name Song - Name Artist.mp3"));
    // The third panel lies right of the file name's.
    auto* panel1 = s.w().findChild<QLabel*>("StatusPanel1");
    auto* panel2 = s.w().findChild<QLabel*>("StatusPanel2");
    // right() is the last pixel column inside a QRect: a panel at 0 with width 100 gives 99, and a
    // neighbour touching it starts at 100.
    QVERIFY(panel2->geometry().left() >= panel1->geometry().right());
    QCOMPARE(panel2->width(), Forms::kStatusPanel2Width);
}

void MainId3v2Test::aClickSetsTheDifferingFields() {
    TSandbox sandbox;
    const QString path = File(sandbox, "a.mp3", Id3v2("Real Title", "Real Artist"), &kOther);
    const QByteArray before = ReadBytes(path);
    TStarted s({Bytes(path)});
    QVERIFY(!s.w().TagChanged);
    QTest::mouseClick(s.w().Button12, Qt::LeftButton);
    QCOMPARE(s.w().Edit1->text(), QString("Real Title"));
    QCOMPARE(s.w().Edit2->text(), QString("Real Artist"));
    QCOMPARE(s.w().ComboBox1->currentText(), QString("Pop"));
    QVERIFY(s.w().TagChanged);
    QCOMPARE(ReadBytes(path), before);  // nothing written before the save
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    // Compares all 128 bytes, so year, comment, track and genre are covered as well as the two
    // fields read above.
    QCOMPARE(TagOf(path), Tag(kSame));
    QCOMPARE(s.w().StatusText(2), QString("ID3v2 matches"));
}

void MainId3v2Test::batchFillsTheCheckedFilesAndCounts() {
    TSandbox sandbox;
    // One file for each case: an ID3v1 tag to overwrite, none yet, and no ID3v2 tag to fill from.
    const QString a = File(sandbox, "a.mp3", Id3v2("Real Title", "Real Artist"), &kOther);
    const QString b = File(sandbox, "b.mp3", Id3v2("B Title", "B Artist"));
    const QString c = sandbox.Mp3("c.mp3", &kOther);
    const QByteArray cBefore = ReadBytes(c);
    TStarted s({Bytes(a)});
    s.dialogs.progressDelay = 0;
    QTest::mouseClick(s.w().Button8, Qt::LeftButton);  // check all three
    QVERIFY(s.w().Button12->isEnabled());
    // Replaces the whole queue, so a start-up answer that was not used up cannot be taken for the
    // batch question.
    s.dialogs.answers = {true};
    QTest::mouseClick(s.w().Button12, Qt::LeftButton);
    QCOMPARE(s.dialogs.Shown("confirm: Fill the ID3v1 tags").size(), 1);
    QCOMPARE(TagOf(a), Tag(kSame));
    // Year 1997, track 3 and genre 13 (Pop) come from the ID3v2 tag too. With a track above 0 the
    // comment takes 28 bytes, then a zero and the track: 3 + 90 + 4 + 28 + 2 + 1 = 128.
    QCOMPARE(TagOf(b), Tag({"B Title", "B Artist", "", "1997", "", 3, 13}));
    QCOMPARE(ReadBytes(c), cBefore);
    QCOMPARE(s.dialogs.Shown("inform: 1 file(s) without a readable ID3v2 tag were left as they are.").size(),
             1);
    // A finished batch clears the checks, even that of the skipped c.mp3.
    QCOMPARE(s.w().CheckedCount, 0);
}

void MainId3v2Test::batchCancelStopsBeforeTheNextFile() {
    TSandbox sandbox;
    QStringList files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
        // The names are in alphabetical order, so an index into files is also the position in the
        // list that the checks below rely on.
        files << File(sandbox, name, Id3v2("Real Title", "Real Artist"), &kOther);
    }
    TStarted s({Bytes(files[0])});
    s.dialogs.progressDelay = 0;
    QTest::mouseClick(s.w().Button8, Qt::LeftButton);  // check all four
    s.dialogs.answers = {true};
    // Cancel as soon as the progress window is there and handles events.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, &s.w(), [&] {
        if (auto* progress = s.w().findChild<QProgressDialog*>("BatchProgress")) {
            progress->cancel();
            cancel.stop();
        }
    });
    // An interval of 0 fires on each pass of the event loop. It must start before the click, which
    // returns only when the batch has ended, so the cancel happens while the batch handles events.
    cancel.start(0);
    QTest::mouseClick(s.w().Button12, Qt::LeftButton);
    // The files before the cancel are filled, in list order; the last one is not.
    bool filled[4];
    for (int i = 0; i < 4; ++i) {
        filled[i] = TagOf(files[i]) == Tag(kSame);
        // A file holds either the old tag or the complete new one, never a mixture.
        QVERIFY(filled[i] || TagOf(files[i]) == Tag(kOther));
    }
    QVERIFY(!filled[3]);
    for (int i = 1; i < 4; ++i) {
        // A filled file needs a filled one before it: true, true, false, false passes, while true,
        // false, true, false fails at i = 2. How many were filled is left open, as it depends on
        // when the timer fires.
        QVERIFY(filled[i - 1] || !filled[i]);
    }
    // After a cancel all checks stay, also those of files already filled.
    QCOMPARE(s.w().CheckedCount, 4);
    QVERIFY(s.dialogs.Shown("inform:").isEmpty());
    QVERIFY(s.dialogs.Shown("error:").isEmpty());
}

// The application has to be a TApplication, because TStarted casts qApp to it to set the dialogs.
MAIN_TEST_MAIN(MainId3v2Test)
#include "main_id3v2_test.moc"
