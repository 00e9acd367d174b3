// Batch mode: entering and leaving it, the batch save and removal, "&Select", an error or a
// cancel in the middle of a batch.
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

#include "main_fixture.h"

using namespace MainTest;

namespace {
// Drives the main window with several checked files and compares its state, the dialogs shown and
// the tag bytes on disk. Except for the "&Select" table, each test builds a TBatch, toggles
// checks, queues the dialog answers and then works the window as a user would. One check still
// shows a single file; the second starts batch mode, where the fields are emptied and only what is
// typed into them goes to the checked files. Answers are queued before the click that asks,
// because the click runs the whole save.
const TagBytes kOne{"One", "Artist1", "Album1", "2001", "c1", 1, 17};
const TagBytes kTwo{"Two", "Artist2", "Album2", "2002", "c2", 2, 8};

// Files a (tagged), b (tagged), c (no tag), d (tagged) in the music folder; a is shown.
struct TBatch {
    // Initializers run in declaration order: the sandbox must exist before the files, and the
    // files before the window that lists them. On destruction the window goes first, while its
    // folder still exists.
    TSandbox sandbox;
    QString a = sandbox.Mp3("a.mp3", &kOne);
    QString b = sandbox.Mp3("b.mp3", &kTwo);
    QString c = sandbox.Mp3("c.mp3");
    QString d = sandbox.Mp3("d.mp3", &kOne);
    std::unique_ptr<TStarted> s = std::make_unique<TStarted>(std::vector<std::string>{Bytes(a)});
    TForm1& w() { return s->w(); }
};
}  // namespace

// QtTest runs each private slot as a test; a slot named like another plus "_data" fills that
// test's table first, so the two names must match.
class MainBatchTest : public QObject {
    Q_OBJECT
private slots:
    void checkingEntersAndLeavesBatchMode();
    void batchSaveKeepsEmptyFieldsPerFile();
    void batchSaveYearAndTrack_data();
    void batchSaveYearAndTrack();
    void batchSaveAnsweredNoWritesNothing();
    void batchRemove_data();
    void batchRemove();
    void selectChecksOrUnchecks_data();
    void selectChecksOrUnchecks();
    void selectWithChangedTemplateAsks();
    void errorInTheMiddleStopsThere();
    void badTrackStopsAtTheFirstFile();
    void cancelStopsAfterTheCurrentFile();
    void changingFolderKeepsBatchMode();
    void checkBoxOfAnotherEntrySelectsItFirst_data();
    void checkBoxOfAnotherEntrySelectsItFirst();
};

void MainBatchTest::checkingEntersAndLeavesBatchMode() {
    TBatch t;
    // The first check also loads the file: with one check the window is still in single mode and
    // shows b's title.
    t.s->ToggleCheck("b.mp3");
    QCOMPARE(t.w().CheckedCount, 1);
    QCOMPARE(t.w().StatusText(1), QString("b.mp3"));
    QCOMPARE(t.w().Edit1->text(), QString("Two"));
    // The second check switches to batch mode, and the fields are emptied so that they can serve
    // as a template.
    t.s->ToggleCheck("d.mp3");
    QCOMPARE(t.w().CheckedCount, 2);
    QCOMPARE(t.w().StatusText(0), QString("2 files selected"));
    QCOMPARE(t.w().Edit1->text(), QString());
    QCOMPARE(t.w().Label18->text(), QString("-"));
    // In batch mode a click moves the selection but loads nothing.
    t.s->ClickEntry("a.mp3");
    QCOMPARE(t.w().StatusText(1), QString("d.mp3"));
    QCOMPARE(t.w().Edit1->text(), QString());
    t.s->ToggleCheck("d.mp3");  // back to one check: single mode shows CurrentFile again
    QCOMPARE(t.w().CheckedCount, 1);
    QCOMPARE(t.w().StatusText(0), QString("4 File(s) in folder"));
    // Checking d had made it the current file, and the click on a loaded nothing. So d's title
    // returns, not the "Two" of b, which is the entry still checked. File a has the same title as
    // d, hence the status text below.
    QCOMPARE(t.w().Edit1->text(), QString("One"));
    QCOMPARE(t.w().StatusText(1), QString("d.mp3"));
}

