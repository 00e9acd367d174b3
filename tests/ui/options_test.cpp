// The Options dialog driven as a user does: the folder box, the folder browser, "&OK",
// the two check boxes and "remove from Registry", checked in the settings store afterwards.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "FakeDialogs.h"
#include "ui/qt/OptionsForm.h"
#include "services/RegTools.h"

using QtUi::TForm3;

namespace {

// Builds the Options form on a throwaway settings store and works it through clicks, keys and
// program calls. Before each test a new form is given the fake dialogs, which answer from scripted
// lists and log what was asked, and host callbacks that append a line to a shared call list. A
// test then acts on the form and compares the widgets, the settings read back through RegTools,
// and the two logs. Scripted answers have to be queued before the action that opens a dialog,
// since the dialog is answered within that same call.
const std::string kVendor = "quillfen";
const std::string kProduct = "Tagvane";

// FakeDialogs that also lets a test look at the dialog at the moment the browser opens.
class PeekingDialogs : public FakeDialogs {
public:
    std::function<void()> onBrowse;

    // The hook runs first, before the form can put a chosen folder in its box. The title and the
    // answer are then handled by the base class as usual.
    std::optional<std::string> BrowseFolder(const std::string& title) override {
        if (onBrowse) {
            onBrowse();
        }
        return FakeDialogs::BrowseFolder(title);
    }
};

// Tells a setting that was stored as false from one that was never stored, which the value alone
// need not show.
bool Stored(const char* name) { return RegTools::SettingExists(kVendor, kProduct, name); }

QString StoredText(const char* name) {
    return QString::fromStdString(RegTools::ReadSettingString(kVendor, kProduct, name));
}

bool StoredBool(const char* name) { return RegTools::ReadSettingBool(kVendor, kProduct, name); }

}  // namespace

// QtTest uses one object of this class for the whole run, so the members outlive a single test.
// init() and cleanup() run around every test and every data row, which is what keeps a row from
// seeing the calls, answers or settings of the one before.
class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void tabOrder();
    void leavingTheFolderBox_data();
    void leavingTheFolderBox();
    void clickingAButtonEmptiesABadFolderFirst();
    void folderBrowser_data();
    void folderBrowser();
    void okButton_data();
    void okButton();
    void checkBoxesStoreAndCallTheHost_data();
    void checkBoxesStoreAndCallTheHost();
    void settingABoxFromTheProgramStoresNothing();
    void shellBoxKeepsItsStateWhenRegisteringFails();
    void storeErrorOfAClickShowsTheErrorBox_data();
    void storeErrorOfAClickShowsTheErrorBox();
    void removeFromRegistry_data();
    void removeFromRegistry();
    void enterAndEscapePressNothing_data();
    void enterAndEscapePressNothing();
    void closingOnlyHides();
    void codePageListStoresTheChosenPage();

private:
    // Needed by tests that rely on keys or focus: QApplication::focusWidget() is null until a
    // window of the program is active.
    void showActive();

    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> data_;
    std::unique_ptr<QTemporaryDir> folders_;  // real folders for the folder box
    PeekingDialogs dialogs_;
    QStringList hostCalls_;
    bool failRegistering_ = false;
    // Declared last, so it is destroyed before the dialogs it works with.
    std::unique_ptr<TForm3> form_;
};

// The order matters: the store's folders are in the environment before the form is made, so
// nothing the form does can reach the user's real settings, and the dialogs are reset before the
// form receives them.
void OptionsTest::init() {
    // A fresh, empty settings store for every test.
    config_ = std::make_unique<QTemporaryDir>();
    data_ = std::make_unique<QTemporaryDir>();
    folders_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_->path()));
    // Also drops an onBrowse left by the last test, whose lambda may hold references to locals
    // that are gone.
    dialogs_ = PeekingDialogs();
    hostCalls_.clear();
    failRegistering_ = false;

    Forms::TOptionsHost host;
    host.EnableShellExtension = [this] {
        hostCalls_ << "enable";
        if (failRegistering_) {
            throw RegTools::EWriteError("cannot write the verb");
        }
    };
    host.DisableShellExtension = [this] { hostCalls_ << "disable"; };
    host.SetOpenDialogFolder = [this](const std::string& folder) {
        hostCalls_ << "open folder: " + QString::fromStdString(folder);
    };
    host.SetCodePage = [this](const Text::TCodePage& page) {
        hostCalls_ << "code page: " + QString::fromUtf8(page.name.data(), qsizetype(page.name.size()));
    };
    form_ = std::make_unique<TForm3>(dialogs_, host);
}

