// The main window at start: its controls, the start folder, a file named on the command
// line, the info panel, keyboard behaviour and an I/O error while loading.
#include <QGroupBox>
#include <QStatusBar>
#include <QtTest>
#include <sys/resource.h>

#include "main_fixture.h"

using namespace MainTest;

// The tests fall into groups: the form's layout, what a start with or without a file shows, the
// keyboard, and saving to awkward files. Each builds its sandbox first and then starts the window
// on it, because the list is filled and a named file is loaded during the start. Controls are
// looked up by object name where a data row names them, and through the window's members
// elsewhere, so both the names and the members have to stay stable.
class MainStartTest : public QObject {
    Q_OBJECT
private slots:
    void controlsHaveNamesPositionsAndCaptions_data();
    void controlsHaveNamesPositionsAndCaptions();
    void windowIsFixedCentredAndTitled();
    void tabOrderFollowsTheForm();
    void choiceListsAreFilled();
    void startWithoutArgumentListsHome_data();
    void startWithoutArgumentListsHome();
    void startWithTaggedFileShowsItsTag_data();
    void startWithTaggedFileShowsItsTag();
    void viewingAReadOnlyFileKeepsItsMode_data();
    void viewingAReadOnlyFileKeepsItsMode();
    void startWithMissingFileShowsNameFields();
    void infoPanelShowsStreamFacts();
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void accessKeysMoveTheFocus_data();
    void accessKeysMoveTheFocus();
    void ioErrorWhileSavingIsShownAndSurvived_data();
    void ioErrorWhileSavingIsShownAndSurvived();
};

void MainStartTest::controlsHaveNamesPositionsAndCaptions_data() {
    QTest::addColumn<QString>("name");
    // The position is relative to the parent widget, so a control inside a group box is given in
    // that box's coordinates and not the window's.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("folder box") << "ComboBox3" << QRect(8, 8, 361, 21) << "" << true;
    // The false here does not reach the check: the test replaces it with true, because the window
    // opens on the home folder.
    QTest::newRow("up") << "Button4" << QRect(384, 8, 44, 21) << "up" << false;
    QTest::newRow("...") << "SpeedButton1" << QRect(432, 8, 25, 21) << "..." << true;
    QTest::newRow("tag group") << "GroupBox2" << QRect(8, 40, 241, 199) << " MP3-Tag " << true;
    QTest::newRow("song") << "Edit1" << QRect(64, 24, 161, 21) << "" << true;
    QTest::newRow("artist") << "Edit2" << QRect(64, 46, 136, 21) << "" << true;
    QTest::newRow("flip") << "Button10" << QRect(200, 46, 25, 21) << "Flip" << true;
    QTest::newRow("album") << "Edit3" << QRect(64, 68, 161, 21) << "" << true;
    QTest::newRow("year") << "MaskEdit1" << QRect(64, 90, 30, 21) << "" << true;
    QTest::newRow("track") << "ComboBox2" << QRect(184, 90, 41, 21) << "" << true;
    QTest::newRow("comment") << "Edit5" << QRect(64, 112, 161, 21) << "" << true;
    QTest::newRow("genre") << "ComboBox1" << QRect(64, 134, 161, 21) << "" << true;
    // Removing and saving are off because the window is started without a file; so are "<" and
    // ">", as the home folder holds no MP3 files.
    QTest::newRow("remove") << "Button3" << QRect(8, 163, 106, 25) << "&Remove Tag" << false;
    QTest::newRow("save") << "Button2" << QRect(120, 163, 106, 25) << "Save &Tag" << false;
    QTest::newRow("info group") << "GroupBox1" << QRect(256, 40, 201, 199) << " MPEG Info " << true;
    QTest::newRow("list") << "CheckListBox1" << QRect(8, 250, 350, 170) << "" << true;
    QTest::newRow("play") << "Button7" << QRect(367, 251, 90, 25) << "&Play File" << true;
    QTest::newRow("select") << "Button8" << QRect(367, 280, 90, 25) << "&Select" << true;
    QTest::newRow("<") << "Button5" << QRect(367, 309, 45, 20) << "<" << false;
    QTest::newRow(">") << "Button6" << QRect(412, 309, 45, 20) << ">" << false;
    QTest::newRow("info") << "Button1" << QRect(367, 337, 90, 25) << "&Info" << true;
    QTest::newRow("options") << "Button11" << QRect(367, 366, 90, 25) << "&Options" << true;
    QTest::newRow("exit") << "Button9" << QRect(367, 395, 90, 25) << "&Exit" << true;
    // Its lower edge, 428 + 19 = 447, and its width of 464 match the fixed window size.
    QTest::newRow("status bar") << "StatusBar1" << QRect(0, 428, 464, 19) << "" << true;
}

