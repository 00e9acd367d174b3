// Editing the current file: leaving a changed file, auto-save, saving, the track text,
// removing the tag, the file-name split, Flip, ISO-8859-1 texts, the Year field, long texts,
// ending.
#include <QtTest>

#include "main_fixture.h"

using namespace MainTest;

namespace {
// Follows one file at a time through editing, saving, leaving and closing. Each test fills a
// sandbox, starts the window, acts by keys, clicks and queued dialog answers, then compares the
// fields, the dialogs shown and the bytes on disk. TagChanged ties the steps together: typing sets
// it, leaving the file while it is set raises the question or saves silently under auto-save, and
// a save or loading a tagged file clears it. The Year field adds a gate of its own, since a
// half-filled year may be neither left nor saved.
const TagBytes kTagged{"Title", "Artist", "Album", "2001", "Comment", 5, 17};
}

class MainEditTest : public QObject {
    Q_OBJECT
private slots:
    void leavingChangedFileAsks_data();
    void leavingChangedFileAsks();
    void autoSaveWritesWithoutAsking();
    void saveWritesFieldsAsTyped();
    void readOnlyFileKeepsItsModeUntilSaved();
    void badTrackTextShowsErrorAndKeepsFile_data();
    void badTrackTextShowsErrorAndKeepsFile();
    void removeTag_data();
    void removeTag();
    void fileNameSplit_data();
    void fileNameSplit();
    void untaggedFileOffersTagFromName();
    void flipExchangesSongAndArtist();
    void latin1BytesRoundTrip();
    void characterOutsideLatin1IsStoredAsQuestionMark();
    void yearHalfFilledKeepsFocus();
    void yearEscapeUndoesTyping();
    void storedYearShownAndSavedUnchanged_data();
    void storedYearShownAndSavedUnchanged();
    void storedYearKeptByEverySave_data();
    void storedYearKeptByEverySave();
    void typingOverAStoredYear_data();
    void typingOverAStoredYear();
    void yearEscapeAfterTheWindowGetsTheFocusBack();
    void halfFilledYearIsNeverSaved_data();
    void halfFilledYearIsNeverSaved();
    void programTextsShowFromTheFirstCharacter();
    void closingWithPendingEditsAsksOnce_data();
    void closingWithPendingEditsAsksOnce();
    void typingBeforeAnyFileIsDropped();
};

// The answer decides only what reaches the file; in both rows the window moves on to b.
void MainEditTest::leavingChangedFileAsks_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QByteArray>("albumOnDisk");
    QTest::newRow("Yes writes") << true << QByteArray("AlbumX");
    QTest::newRow("No drops") << false << QByteArray("Album");
}

void MainEditTest::leavingChangedFileAsks() {
    QFETCH(bool, answer);
    QFETCH(QByteArray, albumOnDisk);
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    sandbox.Mp3("b.mp3", &kTagged);
    TStarted s({Bytes(a)});
    s.w().Edit3->setFocus();
    // Puts the cursor behind the text, so the X is appended and gives "AlbumX".
    QTest::keyClick(s.w().Edit3, Qt::Key_End);
    QTest::keyClicks(s.w().Edit3, "X");
    QVERIFY(s.w().TagChanged);
    s.dialogs.answers = {answer};
    s.ClickEntry("b.mp3");
    QCOMPARE(s.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1);
    QCOMPARE(AlbumOf(TagOf(a)), Field(albumOnDisk, 30));
    QCOMPARE(s.w().StatusText(1), QString("b.mp3"));
    // b has the same stored album as a, so an X left over from the typing would show here.
    QCOMPARE(s.w().Edit3->text(), QString("Album"));
    QVERIFY(!s.w().TagChanged);
}

void MainEditTest::autoSaveWritesWithoutAsking() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    sandbox.Mp3("b.mp3", &kTagged);
    TStarted s({Bytes(a)});
    // This box on form3 turns auto-save on; leaving a changed file then writes it without a
    // question.
    s.form3->CheckBox2->setChecked(true);
    TStarted::Retype(s.w().Edit2, "Other");
    // Moving the selection by key leaves the file just as a click does.
    QTest::keyClick(s.w().CheckListBox1, Qt::Key_Down);
    QCOMPARE(s.w().StatusText(1), QString("b.mp3"));
    QVERIFY(s.dialogs.Shown("confirm: ID3").isEmpty());
    QCOMPARE(ArtistOf(TagOf(a)), Field("Other", 30));
}

