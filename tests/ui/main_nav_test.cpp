// Folder navigation: "<", ">", the arrow keys, "up", the folder box, "..." and the sort order;
// file names that are not UTF-8 or hold control characters.
#include <QtTest>
#include <fstream>
#include <iterator>

#include "main_fixture.h"

using namespace MainTest;

namespace {
// Used where a test must tell a loaded tag from name-derived text: "Title" in Edit1 can come only
// from this tag, since none of the file names here would yield it.
const TagBytes kTagged{"Title", "Artist", "Album", "2001", "Comment", 5, 17};

// Collects the entries in row order, so comparing the result checks the sorting as well as the
// content. An empty list gives an empty QStringList.
QStringList Entries(QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        names << list->item(i)->text();
    }
    return names;
}
}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot it is named after. The tests build a TSandbox, put files into it and then
// construct TStarted, which opens the window. That order matters twice: the files must be there
// when the window lists them, and since locals are destroyed in reverse order, the window goes
// before its folder does. From there on the tests drive the real controls by mouse and key and
// compare the window's public state with the files on disk.
class MainNavTest : public QObject {
    Q_OBJECT
private slots:
    void listIsSortedIgnoringCase();
    void backAndNextStepThroughTheList();
    void arrowKeysLoadEachFileAndSettleEdits();
    void upGoesToTheParentFolder();
    void upIsDisabledOnTheRoot();
    void folderBoxChoosingASubfolderListsIt();
    void folderBoxTyping_data();
    void folderBoxTyping();
    void openDialogChoosesAFile_data();
    void openDialogChoosesAFile();
    void changingFolderKeepsTheShownFile();
    void emptyFolderAndOneFile();
    void unusualFileNamesShownAndSplit_data();
    void unusualFileNamesShownAndSplit();
};

void MainNavTest::listIsSortedIgnoringCase() {
    TSandbox sandbox;
    for (const QString& name : QStringList{"b.mp3", "A.mp3", "c.MP3", "a2.mp3"}) {
        sandbox.Mp3(name);
    }
    QDir().mkpath(sandbox.music + "/Zeta");
    QDir().mkpath(sandbox.music + "/alpha");
    QDir().mkpath(sandbox.music + "/.hidden");
    TStarted s({Bytes(sandbox.File("b.mp3"))});
    // "A.mp3" comes before "a2.mp3" because "." sorts below "2" once the first letters count as
    // equal. "c.MP3" being listed shows that the extension is matched in either case.
    QCOMPARE(Entries(s.w().CheckListBox1), QStringList({"A.mp3", "a2.mp3", "b.mp3", "c.MP3"}));
    // The three entries are the folder itself and its two visible subfolders; ".hidden" is left
    // out.
    QCOMPARE(s.w().ComboBox3->count(), 3);
    QCOMPARE(s.w().ComboBox3->itemText(0), sandbox.music + "/");
    // By byte value "Z" (0x5A) would precede "a" (0x61), so "alpha" before "Zeta" is what proves
    // that case is ignored among the folders.
    QCOMPARE(s.w().ComboBox3->itemText(1), sandbox.music + "/alpha");
    QCOMPARE(s.w().ComboBox3->itemText(2), sandbox.music + "/Zeta");
}