void MainStartTest::controlsHaveNamesPositionsAndCaptions() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    TSandbox sandbox;
    TStarted s;
    auto* widget = s.w().findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
    // The caption is compared just for push buttons and group boxes. For the other controls the
    // empty string in the row is filler and is not looked at.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), caption);
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QCOMPARE(group->title(), caption);
    }
    // "up" is disabled only on the root; the home folder is no root.
    if (name == "Button4") {
        enabled = true;
    }
    QCOMPARE(widget->isEnabled(), enabled);
}

void MainStartTest::windowIsFixedCentredAndTitled() {
    TSandbox sandbox;
    TStarted s;
    QCOMPARE(s.w().windowTitle(), QString("Tagvane"));
    QCOMPARE(s.w().size(), QSize(464, 447));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(s.w().minimumSize(), s.w().maximumSize());
    QVERIFY(!(s.w().windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(s.w().windowFlags() & Qt::WindowMinimizeButtonHint);
    const QRect desktop = s.w().screen()->availableGeometry();
    const QPoint offset = s.w().frameGeometry().center() - desktop.center();
    // Allows for rounding when the window is centred: the horizontal and vertical distances are
    // added, so an offset of 1,2 passes and 2,2 does not.
    QVERIFY2(offset.manhattanLength() <= 3, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
    // Typing stops at 30 characters in the four text fields.
    for (QLineEdit* edit : {s.w().Edit1, s.w().Edit2, s.w().Edit3, s.w().Edit5}) {
        edit->setFocus();
        // Types 35 characters to run past the limit; the last five must be dropped, which leaves
        // 30.
        QTest::keyClicks(edit, QString(35, QLatin1Char('x')));
        QCOMPARE(edit->text().size(), 30);
    }
    // With no file loaded, the info labels hold a dash and not an empty text.
    for (const char* label : {"Label18", "Label19", "Label20", "Label21", "Label22", "Label23",
                              "Label24", "Label25", "Label26", "Label27", "Label28"}) {
        QCOMPARE(s.w().findChild<QLabel*>(label)->text(), QString("-"));
    }
    // The width is checked here and again with a file loaded, so the label must not resize itself
    // to its text.
    QCOMPARE(s.w().Label27->width(), 115);
}

void MainStartTest::tabOrderFollowsTheForm() {
    TSandbox sandbox;
    TStarted s;
    // The order in which Tab must visit the controls. A new control that takes the focus has to be
    // added here at its place, or the walk below no longer matches.
    const QStringList expected = {"ComboBox3", "Button4",  "SpeedButton1", "Edit1",   "Edit2",
                                  "Button10",  "Edit3",    "MaskEdit1",    "ComboBox2", "Edit5",
                                  "ComboBox1", "Button3",  "Button2",      "Button7", "Button8",
                                  "Button5",   "Button6",  "Button1",      "Button11", "Button9",
                                  "CheckListBox1"};
    // Enable everything so that Tab visits every control.
    for (const QString& name : expected) {
        s.w().findChild<QWidget*>(name)->setEnabled(true);
    }
    s.w().ComboBox3->setFocus();
    QStringList visited;
    // Records the focus first and presses Tab afterwards, so the starting control is included and
    // the place reached by the last Tab is not.
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        while (focus != nullptr && focus->objectName().isEmpty()) {
            focus = focus->parentWidget();  // the line edit inside a combo box
        }
        // Without a focus widget an empty name is recorded, which then shows up as a difference in
        // the list.
        visited << (focus != nullptr ? focus->objectName() : QString());
        // Tab goes to the widget that really holds the focus, which inside a combo box can be the
        // nameless line edit and not the box found above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, expected);
}

void MainStartTest::choiceListsAreFilled() {
    TSandbox sandbox;
    TStarted s;
    QComboBox* genre = s.w().ComboBox1;
    QCOMPARE(genre->count(), 149);
    // Compares each genre with the one before it, ignoring case. Equal neighbours are accepted, so
    // this checks the order and not that the names are unique.
    for (int i = 1; i < genre->count(); ++i) {
        QVERIFY2(QString::compare(genre->itemText(i - 1), genre->itemText(i), Qt::CaseInsensitive) <= 0,
                 qPrintable(genre->itemText(i)));
    }
    QComboBox* track = s.w().ComboBox2;
    // "-" at index 0 plus the numbers 1 to 30 make 31 entries, so a track's index equals its
    // number.
    QCOMPARE(track->count(), 31);
    QCOMPARE(track->itemText(0), QString("-"));
    QCOMPARE(track->itemText(1), QString("1"));
    QCOMPARE(track->itemText(30), QString("30"));
    // Although the lists are filled, neither box may show a value before a file is loaded.
    QCOMPARE(genre->currentText(), QString());
    QCOMPARE(track->currentText(), QString());
}

void MainStartTest::startWithoutArgumentListsHome_data() {
    QTest::addColumn<int>("argumentCount");
    QTest::newRow("no argument") << 0;
    // Exactly one argument names a file to open. Two are treated like none, even if both name an
    // existing file.
    QTest::newRow("two arguments") << 2;
}

void MainStartTest::startWithoutArgumentListsHome() {
    QFETCH(int, argumentCount);
    TSandbox sandbox;
    // The file lies in the music folder and not in home, so following either argument would change
    // the folder and the count checked below.
    const QString a = sandbox.Mp3("a.mp3");
    std::vector<std::string> args;
    for (int i = 0; i < argumentCount; ++i) {
        args.push_back(Bytes(a));
    }
    TStarted s(args);
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.home + "/"));
    QCOMPARE(s.w().ComboBox3->currentText(), sandbox.home + "/");
    QCOMPARE(s.w().ComboBox3->itemText(1), sandbox.music);
    QCOMPARE(s.w().CheckListBox1->count(), 0);
    QCOMPARE(s.w().StatusText(0), QString("No MP3-Files in folder"));
    QVERIFY(s.w().Button4->isEnabled());
    QVERIFY(!s.w().Button5->isEnabled());
    QVERIFY(!s.w().Button6->isEnabled());
    QVERIFY(!s.w().Button2->isEnabled());
    QVERIFY(s.w().CurrentFile.empty());
    QCOMPARE(s.w().Edit1->text(), QString());
    QVERIFY(QApplication::focusWidget() == s.w().SpeedButton1);
}

void MainStartTest::startWithTaggedFileShowsItsTag_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("backEnabled");
    QTest::addColumn<bool>("nextEnabled");
    QTest::newRow("first") << "a.mp3" << false << true;
    // The capital "B" tests the order too: by byte value B.mp3 would come first and "<" would be
    // off, but with case ignored it sits between a.mp3 and c.mp3.
    QTest::newRow("middle") << "B.mp3" << true << true;
    QTest::newRow("last") << "c.mp3" << true << false;
}