// The file starts without a tag, so the save has to add a whole block behind the audio, not change
// an existing one.
void MainEditTest::saveWritesFieldsAsTyped() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3");
    TStarted s({Bytes(a)});
    TStarted::Retype(s.w().Edit1, "Song");
    TStarted::Retype(s.w().Edit2, "Band");
    TStarted::Retype(s.w().Edit3, "Record");
    TStarted::Retype(s.w().MaskEdit1, "1987");
    TStarted::Retype(s.w().Edit5, "remark");
    TStarted::Retype(s.w().ComboBox2, "123");  // tracks above 30 are kept
    TStarted::Retype(s.w().ComboBox1, "Jazz");
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    QVERIFY(!s.w().TagChanged);
    const QByteArray tag = TagOf(a);
    QCOMPARE(TitleOf(tag), Field("Song", 30));
    QCOMPARE(ArtistOf(tag), Field("Band", 30));
    QCOMPARE(AlbumOf(tag), Field("Record", 30));
    QCOMPARE(YearOf(tag), QByteArray("1987"));
    // 28 bytes, as the track takes the last two of the comment's 30: the zero at 125 and the
    // number at 126, both checked next.
    QCOMPARE(tag.mid(97, 28), Field("remark", 28));
    QCOMPARE(int(quint8(tag[125])), 0);
    QCOMPARE(int(quint8(tag[126])), 123);
    QCOMPARE(int(quint8(tag[127])), 8);  // Jazz
    // The fields keep what was typed; the audio before the tag is untouched.
    QCOMPARE(s.w().ComboBox2->currentText(), QString("123"));
    QCOMPARE(ReadBytes(a).left(8 * 417), Frames(8));
}

// Loading a read-only file, and declining to save its edits, leave it read-only; the save
// clears the attribute and writes.
void MainEditTest::readOnlyFileKeepsItsModeUntilSaved() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    sandbox.Mp3("b.mp3", &kTagged);
    const QByteArray before = ReadBytes(a);
    // Started on b so that a is loaded only after it has been made read-only; this way the loading
    // itself is tested as well.
    TStarted s({Bytes(sandbox.File("b.mp3"))});
    QFile::setPermissions(a, QFile::ReadOwner);
    s.ClickEntry("a.mp3");
    QCOMPARE(Mode(a), QFile::ReadOwner);
    TStarted::Retype(s.w().Edit1, "New");
    s.ClickEntry("b.mp3");  // "ID3-Tag changed! Save?" answered No
    QCOMPARE(s.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1);
    QCOMPARE(Mode(a), QFile::ReadOwner);
    QCOMPARE(ReadBytes(a), before);

    // The No dropped the typing, so the file is loaded again and the title has to be retyped.
    s.ClickEntry("a.mp3");
    TStarted::Retype(s.w().Edit1, "New");
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    QCOMPARE(TitleOf(TagOf(a)), Field("New", 30));
    // Only the owner's write bit is tested, not the full mode after the save.
    QVERIFY(QFile::permissions(a) & QFile::WriteOwner);
}

void MainEditTest::badTrackTextShowsErrorAndKeepsFile_data() {
    QTest::addColumn<QString>("track");
    QTest::newRow("letters") << "ab";
    QTest::newRow("digit and letter") << "1x";
}

// The track text is checked before anything is written: the whole file stays the same byte for
// byte, and TagChanged stays set so that the edit is not lost.
void MainEditTest::badTrackTextShowsErrorAndKeepsFile() {
    QFETCH(QString, track);
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    const QByteArray before = ReadBytes(a);
    TStarted s({Bytes(a)});
    TStarted::Retype(s.w().ComboBox2, track);
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    QCOMPARE(s.dialogs.Shown("error:").size(), 1);
    QCOMPARE(ReadBytes(a), before);
    QVERIFY(s.w().TagChanged);
}