void MainNavTest::backAndNextStepThroughTheList() {
    TSandbox sandbox;
    for (const QString& name : QStringList{"1.mp3", "2.mp3", "3.mp3"}) {
        sandbox.Mp3(name, &kTagged);
    }
    // Starting on the middle file leaves one step in each direction, so both ends of the list can
    // be reached.
    TStarted s({Bytes(sandbox.File("2.mp3"))});
    QTest::mouseClick(s.w().Button6, Qt::LeftButton);
    QCOMPARE(s.w().StatusText(1), QString("3.mp3"));
    QVERIFY(!s.w().Button6->isEnabled());
    QTest::mouseClick(s.w().Button6, Qt::LeftButton);  // disabled: nothing happens
    QCOMPARE(s.w().StatusText(1), QString("3.mp3"));
    // Two steps back lead from 3.mp3 over 2.mp3 to 1.mp3, where "<" must go disabled and ">" must
    // be usable again.
    QTest::mouseClick(s.w().Button5, Qt::LeftButton);
    QTest::mouseClick(s.w().Button5, Qt::LeftButton);
    QCOMPARE(s.w().StatusText(1), QString("1.mp3"));
    QVERIFY(!s.w().Button5->isEnabled());
    QVERIFY(s.w().Button6->isEnabled());
    QCOMPARE(s.w().CurrentFile, Bytes(sandbox.File("1.mp3")));
}

void MainNavTest::arrowKeysLoadEachFileAndSettleEdits() {
    TSandbox sandbox;
    const QString one = sandbox.Mp3("1.mp3", &kTagged);
    sandbox.Mp3("2.mp3", &kTagged);
    sandbox.Mp3("3.mp3", &kTagged);
    TStarted s({Bytes(one)});
    // Leaves an unsaved edit in 1.mp3, so that moving off the file has something to settle.
    TStarted::Retype(s.w().Edit1, "Changed");
    // Scripts one Yes for the question about the changed tag. It must be set before the key press,
    // because the question comes up while that key is being handled.
    s.dialogs.answers = {true};
    s.w().CheckListBox1->setFocus();
    QTest::keyClick(s.w().CheckListBox1, Qt::Key_Down);
    QCOMPARE(s.w().StatusText(1), QString("2.mp3"));
    // Reads the title back from the file on disk and compares the whole 30-byte field, so the
    // padding after "Changed" is checked too.
    QCOMPARE(TitleOf(TagOf(one)), Field("Changed", 30));
    QTest::keyClick(s.w().CheckListBox1, Qt::Key_Down);
    QCOMPARE(s.w().StatusText(1), QString("3.mp3"));
    // Two moves have been made but just one question was asked: the second Down left 2.mp3, which
    // had no edits.
    QCOMPARE(s.dialogs.Shown("confirm: ID3").size(), 1);
    QTest::keyClick(s.w().CheckListBox1, Qt::Key_Up);
    QCOMPARE(s.w().StatusText(1), QString("2.mp3"));
}

void MainNavTest::upGoesToTheParentFolder() {
    TSandbox sandbox;
    QDir().mkpath(sandbox.music + "/rock");
    const QString deep = sandbox.music + "/rock/x.mp3";
    // The file sits in a subfolder and the music folder gets no MP3 file of its own, so going up
    // ends in an empty list.
    WriteBytes(deep, Frames(4) + Tag(kTagged));
    TStarted s({Bytes(deep)});
    QTest::mouseClick(s.w().Button4, Qt::LeftButton);
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.music + "/"));
    QCOMPARE(s.w().ComboBox3->currentText(), sandbox.music + "/");
    // With no entries in the new list there is nowhere to step, although a file is still shown.
    QVERIFY(!s.w().Button5->isEnabled());
    QVERIFY(!s.w().Button6->isEnabled());
    // The shown file stays.
    QCOMPARE(s.w().StatusText(1), QString("x.mp3"));
    // CurrentFolder and CurrentFile are separate state: the folder has moved up while the file
    // keeps its full old path.
    QCOMPARE(s.w().CurrentFile, Bytes(deep));
}

void MainNavTest::upIsDisabledOnTheRoot() {
    TSandbox sandbox;
    TStarted s;
    // Each click climbs one level, and the loop ends only when the button goes disabled. If that
    // state were not updated on reaching "/", the test would hang here until Qt Test's time limit.
    while (s.w().Button4->isEnabled()) {
        QTest::mouseClick(s.w().Button4, Qt::LeftButton);
    }
    QCOMPARE(s.w().CurrentFolder, std::string("/"));
    QCOMPARE(s.w().ComboBox3->currentText(), QString("/"));
}