void MainStartTest::startWithTaggedFileShowsItsTag() {
    QFETCH(QString, name);
    QFETCH(bool, backEnabled);
    QFETCH(bool, nextEnabled);
    TSandbox sandbox;
    // Bytes above 127 are ISO-8859-1 letters: "Caf\xe9" is "Café".
    const TagBytes tag{"Caf\xe9", "Blue Lake", "Album", "1999", "note", 12, 17};
    for (const QString& file : QStringList{"a.mp3", "B.mp3", "c.mp3"}) {
        sandbox.Mp3(file, &tag);
    }
    TStarted s({Bytes(sandbox.File(name))});
    QCOMPARE(s.w().Edit1->text(), QString::fromUtf8("Café"));
    QCOMPARE(s.w().Edit2->text(), QString("Blue Lake"));
    QCOMPARE(s.w().Edit3->text(), QString("Album"));
    QCOMPARE(s.w().MaskEdit1->YearText(), QString("1999"));
    QCOMPARE(s.w().Edit5->text(), QString("note"));
    QCOMPARE(s.w().ComboBox2->currentText(), QString("12"));
    QCOMPARE(s.w().ComboBox1->currentText(), QString("Rock"));
    // Filling the fields from the tag must not count as an edit, or merely leaving the file would
    // raise the question about saving.
    QVERIFY(!s.w().TagChanged);
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.music + "/"));
    QCOMPARE(s.w().CheckListBox1->count(), 3);
    QCOMPARE(s.w().CheckListBox1->currentItem()->text(), name);
    QCOMPARE(s.w().Button5->isEnabled(), backEnabled);
    QCOMPARE(s.w().Button6->isEnabled(), nextEnabled);
    QVERIFY(s.w().Button2->isEnabled());
    QVERIFY(s.w().Button3->isEnabled());
    QCOMPARE(s.w().StatusText(0), QString("3 File(s) in folder"));
    QCOMPARE(s.w().StatusText(1), name);
    QVERIFY(s.dialogs.Shown("error").isEmpty());
}