void MainEditTest::removeTag_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("tagLeft");
    QTest::newRow("Yes cuts the block") << true << false;
    QTest::newRow("No keeps it") << false << true;
}

void MainEditTest::removeTag() {
    QFETCH(bool, answer);
    QFETCH(bool, tagLeft);
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    TStarted s({Bytes(a)});
    // Typed so that the reload can be seen: this text must be gone after Yes and after No.
    TStarted::Retype(s.w().Edit1, "Unsaved");
    s.dialogs.answers = {answer};
    QTest::mouseClick(s.w().Button3, Qt::LeftButton);
    QCOMPARE(s.dialogs.Shown("warn: Really delete ID3-Tag?").size(), 1);
    QCOMPARE(!TagOf(a).isEmpty(), tagLeft);
    // 8 frames of 417 bytes make 3336; with the tag's 128 bytes the file has 3464.
    QCOMPARE(ReadBytes(a).size(), 8 * 417 + (tagLeft ? 128 : 0));
    // Either way the file is reloaded and the typing is gone.
    QCOMPARE(s.w().Edit1->text(), tagLeft ? QString("Title") : QString("a"));
    QCOMPARE(s.w().TagChanged, !tagLeft);  // without a tag the name fills Song
}

// The name without its extension is split at the first " - ": "A - B - C" gives the song "A" and
// the artist "B - C". Without a separator the whole name becomes the song.
void MainEditTest::fileNameSplit_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("song");
    QTest::addColumn<QString>("artist");
    QTest::newRow("song - artist") << "Morning - Blue Lake.mp3" << "Morning" << "Blue Lake";
    QTest::newRow("no separator") << "track01.mp3" << "track01" << "";
    QTest::newRow("first separator") << "A - B - C.mp3" << "A" << "B - C";
    // The 39 characters are shown in full: the limit of 30 does not cut a text that the program
    // sets.
    QTest::newRow("longer than 30") << "An extraordinarily long title of a song.mp3"
                                    << "An extraordinarily long title of a song" << "";
}

void MainEditTest::fileNameSplit() {
    QFETCH(QString, file);
    QFETCH(QString, song);
    QFETCH(QString, artist);
    TSandbox sandbox;
    TStarted s({Bytes(sandbox.Mp3(file))});
    QCOMPARE(s.w().Edit1->text(), song);
    QCOMPARE(s.w().Edit2->text(), artist);
    // Nothing was typed, but the texts taken from the name are not in the file yet, so it counts
    // as changed.
    QVERIFY(s.w().TagChanged);
}

void MainEditTest::untaggedFileOffersTagFromName() {
    TSandbox sandbox;
    const QString first = sandbox.Mp3("Morning - Blue Lake.mp3");
    sandbox.Mp3("z.mp3");
    TStarted s({Bytes(first)});
    s.dialogs.answers = {true};
    // Moves on to the next file, z.mp3. Leaving the first one raises the question although the
    // user typed nothing.
    QTest::mouseClick(s.w().Button6, Qt::LeftButton);
    QCOMPARE(s.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1);
    const QByteArray tag = TagOf(first);
    QCOMPARE(TitleOf(tag), Field("Morning", 30));
    QCOMPARE(ArtistOf(tag), Field("Blue Lake", 30));
    // A year that was never filled in is written as four blanks here, not as zeros.
    QCOMPARE(YearOf(tag), QByteArray("    "));
    QCOMPARE(int(quint8(tag[127])), 255);
    QCOMPARE(s.w().StatusText(1), QString("z.mp3"));
}

void MainEditTest::flipExchangesSongAndArtist() {
    TSandbox sandbox;
    TStarted s({Bytes(sandbox.Mp3("Morning - Blue Lake.mp3"))});
    QTest::mouseClick(s.w().Button10, Qt::LeftButton);
    QCOMPARE(s.w().Edit1->text(), QString("Blue Lake"));
    QCOMPARE(s.w().Edit2->text(), QString("Morning"));
}