void MainNavTest::folderBoxChoosingASubfolderListsIt() {
    TSandbox sandbox;
    QDir().mkpath(sandbox.music + "/jazz/old");
    WriteBytes(sandbox.music + "/jazz/j.mp3", Frames(4));
    TStarted s;
    // Choosing an entry refills the box with the new folder as entry 0 and its subfolders after
    // it. Pressing Down therefore selects entry 1 each time: from home/ that is the music folder,
    // and from music/ it is jazz.
    QComboBox* box = s.w().ComboBox3;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);  // entry 1: the music folder
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.music + "/"));
    QTest::keyClick(box, Qt::Key_Down);  // entry 1 of the music folder: jazz
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.music + "/jazz/"));
    // The current folder is written with a final "/", its subfolders without one.
    QCOMPARE(box->itemText(0), sandbox.music + "/jazz/");
    QCOMPARE(box->itemText(1), sandbox.music + "/jazz/old");
    QCOMPARE(box->currentText(), sandbox.music + "/jazz/");
    QCOMPARE(Entries(s.w().CheckListBox1), QStringList({"j.mp3"}));
    QCOMPARE(s.w().StatusText(0), QString("1 File(s) in folder"));
}

void MainNavTest::folderBoxTyping_data() {
    QTest::addColumn<QString>("typed");  // relative to the sandbox's folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("boxText");
    // The rows use placeholders because the sandbox's paths are not known until the test itself
    // has built one.
    QTest::newRow("paste of a valid path") << "@music" << "@music/" << "@music/";
    // "/" is an existing folder, yet the listing stays at home and the box keeps what was typed.
    // Otherwise anyone typing an absolute path would be taken to the root by its first character.
    QTest::newRow("one character does nothing") << "/" << "@home/" << "/";
    // A path that does not exist leaves the listing alone and puts the current folder's text back
    // into the box.
    QTest::newRow("no such folder") << "@nothere" << "@home/" << "@home/";
}

void MainNavTest::folderBoxTyping() {
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QString, boxText);
    TSandbox sandbox;
    sandbox.Mp3("m.mp3");
    // Takes its argument by value since replace() changes the string in place. "@music/" becomes
    // the music folder's path plus "/", while a plain "/" passes through unchanged.
    auto expand = [&](QString t) {
        return t.replace("@home", sandbox.home).replace("@music", sandbox.music).replace("@nothere", sandbox.home + "/nothere");
    };
    TStarted s;
    QComboBox* box = s.w().ComboBox3;
    box->setFocus();
    // Selects the whole text, so that the paste or the typed character replaces the old path and
    // is not added to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // The "@" rows must arrive as one change. Typed key by key, a path would pass through many
    // shorter texts, and each of them would be a change of its own.
    if (typed.startsWith('@')) {
        box->lineEdit()->insert(expand(typed));  // a paste: one change
    } else {
        QTest::keyClicks(box, typed);
    }
    QCOMPARE(s.w().CurrentFolder, Bytes(expand(folder)));
    QCOMPARE(box->currentText(), expand(boxText));
}

void MainNavTest::openDialogChoosesAFile_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("missing");
    // In the cancelled row the "missing" flag has no effect, because the test returns before it
    // looks at the outcome for a file.
    QTest::newRow("chosen") << false << false;
    QTest::newRow("cancelled") << true << false;
    QTest::newRow("typed name of a missing file") << false << true;
}