void MainStartTest::viewingAReadOnlyFileKeepsItsMode_data() {
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("fromCommandLine");
    QTest::newRow("named on the command line") << false << true;
    // In this row other.mp3 is opened at the start and song.mp3 is reached by a click, so loading
    // through the list is covered as well.
    QTest::newRow("chosen in the list") << false << false;
    QTest::newRow("a link in the folder to a file elsewhere") << true << false;
}

// Showing a file changes nothing in it: Save and Remove are offered (its owner may clear the
// attribute), and only the save clears it.
void MainStartTest::viewingAReadOnlyFileKeepsItsMode() {
    QFETCH(bool, throughLink);
    QFETCH(bool, fromCommandLine);
    TSandbox sandbox;
    const QString other = sandbox.Mp3("other.mp3");
    QString target = sandbox.File("song.mp3");
    if (throughLink) {
        QDir().mkpath(sandbox.dir.path() + "/outside");
        // The target lies outside the listed folder and has no .mp3 ending; it is the link's name
        // that puts it in the list.
        target = sandbox.dir.path() + "/outside/ro-target";
        WriteBytes(target, Frames(8));
        // A relative link is resolved from the folder the link lies in. Two levels up from the
        // music folder is the sandbox's root, where "outside" was made.
        QVERIFY(QFile::link("../../outside/ro-target", sandbox.File("song.mp3")));
    } else {
        sandbox.Mp3("song.mp3");
    }
    const QFile::Permissions mode = QFile::ReadOwner | QFile::ReadGroup;
    // Set on the target and not through the link, and before the start, so that loading already
    // meets a read-only file.
    QFile::setPermissions(target, mode);
    TStarted s({Bytes(fromCommandLine ? sandbox.File("song.mp3") : other)});
    if (!fromCommandLine) {
        s.ClickEntry("song.mp3");
    }
    QCOMPARE(s.w().StatusText(1), QString("song.mp3"));
    // Checked after the file has been shown and before anything is saved, which pins down that
    // loading leaves the mode alone.
    QCOMPARE(Mode(target), mode);
    QVERIFY(s.w().Button2->isEnabled());
    QVERIFY(s.w().Button3->isEnabled());

    TStarted::Retype(s.w().Edit1, "New");
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    QVERIFY(s.dialogs.Shown("error").isEmpty());
    // Reads the target by its own path, so with a link this proves that the save went to the file
    // it points to.
    QCOMPARE(TitleOf(TagOf(target)), Field("New", 30));
    QVERIFY(QFile::permissions(target) & QFile::WriteOwner);
    // The link must survive the save. Writing a new file and renaming it over song.mp3 would leave
    // a plain file here and the target without its tag.
    QCOMPARE(QFileInfo(sandbox.File("song.mp3")).isSymLink(), throughLink);
}