// Only the artist is typed, so it is the one field that reaches the files; the others are kept
// from each file's own tag.
void MainBatchTest::batchSaveKeepsEmptyFieldsPerFile() {
    TBatch t;
    for (const QString& name : QStringList{"b.mp3", "c.mp3", "d.mp3"}) {
        t.s->ToggleCheck(name);
    }
    QCOMPARE(t.w().CheckedCount, 3);
    // Typed only after the checks, since entering batch mode empties the fields.
    TStarted::Retype(t.w().Edit2, "X");
    t.s->dialogs.answers = {true};
    QTest::mouseClick(t.w().Button2, Qt::LeftButton);
    QCOMPARE(t.s->dialogs.Shown("confirm: Multiple files selected! Save ID3-Tag?").size(), 1);
    const QByteArray b = TagOf(t.b);
    QCOMPARE(ArtistOf(b), Field("X", 30));
    QCOMPARE(TitleOf(b), Field("Two", 30));
    QCOMPARE(AlbumOf(b), Field("Album2", 30));
    QCOMPARE(YearOf(b), QByteArray("2002"));
    // Bytes 126 and 127 of the 128-byte block are track and genre; b keeps the 2 and 8 of kTwo.
    QCOMPARE(int(quint8(b[126])), 2);
    QCOMPARE(int(quint8(b[127])), 8);
    // A file without a tag gets one with only the artist; its year stays empty.
    const QByteArray c = TagOf(t.c);
    QCOMPARE(ArtistOf(c), Field("X", 30));
    QCOMPARE(TitleOf(c), Field("", 30));
    // Four blanks and four zero bytes both count as an empty year here.
    QVERIFY(YearOf(c).trimmed().replace('\0', "").isEmpty());
    // 255 is the ID3v1 value for no genre.
    QCOMPARE(int(quint8(c[127])), 255);
    QCOMPARE(ArtistOf(TagOf(t.d)), Field("X", 30));
    QCOMPARE(TagOf(t.a), Tag(kOne));  // not checked
    // Unchecked all, back in single mode with the shown file.
    QCOMPARE(t.w().CheckedCount, 0);
    QVERIFY(!t.w().TagChanged);
    // The last file a click loaded before batch mode began.
    QCOMPARE(t.w().StatusText(1), QString("c.mp3"));
}

void MainBatchTest::batchSaveYearAndTrack_data() {
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QByteArray>("yearOnDisk");
    QTest::addColumn<int>("marker");  // byte 125
    QTest::addColumn<int>("trackOnDisk");
    QTest::newRow("year typed") << "1999" << "" << QByteArray("1999") << 0 << 1;
    // The marker only selects the branch by being non-zero; neither 'c' nor the -1 is compared
    // with the file.
    QTest::newRow("track none") << "" << "-" << QByteArray("2001") << int('c') << -1;
    QTest::newRow("track 7") << "" << "7" << QByteArray("2001") << 0 << 7;
}