// The pages as listed; the program's choice stores nothing, the user's (the arrow key on the
// closed list) stores the page and tells the main window.
void OptionsTest::codePageListStoresTheChosenPage() {
    auto* list = form_->findChild<QComboBox*>("ComboBox1");
    QVERIFY(list);
    QVERIFY(!list->isEditable());
    QCOMPARE(list->count(), 14);
    QCOMPARE(list->itemText(0), QString("ISO-8859-1"));
    QCOMPARE(list->itemText(4), QString("windows-1251"));
    QCOMPARE(list->itemText(13), QString("KOI8-U"));
    auto* label = form_->findChild<QLabel*>("Label1");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("Tag &code page:"));
    QCOMPARE(label->buddy(), list);
    form_->Logic().ShowCodePage(*Text::FindCodePage("windows-1250"));
    QCOMPARE(list->currentText(), QString("windows-1250"));
    QVERIFY(!RegTools::SettingExists("quillfen", "Tagvane", "CodePage"));
    QVERIFY(hostCalls_.isEmpty());

    showActive();
    list->setFocus();
    // windows-1250 stands just before windows-1251, entry 4, so one step down from entry 3 must
    // land on it. A closed list changes its choice at once, without opening.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), QString("windows-1251"));
    QCOMPARE(RegTools::ReadSettingString("quillfen", "Tagvane", "CodePage"), std::string("windows-1251"));
    QCOMPARE(hostCalls_, QStringList{"code page: windows-1251"});
}

void OptionsTest::cleanup() { form_.reset(); }

void OptionsTest::showActive() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void OptionsTest::window() {
    QCOMPARE(form_->objectName(), QString("Form3"));
    QCOMPARE(form_->windowTitle(), QString("Options"));
    // Grown below the first face by the row of the tag code page and the ID3v2 option.
    QCOMPARE(form_->size(), QSize(267, 280));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form_->font().pointSize(), 8);
}

// Each rectangle is relative to the parent named in its row. Button2 is at (208, 20) in GroupBox1,
// itself at (8, 4), and so sits at (216, 24) on the form.
void OptionsTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("GroupBox1") << "GroupBox1" << "Form3" << QRect(8, 4, 250, 52) << " Default directory ";
    QTest::newRow("Edit1") << "Edit1" << "GroupBox1" << QRect(12, 20, 189, 21) << "";
    QTest::newRow("Button2") << "Button2" << "GroupBox1" << QRect(208, 20, 30, 21) << "...";
    QTest::newRow("Button3") << "Button3" << "Form3" << QRect(83, 192, 100, 25) << "&OK";
    QTest::newRow("GroupBox2") << "GroupBox2" << "Form3" << QRect(8, 64, 250, 113) << " More ";
    QTest::newRow("CheckBox2") << "CheckBox2" << "GroupBox2" << QRect(12, 24, 129, 17) << "auto-save MP3Tag";
    QTest::newRow("CheckBox1") << "CheckBox1" << "GroupBox2" << QRect(12, 48, 185, 17)
                               << "enable Tagvane shell extension";
    QTest::newRow("Button1") << "Button1" << "GroupBox2" << QRect(34, 74, 181, 25) << "remove from Registry";
    QTest::newRow("ComboBox1") << "ComboBox1" << "Form3" << QRect(104, 225, 154, 21) << "";
    QTest::newRow("CheckBox3") << "CheckBox3" << "Form3" << QRect(8, 254, 200, 17) << "also update ID3v2 tags";
}

void OptionsTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    auto* control = form_->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    if (qobject_cast<QCheckBox*>(control)) {
        // A check box grows to show its caption in a wider font, inside its group box.
        QCOMPARE(control->pos(), geometry.topLeft());
        QCOMPARE(control->height(), geometry.height());
        QVERIFY(control->width() >= geometry.width());
        QVERIFY(control->width() >= control->sizeHint().width());
        // QRect::right() is left + width - 1, so the strict comparison allows a box to reach the
        // last pixel column of its parent: CheckBox1 at x 12 in a group 250 wide may be 238 wide,
        // ending at 249.
        QVERIFY(control->geometry().right() < control->parentWidget()->width());
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    // A combo box matches none of the casts below and leaves the text empty, as its row expects.
    // Check boxes are read through QAbstractButton.
    QString text;
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        text = box->title();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        text = button->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        text = edit->text();
    }
    QCOMPARE(text, caption);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QVERIFY(!box->isChecked());
    }
}

// Eight Tab presses from Edit1 go once round the form; the last entry is Edit1 again, which shows
// that the chain closes and no other control takes the focus.
void OptionsTest::tabOrder() {
    showActive();
    form_->Edit1->setFocus();
    const QStringList expected = {"Button2", "Button3", "CheckBox2", "CheckBox1", "Button1", "ComboBox1", "CheckBox3", "Edit1"};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

// FOLDER stands for the test's own temporary folder. The rows are built before init() runs for
// them, so the real path can only be put in by the test.
void OptionsTest::leavingTheFolderBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");

    QTest::newRow("an existing folder") << "FOLDER" << true;
    QTest::newRow("an existing folder with a final slash") << "FOLDER/" << true;
    QTest::newRow("the root") << "/" << true;
    QTest::newRow("no such folder") << "FOLDER/missing" << false;
    QTest::newRow("a file") << "FOLDER/file.mp3" << false;
    QTest::newRow("any text") << "hello" << false;
}

void OptionsTest::leavingTheFolderBox() {
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    // Makes FOLDER/file.mp3 exist, so that its row is refused for being a file and not for being
    // missing.
    QFile file(folders_->filePath("file.mp3"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    typed.replace("FOLDER", folders_->path());

    showActive();
    form_->Edit1->setFocus();
    QTest::keyClicks(form_->Edit1, typed);
    // The check happens on losing the focus. Tab must still reach Button2 when the text is thrown
    // away, so a bad folder does not hold the user in the box.
    QTest::keyClick(form_->Edit1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->Button2);
    QCOMPARE(form_->Edit1->text(), kept ? typed : QString());
}

// A mouse press moves the focus to the button before the release triggers its click, so the folder
// box is checked and emptied first. The handlers of Button2 and Button3 both depend on that order
// to find the box already empty.
void OptionsTest::clickingAButtonEmptiesABadFolderFirst() {
    showActive();
    // A start value that differs from empty, so a browser that never opens fails the test.
    QString seenByBrowser = "not asked";
    dialogs_.onBrowse = [&] { seenByBrowser = form_->Edit1->text(); };

    form_->Edit1->setFocus();
    QTest::keyClicks(form_->Edit1, "/no/such/folder");
    QTest::mouseClick(form_->Button2, Qt::LeftButton);
    QCOMPARE(seenByBrowser, QString());  // emptied before the browser opened
    QCOMPARE(form_->Edit1->text(), QString());

    form_->Edit1->setFocus();
    QTest::keyClicks(form_->Edit1, "/no/such/folder");
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(form_->Edit1->text(), QString());
    QVERIFY(!form_->isVisible());
    QVERIFY(!Stored("DefaultDir"));
    QCOMPARE(hostCalls_, QStringList());
}

void OptionsTest::folderBrowser_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("confirmed") << true << "/chosen/folder";
    QTest::newRow("cancelled") << false << "typed text";
}

// Uses setText() and click(), which move no focus, so "typed text" survives although it is no
// folder; only a confirmed choice replaces it. nullopt stands for a cancelled browser.
void OptionsTest::folderBrowser() {
    QFETCH(bool, confirmed);
    QFETCH(QString, expected);

    form_->Edit1->setText("typed text");
    dialogs_.folders.push_back(confirmed ? std::optional<QString>("/chosen/folder") : std::nullopt);
    form_->Button2->click();
    QCOMPARE(dialogs_.log, QStringList{"browse: Please select a folder..."});
    QCOMPARE(form_->Edit1->text(), expected);
}

void OptionsTest::okButton_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");

    QTest::newRow("an existing folder") << "FOLDER" << true;
    QTest::newRow("stored as typed, final slash and all") << "FOLDER/" << true;
    QTest::newRow("no such folder") << "FOLDER/missing" << false;
    QTest::newRow("empty") << "" << false;
}