void MainStartTest::startWithMissingFileShowsNameFields() {
    TSandbox sandbox;
    sandbox.Mp3("other.mp3");
    TStarted s({Bytes(sandbox.File("Morning - Blue Lake.mp3"))});
    // With no file to read, the name alone fills the fields: the part before " - " is the title,
    // the part after it the artist.
    QCOMPARE(s.w().Edit1->text(), QString("Morning"));
    QCOMPARE(s.w().Edit2->text(), QString("Blue Lake"));
    QVERIFY(!s.w().Button2->isEnabled());
    QVERIFY(!s.w().Button3->isEnabled());
    // The units appear without their numbers. This differs from the dashes of a start with no file
    // at all, so the two states must not be merged.
    QCOMPARE(s.w().Label18->text(), QString(" Bytes"));
    QCOMPARE(s.w().Label21->text(), QString(" "));
    QCOMPARE(s.w().Label22->text(), QString(" kbit"));
    QCOMPARE(s.w().Label27->text(), QString("-"));
    QCOMPARE(s.w().Label28->text(), QString("-"));
    QCOMPARE(s.w().CheckListBox1->count(), 1);
    QCOMPARE(s.w().CheckListBox1->currentRow(), -1);
}

void MainStartTest::infoPanelShowsStreamFacts() {
    TSandbox sandbox;
    // A null tag and a frame count of 40 give a file of bare MPEG frames.
    const QString path = sandbox.Mp3("s.mp3", nullptr, 40);
    TStarted s({Bytes(path)});
    // A frame is 417 bytes long, so 40 of them come to 16680, and the label must show the exact
    // file size.
    QCOMPARE(s.w().Label18->text(), QString::number(40 * 417) + " Bytes");
    QCOMPARE(s.w().Label21->text(), QString("MPEG-1 Layer-III"));
    QCOMPARE(s.w().Label22->text(), QString("128 kbit"));
    // Just the unit is compared, which leaves the way the number is written open.
    QVERIFY(s.w().Label23->text().endsWith(" kHz"));
    QCOMPARE(s.w().Label24->text(), QString("stereo"));
    QCOMPARE(s.w().Label28->text(), QString("-"));
    QCOMPARE(s.w().Label27->width(), 115);
}

void MainStartTest::enterPressesTheDefaultButton_data() {
    // The controls cover line edits, combo boxes and the list, because each kind may handle Return
    // itself before the window's default button gets it.
    QTest::addColumn<QString>("control");
    QTest::newRow("song") << "Edit1";
    QTest::newRow("year") << "MaskEdit1";
    QTest::newRow("genre box") << "ComboBox1";
    QTest::newRow("folder box") << "ComboBox3";
    QTest::newRow("file list") << "CheckListBox1";
}

void MainStartTest::enterPressesTheDefaultButton() {
    QFETCH(QString, control);
    TSandbox sandbox;
    TStarted s;
    auto* widget = s.w().findChild<QWidget*>(control);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Return);
    // Polls until the dialog is logged, so the test also passes when the button press is carried
    // out a little after the key event. Exactly one dialog is allowed, so Return must not act
    // twice.
    QTRY_COMPARE(s.dialogs.Shown("open:").size(), 1);
    QCOMPARE(s.dialogs.Shown("open:").first(), "open: " + sandbox.home + "/|MP3-Files|*.mp3");
}

void MainStartTest::accessKeysMoveTheFocus_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("target");
    // "S" and "T" are also marked in the captions "&Select" and "Save &Tag", so these two rows
    // check which control wins the shared letter.
    QTest::newRow("Alt+S song, not Select") << int(Qt::Key_S) << "Edit1";
    QTest::newRow("Alt+T track, not Save Tag") << int(Qt::Key_T) << "ComboBox2";
    QTest::newRow("Alt+Y year") << int(Qt::Key_Y) << "MaskEdit1";
    QTest::newRow("Alt+B album") << int(Qt::Key_B) << "Edit3";
    QTest::newRow("Alt+G genre") << int(Qt::Key_G) << "ComboBox1";
}