void MainBatchTest::batchSaveYearAndTrack() {
    QFETCH(QString, year);
    QFETCH(QString, track);
    QFETCH(QByteArray, yearOnDisk);
    QFETCH(int, marker);
    QFETCH(int, trackOnDisk);
    TBatch t;
    t.s->ToggleCheck("a.mp3");
    t.s->ToggleCheck("d.mp3");
    // An empty column leaves the field untouched, so the file must keep its own value: in the row
    // "year typed" the track on disk stays the 1 of kOne.
    if (!year.isEmpty()) {
        TStarted::Retype(t.w().MaskEdit1, year);
    }
    if (!track.isEmpty()) {
        TStarted::Retype(t.w().ComboBox2, track);
    }
    t.s->dialogs.answers = {true};
    QTest::mouseClick(t.w().Button2, Qt::LeftButton);
    // a and d start with the same tag, so one expected row fits both files.
    for (const QString& path : {t.a, t.d}) {
        const QByteArray tag = TagOf(path);
        QCOMPARE(YearOf(tag), yearOnDisk);
        if (marker == 0) {
            QCOMPARE(int(quint8(tag[125])), 0);
            QCOMPARE(int(quint8(tag[126])), trackOnDisk);
        } else {
            // A track is stored only when byte 125 is zero and byte 126 is not, so either half of
            // this condition proves that there is none.
            QVERIFY(quint8(tag[125]) != 0 || quint8(tag[126]) == 0);  // no track slot
        }
        QCOMPARE(TitleOf(tag), Field("One", 30));
    }
}

// No ends the save but not the batch: TagChanged and both checks stay, so the same save can be
// tried again.
void MainBatchTest::batchSaveAnsweredNoWritesNothing() {
    TBatch t;
    t.s->ToggleCheck("a.mp3");
    t.s->ToggleCheck("b.mp3");
    TStarted::Retype(t.w().Edit1, "Nope");
    t.s->dialogs.answers = {false};
    QTest::mouseClick(t.w().Button2, Qt::LeftButton);
    QCOMPARE(TagOf(t.a), Tag(kOne));
    QCOMPARE(TagOf(t.b), Tag(kTwo));
    QVERIFY(t.w().TagChanged);
    QCOMPARE(t.w().CheckedCount, 2);
}

void MainBatchTest::batchRemove_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void MainBatchTest::batchRemove() {
    QFETCH(bool, answer);
    TBatch t;
    for (const QString& name : QStringList{"b.mp3", "c.mp3", "d.mp3"}) {
        t.s->ToggleCheck(name);
    }
    t.s->dialogs.answers = {answer};
    QTest::mouseClick(t.w().Button3, Qt::LeftButton);
    QCOMPARE(t.s->dialogs.Shown("warn: Remove all ID3-Tags?").size(), 1);
    // Yes must leave no block and No must leave it, so emptiness equals the answer.
    QCOMPARE(TagOf(t.b).isEmpty(), answer);
    QCOMPARE(TagOf(t.d).isEmpty(), answer);
    // c never had a tag. Its 8 frames of 417 bytes, 3336 in all, must survive either answer;
    // cutting 128 bytes blindly would damage the audio.
    QCOMPARE(ReadBytes(t.c).size(), 8 * 417);
    QCOMPARE(TagOf(t.a), Tag(kOne));
    // Yes also clears the checks, while No keeps all three.
    QCOMPARE(t.w().CheckedCount, answer ? 0 : 3);
}

// The turning point is two checks, the same number that starts batch mode: with none or one the
// button checks everything, from two on it unchecks everything.
void MainBatchTest::selectChecksOrUnchecks_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("checkedBefore");
    QTest::addColumn<int>("checkedAfter");
    QTest::newRow("none checked checks all") << 3 << 0 << 3;
    QTest::newRow("one checked checks all") << 3 << 1 << 3;
    QTest::newRow("two checked unchecks all") << 3 << 2 << 0;
    QTest::newRow("single entry is checked") << 1 << 0 << 1;
    QTest::newRow("empty list") << 0 << 0 << 0;
}