// click() leaves the focus alone, so unlike after a real mouse click the missing folder is still
// in the box when the handler runs. The handler has to refuse it itself, yet hide the form in each
// of these cases.
void OptionsTest::okButton() {
    QFETCH(QString, text);
    QFETCH(bool, stored);
    text.replace("FOLDER", folders_->path());

    form_->show();
    form_->Edit1->setText(text);
    form_->Button3->click();
    QVERIFY(!form_->isVisible());
    QCOMPARE(Stored("DefaultDir"), stored);
    if (stored) {
        QCOMPARE(StoredText("DefaultDir"), text);
        QCOMPARE(hostCalls_, QStringList{"open folder: " + text});
    } else {
        QCOMPARE(hostCalls_, QStringList());
    }
}

void OptionsTest::checkBoxesStoreAndCallTheHost_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("hostCalls");  // for checking, then unchecking

    QTest::newRow("auto-save") << "CheckBox2" << "AutoTag" << QStringList();
    QTest::newRow("update ID3v2") << "CheckBox3" << "UpdateID3v2" << QStringList();
    QTest::newRow("shell extension") << "CheckBox1" << "ShellExt" << QStringList{"enable", "disable"};
}

void OptionsTest::checkBoxesStoreAndCallTheHost() {
    QFETCH(QString, box);
    QFETCH(QString, setting);
    QFETCH(QStringList, hostCalls);
    const QByteArray name = setting.toLatin1();

    showActive();
    auto* checkBox = form_->findChild<QCheckBox*>(box);
    QTest::mouseClick(checkBox, Qt::LeftButton);
    QVERIFY(checkBox->isChecked());
    QVERIFY(StoredBool(name));
    QTest::keyClick(checkBox, Qt::Key_Space);  // the focus came with the click
    QVERIFY(!checkBox->isChecked());
    QVERIFY(Stored(name));
    QVERIFY(!StoredBool(name));
    QCOMPARE(hostCalls_, hostCalls);
}

// setChecked() emits toggled but not clicked. Tying the store to toggled would make each of these
// calls write a setting.
void OptionsTest::settingABoxFromTheProgramStoresNothing() {
    form_->CheckBox1->setChecked(true);
    form_->CheckBox2->setChecked(true);
    form_->CheckBox3->setChecked(true);
    QVERIFY(!RegTools::SettingsKeyExists(kVendor, kProduct));
    QCOMPARE(hostCalls_, QStringList());
}

void OptionsTest::shellBoxKeepsItsStateWhenRegisteringFails() {
    failRegistering_ = true;
    form_->CheckBox1->setChecked(true);  // as a click has done before its handler runs
    // Called directly, not through a click, so that the exception reaches the test and does not
    // pass through Qt's signal code.
    QVERIFY_THROWS_EXCEPTION(RegTools::EWriteError, form_->CheckBox1Click());
    QVERIFY(form_->CheckBox1->isChecked());
    QCOMPARE(hostCalls_, QStringList{"enable"});
    QVERIFY(!Stored("ShellExt"));  // the error ended the handler before the store
}