void MainStartTest::accessKeysMoveTheFocus() {
    QFETCH(int, key);
    QFETCH(QString, target);
    TSandbox sandbox;
    sandbox.Mp3("a.mp3");
    sandbox.Mp3("b.mp3");
    TStarted s({Bytes(sandbox.File("a.mp3"))});
    // When several widgets share a shortcut, Qt can hand it to them in turn. A single press might
    // hit the right one by chance, but a second round would then reach the other.
    for (int round = 0; round < 2; ++round) {  // every time, not by turns
        // Moves the focus away again, so that the target has to gain it anew in each round.
        s.w().Button9->setFocus();
        QTest::keyClick(&s.w(), Qt::Key(key), Qt::AltModifier);
        QWidget* focus = QApplication::focusWidget();
        // Climbs from a nameless inner widget, such as a combo box's line edit, to the named
        // control around it.
        while (focus != nullptr && focus->objectName().isEmpty()) {
            focus = focus->parentWidget();
        }
        QVERIFY(focus != nullptr);
        QCOMPARE(focus->objectName(), target);
    }
    // Neither "&Select" nor "Save &Tag" was pressed.
    QCOMPARE(s.w().CheckedCount, 0);
    QVERIFY(s.dialogs.log.filter("ID3").isEmpty());
}

void MainStartTest::ioErrorWhileSavingIsShownAndSurvived_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");  // in the list, the status bar and the error box
    QTest::newRow("plain name") << "full.mp3" << "full.mp3";
    // The list, the status bar and the error text show U+FFFD (EF BF BD in UTF-8) where the name
    // on disk has a newline.
    QTest::newRow("newline in the name") << "new\nline.mp3" << QString::fromUtf8("new\xEF\xBF\xBDline.mp3");
}

void MainStartTest::ioErrorWhileSavingIsShownAndSurvived() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    TSandbox sandbox;
    const TagBytes tag{"Song", "Artist", "", "2001", "", 0, 255};
    sandbox.Mp3("a.mp3", &tag);
    // Made without a tag, so saving has to make the file longer; overwriting an existing tag in
    // place would not run into the limit.
    const QString full = sandbox.Mp3(name);
    TStarted s({Bytes(sandbox.File("a.mp3"))});
    s.ClickEntry(shown);
    QCOMPARE(s.w().StatusText(1), shown);
    {
        // Appending the tag fails with "File too large": the file may not grow (ulimit -f).
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Starts from a copy of the old values and lowers just the soft limit. A process may raise
        // that again up to the hard limit, whereas an ordinary user could not undo a lowered hard
        // limit.
        rlimit limit = saved;
        // With the limit at the file's present size, the first byte added is already too many.
        // Going past it also raises SIGXFSZ, whose default action ends the process, so the test
        // depends on that signal being ignored or caught.
        limit.rlim_cur = static_cast<rlim_t>(QFileInfo(full).size());
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Nothing is checked until the limit has been restored. It applies to the whole process,
        // and a failing QCOMPARE would return from here and leave it in force for the tests that
        // follow.
        QTest::mouseClick(s.w().Button2, Qt::LeftButton);
        ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    QCOMPARE(s.dialogs.Shown("error:").size(), 1);
    QVERIFY2(s.dialogs.Shown("error:")[0].contains(shown), qPrintable(s.dialogs.Shown("error:")[0]));
    // The file was made with the default of eight frames and no tag, so this size means that no
    // part of the tag was left behind.
    QCOMPARE(QFileInfo(full).size(), Frames(8).size());  // left as it was
    // After a failed save the fields still count as unsaved, which is what brings up the question
    // when the file is left.
    QVERIFY(s.w().TagChanged);
    // The window goes on: leaving the file asks about the unsaved fields, No drops them.
    s.dialogs.answers = {false};
    s.ClickEntry("a.mp3");
    QCOMPARE(s.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1);
    QCOMPARE(s.w().StatusText(1), QString("a.mp3"));
    QVERIFY(s.w().Label18->text().endsWith(" Bytes"));
    // The count is still one: answering No makes no second attempt to write, and loading a.mp3
    // works without an error.
    QCOMPARE(s.dialogs.Shown("error:").size(), 1);
}

MAIN_TEST_MAIN(MainStartTest)
#include "main_start_test.moc"