void MainBatchTest::selectChecksOrUnchecks() {
    QFETCH(int, files);
    QFETCH(int, checkedBefore);
    QFETCH(int, checkedAfter);
    TSandbox sandbox;
    for (int i = 0; i < files; ++i) {
        sandbox.Mp3(QString("%1.mp3").arg(i), &kOne);
    }
    // With no files the window is started on a path in the sandbox that does not exist, and the
    // list has to stay empty.
    TStarted s(files > 0 ? std::vector<std::string>{Bytes(sandbox.File("0.mp3"))}
                         : std::vector<std::string>{Bytes(sandbox.File("none.mp3"))});
    for (int i = 0; i < checkedBefore; ++i) {
        s.ToggleCheck(QString("%1.mp3").arg(i));
    }
    QTest::mouseClick(s.w().Button8, Qt::LeftButton);
    QCOMPARE(s.w().CheckedCount, checkedAfter);
    // CheckedCount is a number the window keeps by itself, so the items are counted too: both must
    // agree.
    int checked = 0;
    for (int i = 0; i < s.w().CheckListBox1->count(); ++i) {
        checked += s.w().CheckListBox1->item(i)->checkState() == Qt::Checked ? 1 : 0;
    }
    QCOMPARE(checked, checkedAfter);
}

void MainBatchTest::selectWithChangedTemplateAsks() {
    TBatch t;
    t.s->ToggleCheck("a.mp3");
    t.s->ToggleCheck("b.mp3");
    TStarted::Retype(t.w().Edit3, "Shared");
    t.s->dialogs.answers = {true};
    // With two checks this button would normally uncheck all. Here the save comes first and clears
    // the checks, so the button then finds none and checks all four files.
    QTest::mouseClick(t.w().Button8, Qt::LeftButton);
    QCOMPARE(t.s->dialogs.Shown("confirm: Multiple files selected! Save ID3-Tag?").size(), 1);
    QCOMPARE(AlbumOf(TagOf(t.a)), Field("Shared", 30));
    QCOMPARE(AlbumOf(TagOf(t.b)), Field("Shared", 30));
    // Written, unchecked, then all checked again: batch mode with empty fields.
    QCOMPARE(t.w().CheckedCount, 4);
    QCOMPARE(t.w().Edit3->text(), QString());
}

// Files are written in list order and the first failure ends the batch. Nothing is rolled back: a,
// b and c keep the new comment, c2 fails and d is never reached.
void MainBatchTest::errorInTheMiddleStopsThere() {
    TBatch t;
    // "c2.mp3" sorts between c and d; writing to it fails: a link to a device is not a
    // regular file.
    QVERIFY(QFile::link("/dev/full", t.sandbox.File("c2.mp3")));
    t.s->dialogs.answers = {};
    // The link was made after the window had listed the folder, so the list must be read again
    // before c2 appears in it.
    QTest::mouseClick(t.w().Button4, Qt::LeftButton);  // refresh the list by leaving...
    t.w().ComboBox3->setFocus();
    QTest::keyClick(t.w().ComboBox3, Qt::Key_Down);  // ...and coming back
    QCOMPARE(t.w().CheckListBox1->count(), 5);
    QTest::mouseClick(t.w().Button8, Qt::LeftButton);  // check all
    QCOMPARE(t.w().CheckedCount, 5);
    TStarted::Retype(t.w().Edit5, "batch");
    t.s->dialogs.answers = {true};
    QTest::mouseClick(t.w().Button2, Qt::LeftButton);
    // One box only: the batch does not go on to fail or ask again.
    QCOMPARE(t.s->dialogs.Shown("error:").size(), 1);
    QVERIFY(t.s->dialogs.Shown("error:").first().contains("Not a regular file"));
    // The comment starts at byte 97 of the block, so these five bytes hold "batch" when the file
    // was written.
    QCOMPARE(TagOf(t.a).mid(97, 5), QByteArray("batch"));
    QCOMPARE(TagOf(t.b).mid(97, 5), QByteArray("batch"));
    QCOMPARE(TagOf(t.c).mid(97, 5), QByteArray("batch"));
    QCOMPARE(TagOf(t.d), Tag(kOne));  // after the failing file: untouched
    // Fields, checks and TagChanged stay as they were.
    QCOMPARE(t.w().CheckedCount, 5);
    QVERIFY(t.w().TagChanged);
    QCOMPARE(t.w().Edit5->text(), QString("batch"));
}

