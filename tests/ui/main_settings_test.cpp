// The settings load at start: the first-run offer, a second start, the default folder, the
// shell-extension box, and a settings store that cannot be written.
#include <QtTest>

#include "main_fixture.h"
#include "services/RegTools.h"

using namespace MainTest;

namespace {
// The exact log line of the question, with the kind of dialog in front. The breaks are line feed
// then carriage return, "\n\r", and the comparison fails if they are swapped.
const char* const kWelcome =
    "confirm: Welcome to Tagvane!\n\rDo you want to enable the shell extensions?\n\r"
    "(you can change this later in the \"options\"-menu)";

// These helpers read the settings store directly, so the tests see what was persisted and not
// merely what the options form displays.
bool Bool(const char* name) { return RegTools::ReadSettingBool("quillfen", "Tagvane", name); }
std::string StoredText(const char* name) { return RegTools::ReadSettingString("quillfen", "Tagvane", name); }
// A function and not a constant, so that the path follows the value XDG_DATA_HOME has at the
// moment of the call.
QString DesktopEntry() { return qEnvironmentVariable("XDG_DATA_HOME") + "/applications/tagvane.desktop"; }
}  // namespace

// The settings are read while TStarted is being constructed, so each test prepares the store
// before that point. It is left blank for a first run, filled by an earlier start, or set up by
// hand through RegTools. The checks then compare the store, the options form, the desktop entry
// and the log of dialogs.
class MainSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void firstRun_data();
    void firstRun();
    void secondStartAsksNothing();
    void storedDefaultFolderIsListed();
    void vanishedDefaultFolderIsReplaced();
    void uncheckingShellExtensionRemovesTheVerb();
    void unwritableStoreShowsErrorAndStarts();
};

void MainSettingsTest::firstRun_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void MainSettingsTest::firstRun() {
    QFETCH(bool, answer);
    TSandbox sandbox;
    // The second argument is the answer to the welcome question, which is asked during
    // construction and so cannot be scripted afterwards.
    TStarted s({}, answer);
    QCOMPARE(s.dialogs.log.value(0), QString(kWelcome));
    // The literal is split before "Do" because "D" is a hex digit and would otherwise be taken
    // into the \x0d escape.
    QVERIFY(QByteArray(kWelcome).contains("!\x0a\x0d" "Do"));
    QVERIFY(s.dialogs.Shown("error:").isEmpty());
    QCOMPARE(Bool("ShellExt"), answer);
    // The answer governs ShellExt alone; AutoTag starts as false and the home folder becomes the
    // default in both rows.
    QCOMPARE(Bool("AutoTag"), false);
    QCOMPARE(StoredText("DefaultDir"), Bytes(sandbox.home + "/"));
    QCOMPARE(s.form3->CheckBox1->isChecked(), answer);
    QVERIFY(!s.form3->CheckBox2->isChecked());
    QCOMPARE(s.form3->Edit1->text(), sandbox.home + "/");
    QCOMPARE(QFile::exists(DesktopEntry()), answer);
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.home + "/"));
    QCOMPARE(QApplication::focusWidget(), s.w().SpeedButton1);
}

void MainSettingsTest::secondStartAsksNothing() {
    TSandbox sandbox;
    { TStarted first({}, true); }
    // Removed between the starts, so that finding it again below proves the second start wrote it.
    QFile::remove(DesktopEntry());
    // Changes a value behind the program's back, to show that the second start takes its options
    // from the store.
    RegTools::WriteSettingBool("quillfen", "Tagvane", "AutoTag", true);
    TStarted second;
    QVERIFY(second.dialogs.log.filter("Welcome").isEmpty());
    QVERIFY(second.form3->CheckBox2->isChecked());
    QVERIFY(second.form3->CheckBox1->isChecked());
    // With ShellExt on, every start registers the verb again.
    QVERIFY(QFile::exists(DesktopEntry()));
}