void MainNavTest::openDialogChoosesAFile() {
    QFETCH(bool, cancel);
    QFETCH(bool, missing);
    TSandbox sandbox;
    QDir().mkpath(sandbox.music + "/other");
    WriteBytes(sandbox.music + "/other/a.mp3", Frames(4) + Tag(kTagged));
    WriteBytes(sandbox.music + "/other/b.mp3", Frames(4) + Tag(kTagged));
    TStarted s;
    const QString chosen = sandbox.music + (missing ? "/other/gone.mp3" : "/other/b.mp3");
    // The scripted result of the open dialog: an empty optional stands for Cancel, a value for the
    // path that was picked.
    s.dialogs.files = {cancel ? std::optional<QString>() : std::optional<QString>(chosen)};
    QTest::mouseClick(s.w().SpeedButton1, Qt::LeftButton);
    if (cancel) {
        // Cancelling must leave both the file and the folder as they were at the start.
        QVERIFY(s.w().CurrentFile.empty());
        QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.home + "/"));
        return;
    }
    // This holds for the missing file as well: the typed name becomes the current file and its
    // folder is listed, even though there is nothing to read.
    QCOMPARE(s.w().CurrentFile, Bytes(chosen));
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.music + "/other/"));
    QCOMPARE(s.w().OpenDialogFolder(), Bytes(sandbox.music + "/other/"));
    QCOMPARE(s.w().CheckListBox1->count(), 2);
    if (missing) {
        // No entry matches gone.mp3, so no row is selected, saving is off, and the title field is
        // filled from the name without its extension.
        QCOMPARE(s.w().CheckListBox1->currentRow(), -1);
        QVERIFY(!s.w().Button2->isEnabled());
        QCOMPARE(s.w().Edit1->text(), QString("gone"));
        return;
    }
    // b.mp3 is the second of two entries, row 1, so there is a way back but none forward.
    QCOMPARE(s.w().CheckListBox1->currentRow(), 1);
    QVERIFY(s.w().Button5->isEnabled());
    QVERIFY(!s.w().Button6->isEnabled());
    QCOMPARE(s.w().Edit1->text(), QString("Title"));
}

void MainNavTest::changingFolderKeepsTheShownFile() {
    TSandbox sandbox;
    QDir().mkpath(sandbox.music + "/copy");
    const QString a = sandbox.Mp3("same.mp3", &kTagged);
    WriteBytes(sandbox.music + "/copy/same.mp3", Frames(4));
    // The two names differ only in case, so this needs a case-sensitive file system; elsewhere the
    // second write would hit the first file.
    WriteBytes(sandbox.music + "/copy/SAME.mp3", Frames(4));
    TStarted s({Bytes(a)});
    s.w().ComboBox3->setFocus();
    QTest::keyClick(s.w().ComboBox3, Qt::Key_Down);  // "copy"
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.music + "/copy/"));
    QCOMPARE(s.w().CurrentFile, Bytes(a));
    // The files in "copy" carry no tag, so "Title" shows that the fields still belong to the
    // original and that the selected entry was not loaded.
    QCOMPARE(s.w().Edit1->text(), QString("Title"));
    // The entry of the very same name is shown selected; the one differing in case is not.
    QCOMPARE(s.w().CheckListBox1->currentItem()->text(), QString("same.mp3"));
}

void MainNavTest::emptyFolderAndOneFile() {
    TSandbox sandbox;
    QDir().mkpath(sandbox.music + "/empty");
    const QString one = sandbox.Mp3("one.mp3", &kTagged);
    TStarted s({Bytes(one)});
    QCOMPARE(s.w().StatusText(0), QString("1 File(s) in folder"));
    // A single entry is first and last at once, so both step buttons are off.
    QVERIFY(!s.w().Button5->isEnabled());
    QVERIFY(!s.w().Button6->isEnabled());
    s.w().ComboBox3->setFocus();
    QTest::keyClick(s.w().ComboBox3, Qt::Key_Down);
    QCOMPARE(s.w().StatusText(0), QString("No MP3-Files in folder"));
    QCOMPARE(s.w().CheckListBox1->count(), 0);
}