void OptionsTest::storeErrorOfAClickShowsTheErrorBox_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("auto-save") << "CheckBox2";
    QTest::newRow("shell extension") << "CheckBox1";
    QTest::newRow("update ID3v2") << "CheckBox3";
}

// A click whose handler meets a store that cannot be written: the error box shows the
// error, and nothing is raised through Qt's signal code.
void OptionsTest::storeErrorOfAClickShowsTheErrorBox() {
    QFETCH(QString, box);
    // The store's folder would have to lie below a plain file.
    const QString blocker = config_->path() + "/blocker";
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Creating a folder below a plain file fails whatever rights the user has, even for root. The
    // form exists already, so the test also needs the store to look the variable up at the click;
    // the next init() sets it back to a fresh folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + "/config"));

    showActive();
    auto* checkBox = form_->findChild<QCheckBox*>(box);
    QTest::mouseClick(checkBox, Qt::LeftButton);
    QCOMPARE(dialogs_.Shown("error:").size(), 1);
    QVERIFY(form_->isVisible());
}

void OptionsTest::removeFromRegistry_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void OptionsTest::removeFromRegistry() {
    QFETCH(bool, yes);
    form_->show();
    form_->CheckBox1->click();
    form_->CheckBox2->click();
    form_->Edit1->setText(folders_->path());
    // The click on CheckBox1 has logged "enable"; it is cleared so that only what Button1 causes
    // is compared.
    hostCalls_.clear();

    dialogs_.answers.push_back(yes);
    form_->Button1->click();
    QCOMPARE(dialogs_.log, QStringList{"confirm: Do you want to remove all Tagvane registry entries?"});
    QCOMPARE(RegTools::SettingsKeyExists(kVendor, kProduct), !yes);
    QCOMPARE(hostCalls_, yes ? QStringList{"disable"} : QStringList());
    // The dialog stays open and its controls keep their state.
    QVERIFY(form_->isVisible());
    QVERIFY(form_->CheckBox1->isChecked());
    QVERIFY(form_->CheckBox2->isChecked());
    QCOMPARE(form_->Edit1->text(), folders_->path());
}

void OptionsTest::enterAndEscapePressNothing_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");

    for (const char* focus : {"Edit1", "Button2", "Button3", "CheckBox2", "CheckBox1", "Button1"}) {
        QTest::addRow("Return in %s", focus) << focus << int(Qt::Key_Return);
        QTest::addRow("Enter in %s", focus) << focus << int(Qt::Key_Enter);
        QTest::addRow("Escape in %s", focus) << focus << int(Qt::Key_Escape);
    }
}

// A plain QDialog presses its default button on Return and closes on Escape; this form must do
// neither from any of the listed controls.
void OptionsTest::enterAndEscapePressNothing() {
    QFETCH(QString, focus);
    QFETCH(int, key);

    form_->Edit1->setText(folders_->path());  // "&OK" would store this
    showActive();
    auto* target = form_->findChild<QWidget*>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QTest::qWait(150);  // longer than a button's animated click
    QVERIFY(form_->isVisible());
    QVERIFY(!RegTools::SettingsKeyExists(kVendor, kProduct));
    QCOMPARE(dialogs_.log, QStringList());
    QCOMPARE(hostCalls_, QStringList());
    QVERIFY(!form_->CheckBox1->isChecked());
    QVERIFY(!form_->CheckBox2->isChecked());
}

// Closing must neither delete the form nor reset it: text and box are found unchanged when it is
// shown again, and the spy would have counted a destroyed signal.
void OptionsTest::closingOnlyHides() {
    QSignalSpy destroyed(form_.get(), &QObject::destroyed);
    form_->show();
    form_->Edit1->setText("/not/stored");
    form_->CheckBox2->click();
    QVERIFY(form_->close());
    QVERIFY(!form_->isVisible());
    form_->show();
    QCOMPARE(form_->Edit1->text(), QString("/not/stored"));
    QVERIFY(form_->CheckBox2->isChecked());
    QCOMPARE(destroyed.count(), 0);
}

QTEST_MAIN(OptionsTest)
#include "options_test.moc"