void MainSettingsTest::storedDefaultFolderIsListed() {
    TSandbox sandbox;
    sandbox.Mp3("m.mp3");
    // An existing key is enough to count as an earlier run: the welcome question is not asked,
    // though ShellExt was never stored.
    RegTools::CreateSettingsKey("quillfen", "Tagvane");
    const std::string music = Bytes(sandbox.music);  // without a final "/"
    RegTools::WriteSettingString("quillfen", "Tagvane", "DefaultDir", music);
    TStarted s;
    QVERIFY(s.dialogs.log.filter("Welcome").isEmpty());
    // The stored text lacks the final "/". The listing adds it, while the form shows the text as
    // it was stored.
    QCOMPARE(s.w().CurrentFolder, music + "/");
    QCOMPARE(s.form3->Edit1->text(), sandbox.music);
    QCOMPARE(s.w().CheckListBox1->count(), 1);
    // The dialog is cancelled, since the test needs just its log entry, which records the folder
    // it opened in and the filter.
    s.dialogs.files = {std::nullopt};
    QTest::mouseClick(s.w().SpeedButton1, Qt::LeftButton);
    QCOMPARE(s.dialogs.Shown("open:").value(0), "open: " + sandbox.music + "/|MP3-Files|*.mp3");
}

void MainSettingsTest::vanishedDefaultFolderIsReplaced() {
    TSandbox sandbox;
    RegTools::CreateSettingsKey("quillfen", "Tagvane");
    RegTools::WriteSettingString("quillfen", "Tagvane", "DefaultDir", Bytes(sandbox.home + "/gone"));
    TStarted s;
    // The missing folder is replaced by home in the store and in the listing, while the form's
    // field stays empty on this start.
    QCOMPARE(StoredText("DefaultDir"), Bytes(sandbox.home + "/"));
    QCOMPARE(s.form3->Edit1->text(), QString());
    QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.home + "/"));
}

void MainSettingsTest::uncheckingShellExtensionRemovesTheVerb() {
    TSandbox sandbox;
    TStarted s({}, true);
    QVERIFY(QFile::exists(DesktopEntry()));
    // The click takes effect at once: the desktop entry is gone and the new value is stored
    // without a further confirmation.
    QTest::mouseClick(s.form3->CheckBox1, Qt::LeftButton);
    QVERIFY(!s.form3->CheckBox1->isChecked());
    QVERIFY(!QFile::exists(DesktopEntry()));
    QCOMPARE(Bool("ShellExt"), false);
}

void MainSettingsTest::unwritableStoreShowsErrorAndStarts() {
    TSandbox sandbox;
    // The store's folder would have to lie below a plain file: nothing can be written.
    const QString blocker = sandbox.dir.path() + "/blocker";
    WriteBytes(blocker, "x");
    // No folder can be created below a plain file, whatever the user's rights, so this also fails
    // for root, where a read-only folder would not.
    qputenv("XDG_CONFIG_HOME", (blocker + "/config").toLocal8Bit());
    sandbox.Mp3("m.mp3");
    // The answer cannot be kept, so the second round must behave like the first. Each round has a
    // fresh TStarted and thus its own log, which makes one error the count per start.
    for (int start = 0; start < 2; ++start) {
        TStarted s({}, false);
        QCOMPARE(s.dialogs.log.value(0), QString(kWelcome));  // asked at every start
        QCOMPARE(s.dialogs.Shown("error:").size(), 1);
        QVERIFY(!s.form3->CheckBox1->isChecked());
        QCOMPARE(s.form3->Edit1->text(), QString());
        QVERIFY(s.w().isVisible());
        QCOMPARE(s.w().CurrentFolder, Bytes(sandbox.home + "/"));
        QCOMPARE(s.w().ComboBox3->itemText(1), sandbox.music);
    }
}

MAIN_TEST_MAIN(MainSettingsTest)
#include "main_settings_test.moc"