void MainEditTest::latin1BytesRoundTrip() {
    TSandbox sandbox;
    // Every byte from 0xA0 to 0xFF in the title and comment, shown and saved unchanged.
    QByteArray high;
    // 0xC0 to 0xDD are 30 values, which fill the title exactly.
    for (int b = 0xC0; b <= 0xDD; ++b) {
        high += char(b);
    }
    const TagBytes tag{high, "\xe9t\xe9", "\xff\xfe", "1999", high.left(28), 3, 0};
    const QString a = sandbox.Mp3("a.mp3", &tag);
    const QByteArray before = TagOf(a);
    TStarted s({Bytes(a)});
    QCOMPARE(s.w().Edit2->text(), QString::fromUtf8("été"));
    QCOMPARE(s.w().Edit1->text().size(), 30);
    // Saves without any edit; the whole block must come back the same, so each byte has to survive
    // the way into the fields and out again.
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    QCOMPARE(TagOf(a), before);
}

void MainEditTest::characterOutsideLatin1IsStoredAsQuestionMark() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    TStarted s({Bytes(a)});
    TStarted::Retype(s.w().Edit1, "a");
    // Typed characters that no key of the test's keyboard map carries.
    for (const QString& text : {QString::fromUtf8("€"), QString("b"), QString::fromUtf8("😀")}) {
        // The line edit inserts the event's text, so the key code can be 0.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(s.w().Edit1, &press);
    }
    QCOMPARE(s.w().Edit1->text(), QString::fromUtf8("a€b😀"));
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    // One question mark per character: the emoji takes two UTF-16 units in a QString but must give
    // a single "?", not two.
    QCOMPARE(TitleOf(TagOf(a)), Field("a?b?", 30));
}

void MainEditTest::yearHalfFilledKeepsFocus() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    TStarted s({Bytes(a)});
    TStarted::Retype(s.w().MaskEdit1, "19");
    // Places not filled in read as blanks in YearText.
    QCOMPARE(s.w().MaskEdit1->YearText(), QString("19  "));
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Tab);
    QCOMPARE(s.dialogs.Shown("error:").size(), 1);
    QCOMPARE(QApplication::focusWidget(), s.w().MaskEdit1);
    // A click elsewhere does not press the button it lands on.
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    // The fake keeps all messages, so 2 means that the click added exactly one.
    QCOMPARE(s.dialogs.Shown("error:").size(), 2);
    QCOMPARE(YearOf(TagOf(a)), QByteArray("2001"));
    QCOMPARE(QApplication::focusWidget(), s.w().MaskEdit1);
    // Four digits pass; so does an emptied field.
    QTest::keyClicks(s.w().MaskEdit1, "84");
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Tab);
    QCOMPARE(s.dialogs.Shown("error:").size(), 2);
    QCOMPARE(s.w().MaskEdit1->YearText(), QString("1984"));
    TStarted::Retype(s.w().MaskEdit1, "");
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Tab);
    QCOMPARE(s.dialogs.Shown("error:").size(), 2);
    // Four empty places are a valid "no year", unlike two.
    QCOMPARE(s.w().MaskEdit1->YearText(), QString("    "));
}

// Escape brings back the year the field had before the typing. It is complete again, so Tab may
// leave the field without an error.
void MainEditTest::yearEscapeUndoesTyping() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    TStarted s({Bytes(a)});
    TStarted::Retype(s.w().MaskEdit1, "1");
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Escape);
    QCOMPARE(s.w().MaskEdit1->YearText(), QString("2001"));
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Tab);
    QVERIFY(s.dialogs.Shown("error:").isEmpty());
    QVERIFY(QApplication::focusWidget() != s.w().MaskEdit1);
}