// The track text is the same for each file, so it already fails on a, before anything is written.
// One error box appears, not one per file.
void MainBatchTest::badTrackStopsAtTheFirstFile() {
    TBatch t;
    t.s->ToggleCheck("a.mp3");
    t.s->ToggleCheck("b.mp3");
    TStarted::Retype(t.w().ComboBox2, "zz");
    t.s->dialogs.answers = {true};
    QTest::mouseClick(t.w().Button2, Qt::LeftButton);
    QCOMPARE(t.s->dialogs.Shown("error:").size(), 1);
    QCOMPARE(TagOf(t.a), Tag(kOne));
    QCOMPARE(TagOf(t.b), Tag(kTwo));
    QCOMPARE(t.w().CheckedCount, 2);
    QVERIFY(t.w().TagChanged);
}

void MainBatchTest::cancelStopsAfterTheCurrentFile() {
    TBatch t;
    t.s->dialogs.progressDelay = 0;
    QTest::mouseClick(t.w().Button8, Qt::LeftButton);  // check all four
    TStarted::Retype(t.w().Edit1, "Cut");
    t.s->dialogs.answers = {true};
    // Press Cancel as soon as the progress dialog handles events, during the first file.
    QTimer::singleShot(0, &t.w(), [&] {
        // findChild gives null when the dialog does not exist at the time the timer fires. Then
        // nothing is cancelled, d gets written and the test fails below.
        if (auto* progress = t.w().findChild<QProgressDialog*>("BatchProgress")) {
            progress->cancel();
        }
    });
    QTest::mouseClick(t.w().Button2, Qt::LeftButton);
    QVERIFY(t.s->dialogs.Shown("error:").isEmpty());
    // The files before the cancel are written, in list order; the last one is not.
    const bool written[] = {TitleOf(TagOf(t.a)) == Field("Cut", 30),
                            TitleOf(TagOf(t.b)) == Field("Cut", 30),
                            TitleOf(TagOf(t.c)) == Field("Cut", 30),
                            TitleOf(TagOf(t.d)) == Field("Cut", 30)};
    // How many files are finished before the cancel takes effect is left open; only d must be
    // untouched.
    QVERIFY(!written[3]);
    for (int i = 1; i < 4; ++i) {
        // A file may be written only if the one before it was. Written, written, not, not passes;
        // written, not, written, not fails at i = 2.
        QVERIFY(written[i - 1] || !written[i]);
    }
    QCOMPARE(TagOf(t.d), Tag(kOne));
    // A cancel leaves all four checks and TagChanged as they were, even for the files already
    // written.
    QCOMPARE(t.w().CheckedCount, 4);
    QVERIFY(t.w().TagChanged);
}

void MainBatchTest::changingFolderKeepsBatchMode() {
    TBatch t;
    QDir().mkpath(t.sandbox.music + "/sub");
    WriteBytes(t.sandbox.music + "/sub/s.mp3", Frames(4) + Tag(kTwo));
    t.s->ToggleCheck("a.mp3");
    t.s->ToggleCheck("b.mp3");
    t.w().ComboBox3->setFocus();
    QTest::keyClick(t.w().ComboBox3, Qt::Key_A, Qt::ControlModifier);
    // The path arrives in one change. Typed key by key, the box would pass through partial paths
    // on the way.
    t.w().ComboBox3->lineEdit()->insert(t.sandbox.music + "/sub");  // a paste
    QCOMPARE(t.w().CurrentFolder, Bytes(t.sandbox.music + "/sub/"));
    QCOMPARE(t.w().StatusText(0), QString("1 File(s) in folder"));
    // The count is carried over from the old folder although nothing is checked in the new list.
    // That keeps batch mode on, and so the click below loads nothing.
    QCOMPARE(t.w().CheckedCount, 2);
    t.s->ClickEntry("s.mp3");
    QCOMPARE(t.w().Edit1->text(), QString());  // nothing loads
    TStarted::Retype(t.w().Edit1, "T");
    t.s->dialogs.answers = {true};
    QTest::mouseClick(t.w().Button2, Qt::LeftButton);  // nothing is checked: nothing written
    QCOMPARE(TagOf(t.sandbox.music + "/sub/s.mp3"), Tag(kTwo));
    // The save found no checked entry, wrote nothing and still ended batch mode by setting the
    // count back to 0.
    QCOMPARE(t.w().CheckedCount, 0);
}