void MainNavTest::unusualFileNamesShownAndSplit_data() {
    QTest::addColumn<QByteArray>("name");   // the file name's bytes, without ".mp3"
    QTest::addColumn<QString>("shown");     // the list entry and status panel 1
    QTest::addColumn<QByteArray>("title");  // the tag's title bytes after a save
    QTest::addColumn<QByteArray>("artist");
    // U+FFFD stands in the shown text for a control character; the bytes on disk and in the tag
    // keep the original character.
    const QString mark = QString(QChar::ReplacementCharacter);
    // The name is split at " - " into title and artist. Each "é" takes two bytes in the name (C3
    // A9) but one in the tag (E9), so the five bytes of "été" are saved as three. In these
    // literals a hex escape runs on as long as hex digits follow, so a letter from a to f straight
    // after one needs a split string.
    QTest::newRow("UTF-8") << QByteArray("\xc3\xa9t\xc3\xa9 - Ann") << QString::fromUtf8("\xc3\xa9t\xc3\xa9 - Ann.mp3")
                           << QByteArray("\xe9t\xe9") << QByteArray("Ann");
    // E9 followed by a space is not valid UTF-8, so the name is read as ISO-8859-1 and its bytes
    // reach the tag unchanged.
    QTest::newRow("ISO-8859-1") << QByteArray("caf\xe9 - \xc6on") << QString::fromUtf8("caf\xc3\xa9 - \xc3\x86on.mp3")
                                << QByteArray("caf\xe9") << QByteArray("\xc6on");
    QTest::newRow("newline") << QByteArray("two\nlines - x") << "two" + mark + "lines - x.mp3"
                             << QByteArray("two\nlines") << QByteArray("x");
    // Without " - " in the name the whole of it becomes the title and the artist stays empty.
    QTest::newRow("tab and ISO-8859-1") << QByteArray("a\tb\xff") << "a" + mark + QString::fromUtf8("b\xc3\xbf.mp3")
                                        << QByteArray("a\tb\xff") << QByteArray();
    // An overlong "/" (C0 AF) is no UTF-8: the name reads as ISO-8859-1, as tagvane-cli's JSON has it.
    QTest::newRow("overlong slash") << QByteArray("over\xc0\xaflong") << QString::fromUtf8("over\xc3\x80\xc2\xaflong.mp3")
                                    << QByteArray("over\xc0\xaflong") << QByteArray();
}

void MainNavTest::unusualFileNamesShownAndSplit() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, artist);
    TSandbox sandbox;
    sandbox.Mp3("other.mp3");
    // Put together from raw bytes and not through QString, because converting a name that is not
    // UTF-8 could change it.
    const std::string path = Bytes(sandbox.music) + "/" + name.toStdString() + ".mp3";
    const QByteArray frames = Frames(4);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the window opens it.
    std::ofstream(path, std::ios::binary).write(frames.data(), frames.size());
    TStarted s({path});
    QCOMPARE(s.w().StatusText(1), shown);
    QCOMPARE(s.w().CheckListBox1->currentItem()->text(), shown);
    QCOMPARE(s.w().Edit1->text(), QString::fromLatin1(title));
    // Saves without any typing, so the tag receives exactly what was derived from the name.
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    std::ifstream file(path, std::ios::binary);
    const QByteArray data = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(file), {}));
    const QByteArray tag = data.right(128);
    // The file had no tag, so the save must add exactly one block of 128 bytes behind the
    // untouched frames.
    QCOMPARE(data.size(), frames.size() + 128);
    QCOMPARE(TitleOf(tag), Field(title, 30));
    QCOMPARE(ArtistOf(tag), Field(artist, 30));
    // Leaving and coming back through the list opens the file by its own bytes.
    s.ClickEntry("other.mp3");
    s.ClickEntry(shown);
    // The shown text cannot be turned back into the path once a mark has replaced a character, so
    // the entry must have kept the real bytes.
    QCOMPARE(s.w().CurrentFile, path);
    QCOMPARE(s.w().Edit1->text(), QString::fromLatin1(title));
    QVERIFY(!s.w().TagChanged);
}

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp, so its
// meta-object code has to be compiled along with it.
MAIN_TEST_MAIN(MainNavTest)
#include "main_nav_test.moc"