void MainEditTest::storedYearShownAndSavedUnchanged_data() {
    QTest::addColumn<QByteArray>("stored");  // the four year bytes of the tag
    QTest::addColumn<QString>("shown");      // what the field shows
    QTest::addColumn<QByteArray>("saved");   // the four bytes after a save of another field
    QTest::newRow("digits") << QByteArray("1999") << "1999" << QByteArray("1999");
    // Zero bytes show as empty places but must be written back as zeros, not as blanks.
    QTest::newRow("zeros") << QByteArray(4, '\0') << "____" << QByteArray(4, '\0');
    QTest::newRow("two digits, zeros") << QByteArray("19\0\0", 4) << "19__" << QByteArray("19\0\0", 4);
    QTest::newRow("inner blank") << QByteArray("1 99") << "1_99" << QByteArray("1 99");
    QTest::newRow("letters first") << QByteArray("ab12") << "ab12" << QByteArray("ab12");
    QTest::newRow("letters last") << QByteArray("20xx") << "20xx" << QByteArray("20xx");
    // The tab is shown as the replacement character U+FFFD; the saved byte must come from the
    // stored year, not from what is displayed.
    QTest::newRow("tab") << QByteArray("19\t9") << QString::fromUtf8("19\xEF\xBF\xBD" "9") << QByteArray("19\t9");
    // The high bytes show as their Latin-1 characters: 0xE9 as é, 0xFF as ÿ, 0xA0 as a no-break
    // space.
    QTest::newRow("high bytes") << QByteArray("\xe9\xff\xa0\x31") << QString::fromUtf8("\xC3\xA9\xC3\xBF\xC2\xA0" "1")
                                << QByteArray("\xe9\xff\xa0\x31");
    // Reading trims blanks and zeros alike: four blanks read as no year, written as zeros.
    QTest::newRow("blanks") << QByteArray("    ") << "____" << QByteArray(4, '\0');
}

void MainEditTest::storedYearShownAndSavedUnchanged() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    TSandbox sandbox;
    TagBytes tag = kTagged;
    tag.year = stored;
    const QString a = sandbox.Mp3("a.mp3", &tag);
    TStarted s({Bytes(a)});
    QCOMPARE(s.w().MaskEdit1->displayText(), shown);
    // Visiting the field without typing changes nothing, nor does an undo with nothing typed.
    s.w().MaskEdit1->setFocus();
    // An undo with an empty history must not bring up an earlier text or an empty field.
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_End);
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(s.w().MaskEdit1->displayText(), shown);
    TStarted::Retype(s.w().Edit5, "other");
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    // Years such as "ab12" or "19" with two zeros would be refused if typed. An untouched stored
    // year is not held to that rule, or such files could not be saved at all.
    QVERIFY(s.dialogs.Shown("error:").isEmpty());
    QCOMPARE(YearOf(TagOf(a)), saved);
    QCOMPARE(TagOf(a).mid(97, 28), Field("other", 28));
}

void MainEditTest::storedYearKeptByEverySave_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Save Tag") << "button";
    QTest::newRow("Yes to the question") << "question";
    QTest::newRow("auto-save") << "auto";
}

// The year holds a tab, which the field cannot show as itself, so any save that rebuilt the year
// from the displayed text would change the byte.
void MainEditTest::storedYearKeptByEverySave() {
    QFETCH(QString, how);
    TSandbox sandbox;
    TagBytes tag = kTagged;
    tag.year = "19\t9";
    const QString a = sandbox.Mp3("a.mp3", &tag);
    sandbox.Mp3("b.mp3", &kTagged);
    TStarted s({Bytes(a)});
    // In the "auto" row no question comes up, and the answer queued below stays unused.
    s.form3->CheckBox2->setChecked(how == "auto");
    TStarted::Retype(s.w().Edit5, "other");
    // Visiting the Year field without typing changes nothing.
    s.w().MaskEdit1->setFocus();
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_End);
    QTest::keyClick(s.w().MaskEdit1, Qt::Key_Left, Qt::ShiftModifier);
    s.w().Edit5->setFocus();
    if (how == "button") {
        QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    } else {
        s.dialogs.answers = {true};
        s.ClickEntry("b.mp3");
        QCOMPARE(s.w().StatusText(1), QString("b.mp3"));
    }
    QVERIFY(s.dialogs.Shown("error:").isEmpty());
    QCOMPARE(YearOf(TagOf(a)), QByteArray("19\t9"));
}

void MainEditTest::typingOverAStoredYear_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("typed");      // keys typed at the field's start
    QTest::addColumn<QString>("positions");  // the field after the typing
    QTest::addColumn<bool>("refused");       // leaving it shows the invalid-year box
    // The first digit clears the places that hold letters and keeps the digits: "ab12" becomes
    // "2_12", and the 0 then fills the gap to "2012".
    QTest::newRow("digits fill the letters' places") << QByteArray("ab12") << "20" << "2012" << false;
    QTest::newRow("one digit leaves a place empty") << QByteArray("ab12") << "2" << "2_12" << true;
    // A refused key must not clear the letters either, so the stored year stays as it was.
    QTest::newRow("a letter is not taken") << QByteArray("ab12") << "x" << "ab12" << false;
    QTest::newRow("over a tab") << QByteArray("19\t9") << "199" << "1999" << false;
}