void MainBatchTest::checkBoxOfAnotherEntrySelectsItFirst_data() {
    QTest::addColumn<QString>("track");   // typed into a's Track field before the click
    QTest::addColumn<bool>("answer");     // to "ID3-Tag changed! Save?"
    QTest::addColumn<bool>("moved");      // b is shown and checked
    // No question is asked without edits, so the answer in this row is never used.
    QTest::newRow("no edits") << "" << false << true;
    QTest::newRow("edits, Yes saves them") << "9" << true << true;
    QTest::newRow("edits, No drops them") << "9" << false << true;
    // The save fails: the click ends there, nothing is toggled and a stays shown.
    QTest::newRow("edits, the save fails") << "xy" << true << false;
}

// A click on the check box of an entry that is not current runs in steps: the selection moves, the
// changed file is saved or dropped, the clicked file is loaded, and only then is its box toggled.
// The recorded order shows that the check never comes before the selection.
void MainBatchTest::checkBoxOfAnotherEntrySelectsItFirst() {
    QFETCH(QString, track);
    QFETCH(bool, answer);
    QFETCH(bool, moved);
    TBatch t;
    if (!track.isEmpty()) {
        TStarted::Retype(t.w().ComboBox2, track);
    }
    // The model and the selection model show what changes on screen; the list's own signals
    // are quiet while the program selects or checks.
    QStringList order;
    connect(t.w().CheckListBox1->model(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& index, const QModelIndex&, const QList<int>& roles) {
                // An empty role list means that any role may have changed, so it has to count as a
                // possible check.
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole)) {
                    order << "check: " + index.data().toString();
                }
            });
    connect(t.w().CheckListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [&](const QModelIndex& index) { order << "select: " + index.data().toString(); });
    t.s->dialogs.answers = {answer};
    auto* list = t.w().CheckListBox1;
    const QPoint box = list->CheckBoxRect(t.s->Row("b.mp3")).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    QCOMPARE(t.s->dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), track.isEmpty() ? 0 : 1);
    QCOMPARE(list->currentRow(), t.s->Row("b.mp3"));  // the selection moves in any case
    const QByteArray a = TagOf(t.a);
    if (!moved) {
        // The failed save stops the click after its first step: the row is selected, but b is
        // neither loaded nor checked.
        QCOMPARE(order, QStringList({"select: b.mp3"}));
        QCOMPARE(t.s->dialogs.Shown("error:").size(), 1);
        QCOMPARE(t.w().StatusText(1), QString("a.mp3"));
        QCOMPARE(t.w().CheckedCount, 0);
        QCOMPARE(a, Tag(kOne));
        return;
    }
    QCOMPARE(order, QStringList({"select: b.mp3", "check: b.mp3"}));
    QCOMPARE(t.w().StatusText(1), QString("b.mp3"));
    QCOMPARE(t.w().Edit1->text(), QString("Two"));
    QCOMPARE(t.w().CheckedCount, 1);
    QCOMPARE(list->item(t.s->Row("b.mp3"))->checkState(), Qt::Checked);
    // Byte 126 is the track: 9 if Yes saved the edit, otherwise still the 1 of kOne, which also
    // holds for the row without edits.
    QCOMPARE(int(quint8(a[126])), answer ? 9 : 1);
    QCOMPARE(TagOf(t.b), Tag(kTwo));
}

MAIN_TEST_MAIN(MainBatchTest)
#include "main_batch_test.moc"