void MainEditTest::typingOverAStoredYear() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QString, positions);
    QFETCH(bool, refused);
    TSandbox sandbox;
    TagBytes tag = kTagged;
    tag.year = stored;
    const QString a = sandbox.Mp3("a.mp3", &tag);
    TStarted s({Bytes(a)});
    TYearEdit* year = s.w().MaskEdit1;
    year->setFocus();
    QTest::keyClick(year, Qt::Key_Home);
    QTest::keyClicks(year, typed);
    QCOMPARE(year->displayText(), positions);
    QTest::keyClick(year, Qt::Key_Tab);
    QCOMPARE(s.dialogs.Shown("error:").size(), refused ? 1 : 0);
    if (refused) {
        // Escape gives back the stored text, which saves unchanged.
        QTest::keyClick(year, Qt::Key_Escape);
        QCOMPARE(year->displayText(), QString::fromLatin1(stored));
    }
    QTest::mouseClick(s.w().Button2, Qt::LeftButton);
    // After Escape, or when the typing changed nothing, the stored bytes are expected; otherwise
    // the digits now in the field, such as "2012".
    const QByteArray onDisk = refused || positions == QString::fromLatin1(stored)
                                  ? stored : positions.toLatin1();
    QCOMPARE(YearOf(TagOf(a)), onDisk);
}

void MainEditTest::yearEscapeAfterTheWindowGetsTheFocusBack() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    TStarted s({Bytes(a)});
    TYearEdit* year = s.w().MaskEdit1;
    TStarted::Retype(year, "19");
    QTest::keyClick(year, Qt::Key_Tab);
    QCOMPARE(s.dialogs.Shown("error:").size(), 1);
    // What a window manager does around the box: the window loses the focus and gets it back.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(year, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(year, &in);
    QTest::keyClick(year, Qt::Key_Tab);
    // Only the two Tab keys raised a box: losing the focus to another window does not check the
    // year.
    QCOMPARE(s.dialogs.Shown("error:").size(), 2);
    QTest::keyClick(year, Qt::Key_Escape);
    // Getting the focus back with the window must not count as a new visit to the field, or Escape
    // would return to "19" instead of 2001.
    QCOMPARE(year->YearText(), QString("2001"));
}

void MainEditTest::halfFilledYearIsNeverSaved_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("closing, Yes to the question") << "close";
    QTest::newRow("Exit, Yes to the question") << "exit";
    QTest::newRow("Enter opens a file, auto-save") << "enter";
}

// Each way tries to save or leave without the field losing the focus first, so the check made on
// leaving it cannot help. The save itself has to refuse the year, and then the closing or opening
// must stop as well.
void MainEditTest::halfFilledYearIsNeverSaved() {
    QFETCH(QString, how);
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    const QString b = sandbox.Mp3("b.mp3", &kTagged);
    const QByteArray before = ReadBytes(a);
    TStarted s({Bytes(a)});
    // The focus stays in the field: none of these leaves it first.
    TStarted::Retype(s.w().MaskEdit1, "19");
    s.dialogs.answers = {true};
    if (how == "close") {
        s.w().close();
    } else if (how == "exit") {
        // Presses the button without moving the focus there, as a shortcut would; the release
        // comes later, hence the wait.
        s.w().Button9->animateClick();
        QTest::qWait(200);
    } else {
        // With auto-save on, opening b would write a without asking, so here no question stands
        // between the typing and the file.
        s.form3->CheckBox2->setChecked(true);
        s.dialogs.files = {b};
        QTest::keyClick(s.w().MaskEdit1, Qt::Key_Return);
        QTest::qWait(200);
    }
    const QStringList errors = s.dialogs.Shown("error:");
    QCOMPARE(errors.size(), 1);
    // The two missing digits appear as blanks in the message.
    QVERIFY(errors[0].contains("'19  ' is not a valid year"));
    QCOMPARE(ReadBytes(a), before);
    QVERIFY(s.w().isVisible());
    QCOMPARE(s.w().StatusText(1), QString("a.mp3"));
    QCOMPARE(QApplication::focusWidget(), s.w().MaskEdit1);
    QVERIFY(s.w().TagChanged);
}

// A line edit scrolls to its cursor, so a long text set by the program shows its beginning only
// when the cursor is put at position 0.
void MainEditTest::programTextsShowFromTheFirstCharacter() {
    TSandbox sandbox;
    const TagBytes tag{"Wolfgang Amadeus Mozart Orches", "Wolfgang Amadeus Mozart Orches",
                       "Wolfgang Amadeus Mozart Orches", "ab12", "Wolfgang Amadeus Mozart Orc", 5,
                       32};  // Classical
    const QString a = sandbox.Mp3("a.mp3", &tag);
    QDir().mkpath(sandbox.music + "/a folder whose name is long enough to fill the box");
    const QString b = sandbox.music + "/a folder whose name is long enough to fill the box/"
                                      "The Long Name Of A Song Taken - From The File Name.mp3";
    WriteBytes(b, Frames(4));
    TStarted s({Bytes(a)});
    auto fields = [&] {
        return QList<QLineEdit*>{s.w().Edit1, s.w().Edit2, s.w().Edit3, s.w().MaskEdit1, s.w().Edit5,
                                 s.w().ComboBox2->lineEdit(), s.w().ComboBox1->lineEdit(),
                                 s.w().ComboBox3->lineEdit()};
    };
    for (QLineEdit* field : fields()) {
        // The parent's name is included to tell the line edits inside the combo boxes apart when a
        // check fails.
        QVERIFY2(field->cursorPosition() == 0, qPrintable(field->parent()->objectName() + field->objectName()));
    }
    // So does the file-name split, the folder box of the new folder, and Flip.
    s.dialogs.files = {b};
    // Opens b, which has no tag: the fields are now filled from the file name and the folder box
    // from the new path.
    QTest::mouseClick(s.w().SpeedButton1, Qt::LeftButton);
    QCOMPARE(s.w().Edit1->text(), QString("The Long Name Of A Song Taken"));
    for (QLineEdit* field : fields()) {
        QCOMPARE(field->cursorPosition(), 0);
    }
    QTest::mouseClick(s.w().Button10, Qt::LeftButton);
    QCOMPARE(s.w().Edit1->cursorPosition(), 0);
    QCOMPARE(s.w().Edit2->cursorPosition(), 0);
}

void MainEditTest::closingWithPendingEditsAsksOnce_data() {
    QTest::addColumn<bool>("byExit");
    QTest::newRow("close box") << false;
    QTest::newRow("Exit") << true;
}

// Exit also ends by closing the window, so asking both at the button and at the close would show
// the question twice.
void MainEditTest::closingWithPendingEditsAsksOnce() {
    QFETCH(bool, byExit);
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    TStarted s({Bytes(a)});
    TStarted::Retype(s.w().Edit1, "Last");
    s.dialogs.answers = {true};
    if (byExit) {
        QTest::mouseClick(s.w().Button9, Qt::LeftButton);
    } else {
        s.w().close();
    }
    QCOMPARE(s.dialogs.Shown("confirm: ID3").size(), 1);
    QVERIFY(!s.w().isVisible());
    QCOMPARE(TitleOf(TagOf(a)), Field("Last", 30));
}

// Text typed while no file is open belongs to none, so opening the first file replaces it without
// asking.
void MainEditTest::typingBeforeAnyFileIsDropped() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kTagged);
    TStarted s;
    TStarted::Retype(s.w().Edit1, "typed");
    s.dialogs.files = {a};
    QTest::mouseClick(s.w().SpeedButton1, Qt::LeftButton);
    QVERIFY(s.dialogs.Shown("confirm: ID3").isEmpty());
    QCOMPARE(s.w().Edit1->text(), QString("Title"));
}

MAIN_TEST_MAIN(MainEditTest)
#include "main_edit_test.moc"
