// The About dialog: its controls and pictures, the link labels under the pointer and when
// pressed, and the one way to close it.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QUrl>
#include <memory>

#include "FakeDialogs.h"
#include "Version.h"
#include "ui/qt/InfoForm.h"

using QtUi::TForm4;
using QtUi::TURLLabel;

// Drives the dialog as a user would and reads in dialogs_ what it asked of the desktop, so a
// pressed link leaves a log entry and opens nothing. Qt Test runs the private slots as tests, with
// init() before and cleanup() after each data row, and takes the rows from the slot of the same
// name ending in _data. Tests of layout and text leave the form hidden; those that use the
// pointer, keys or closing call showActive() first.
class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void readmeLinkFollowsItsLeadIn();
    void okButton();
    void pictures_data();
    void pictures();
    void linksOpenTheirTargets_data();
    void linksOpenTheirTargets();
    void readmeIsLookedUpBesideTheProgram_data();
    void readmeIsLookedUpBesideTheProgram();
    void linksLightUpUnderThePointer();
    void okCloses_data();
    void okCloses();
    void nothingElseCloses();

private:
    void showActive();

    // Stands before form_, which is built on it: members are destroyed in reverse order, so the
    // dialogs outlast the form.
    FakeDialogs dialogs_;
    std::unique_ptr<TForm4> form_;
};

// A new log and a new form for each row, so entries, focus or a closed window from one row cannot
// reach the next. The log is emptied before the form exists.
void AboutTest::init() {
    dialogs_ = FakeDialogs();
    form_ = std::make_unique<TForm4>(dialogs_);
}

// Qt Test calls this after a failed row too, so no window stays open to take the activation from
// the next one.
void AboutTest::cleanup() { form_.reset(); }

// The window system activates a window some time after show(), and shortcuts and focus depend on
// it, so the tests wait here before sending input.
void AboutTest::showActive() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void AboutTest::window() {
    QCOMPARE(form_->objectName(), QString("Form4"));
    QCOMPARE(form_->windowTitle(), QString("Info"));
    QCOMPARE(form_->size(), QSize(267, 343));
    // Equal limits mean that the user cannot resize the window, which the fixed positions below
    // rely on.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    // This flag switches off the default title bar hints, so the buttons that are not asked for
    // stay away. Having no close button goes with nothingElseCloses().
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// URLLabel1 has no row because its place depends on Label5; readmeLinkFollowsItsLeadIn() checks
// it. The text of Label1 is compared in pictures().
void AboutTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("caption");  // empty: not checked

    QTest::newRow("Label1") << "Label1" << 16 << "";
    QTest::newRow("Label2") << "Label2" << 32 << "";
    QTest::newRow("Label6") << "Label6" << 56 << "";
    QTest::newRow("Label3") << "Label3" << 72 << "";
    QTest::newRow("Label4") << "Label4" << 88 << "";
    QTest::newRow("Label5") << "Label5" << 110 << "For further information refer to";
    QTest::newRow("URLLabel2") << "URLLabel2" << 144 << "tagvane@example.org";
    QTest::newRow("URLLabel3") << "URLLabel3" << 160 << "www.example.org";
}

// The texts of the panel, one per line, centred at their heights.
void AboutTest::controls() {
    QFETCH(QString, name);
    QFETCH(int, top);
    QFETCH(QString, caption);

    QCOMPARE(form_->FlatPanel1->parentWidget(), form_.get());
    QCOMPARE(form_->FlatPanel1->geometry(), QRect(8, 64, 250, 190));
    auto* label = form_->FlatPanel1->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->y(), top);
    QVERIFY(label->x() > 0);
    // The panel is 250 wide and right() is the last column inside the label, so 249 still fits.
    QVERIFY(label->geometry().right() < 250);
    // Text widths differ with the system's font; a label narrower than its hint would cut its text
    // off.
    QVERIFY(label->width() >= label->sizeHint().width());
    // Label5 may share its line with the link, so it is not centred alone. For the others center()
    // rounds down: 100 wide at x 75 ends at 174 and has its centre at 124, hence the tolerance of
    // 1.
    if (name != "Label5") {
        QVERIFY(qAbs(label->geometry().center().x() - 125) <= 1);
    }
    if (!caption.isEmpty()) {
        QCOMPARE(label->text(), caption);
    }
}

void AboutTest::readmeLinkFollowsItsLeadIn() {
    const QRect leadIn = form_->Label5->geometry();
    const QRect link = form_->URLLabel1->geometry();
    QCOMPARE(form_->URLLabel1->text(), QString("readme.htm"));
    QCOMPARE(form_->URLLabel1->parentWidget(), form_->FlatPanel1);
    QVERIFY(link.right() < 250);
    // Both places are right, depending on how wide the font makes the lead-in: beside it, or one
    // line of 16 lower, at 126, which is still above the mail link at 144.
    if (link.top() == leadIn.top()) {
        QVERIFY(link.left() > leadIn.right());
    } else {
        QCOMPARE(link.top(), leadIn.top() + 16);
    }
}

void AboutTest::okButton() {
    QCOMPARE(form_->FlatButton1->parentWidget(), form_.get());
    // Lines up with the pictures: 194 + 64 is 258, the right edge of the banner, and top and
    // height are those of the logo.
    QCOMPARE(form_->FlatButton1->geometry(), QRect(194, 260, 64, 75));
    // The ampersand makes Alt+O the shortcut that okCloses() presses.
    QCOMPARE(form_->FlatButton1->text(), QString("&OK"));
    QVERIFY(form_->FlatButton1->isFlat());
}

void AboutTest::pictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("banner") << "Image1" << ":/images/banner.jpg" << QRect(8, 8, 250, 50);
    QTest::newRow("logo") << "Image2" << ":/images/logo.jpg" << QRect(8, 260, 180, 75);
}

void AboutTest::pictures() {
    QFETCH(QString, name);
    QFETCH(QString, resource);
    QFETCH(QRect, geometry);

    // Reads the resource apart from the label: its own pixel size must equal the label's, so the
    // picture is shown unscaled.
    QImageReader reader(resource);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), geometry.size());
    auto* picture = form_->findChild<QLabel*>(name);
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), geometry);
    QCOMPARE(picture->pixmap().size(), geometry.size());
    // Data and size are passed together, so the text need not end in a zero byte.
    QCOMPARE(form_->Label1->text(), QString("Tagvane %1 (%2)")
                                        .arg(QString::fromLatin1(kTagvaneVersion.data(), qsizetype(kTagvaneVersion.size())),
                                             QString::fromLatin1(kTagvaneReleaseDate.data(),
                                                                 qsizetype(kTagvaneReleaseDate.size()))));
}

void AboutTest::linksOpenTheirTargets_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("target");

    // Depends on where the test program lies, so it is worked out here. The address is built with
    // fromLocalFile() as FakeDialogs does, so that the log entry matches to the letter.
    const QString readme =
        QUrl::fromLocalFile(TForm4::ReadmePath(QCoreApplication::applicationDirPath())).toString();
    const std::pair<const char*, Qt::MouseButton> buttons[] = {
        {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}};
    for (const auto& [buttonName, button] : buttons) {
        QTest::addRow("readme, %s button", buttonName) << "URLLabel1" << int(button) << readme;
        QTest::addRow("mail, %s button", buttonName)
            << "URLLabel2" << int(button) << "mailto:tagvane@example.org";
        QTest::addRow("web, %s button", buttonName)
            << "URLLabel3" << int(button) << "https://www.example.org/";
    }
}

void AboutTest::linksOpenTheirTargets() {
    QFETCH(QString, link);
    QFETCH(int, button);
    QFETCH(QString, target);

    showActive();
    // A file target needs three slashes, meaning an absolute path and no host; mail and web
    // targets pass by the second half.
    QVERIFY(target.startsWith("file:///") || !target.startsWith("file:"));
    // The press alone opens the link; the release adds nothing.
    auto* label = form_->findChild<QWidget*>(link);
    QTest::mousePress(label, Qt::MouseButton(button));
    QCOMPARE(dialogs_.log, QStringList{"document: " + target});
    QTest::mouseRelease(label, Qt::MouseButton(button));
    QCOMPARE(dialogs_.log.size(), 1);
    QVERIFY(form_->isVisible());
}

void AboutTest::readmeIsLookedUpBesideTheProgram_data() {
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("beside the program") << true << false << "bin/readme.htm";
    QTest::newRow("installed layout") << false << true << "share/doc/tagvane/readme.htm";
    QTest::newRow("both: beside wins") << true << true << "bin/readme.htm";
    QTest::newRow("neither: beside") << false << false << "bin/readme.htm";
}

// Both folders exist in every row, so the files alone make the difference.
void AboutTest::readmeIsLookedUpBesideTheProgram() {
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);

    QTemporaryDir prefix;
    QDir root(prefix.path());
    QVERIFY(root.mkpath("bin"));
    QVERIFY(root.mkpath("share/doc/tagvane"));
    for (const auto& [wanted, path] : {std::pair{beside, "bin/readme.htm"},
                                       std::pair{installed, "share/doc/tagvane/readme.htm"}}) {
        if (wanted) {
            QFile file(root.filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // Compares text, so the installed path must come back without "bin/.." in it. With neither
    // file there, the path beside the program is still returned, and the link keeps a target.
    QCOMPARE(TForm4::ReadmePath(root.filePath("bin")), root.filePath(expected));
}

void AboutTest::linksLightUpUnderThePointer() {
    showActive();
    for (TURLLabel* link : {form_->URLLabel1, form_->URLLabel2, form_->URLLabel3}) {
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!link->font().underline());

        QTest::mouseMove(link, link->rect().center());
        // The enter event arrives through the event loop, so the colour is waited for. The
        // underline is then read at once and must have changed together with it.
        QTRY_COMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(link->font().underline());

        // A corner of the form itself: the panel starts at 8, 64 and the banner at 8, 8, so the
        // pointer is over no link.
        QTest::mouseMove(form_.get(), QPoint(2, 2));
        QTRY_COMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!link->font().underline());
    }
    QCOMPARE(dialogs_.log, QStringList());  // hovering opens nothing
}

void AboutTest::okCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("Alt+O") << "Alt+O";
    QTest::newRow("Space on the focused button") << "Space";
}

void AboutTest::okCloses() {
    QFETCH(QString, how);
    showActive();
    if (how == "click") {
        QTest::mouseClick(form_->FlatButton1, Qt::LeftButton);
    } else if (how == "Alt+O") {
        // Goes to the form, not the button, so the shortcut has to find the button by itself.
        QTest::keyClick(form_.get(), Qt::Key_O, Qt::AltModifier);
    } else {
        form_->FlatButton1->setFocus();
        QTest::keyClick(form_->FlatButton1, Qt::Key_Space);
    }
    QTRY_VERIFY(!form_->isVisible());
    // Closed, not destroyed: it shows again as it was.
    showActive();
    QCOMPARE(form_->Label5->text(), QString("For further information refer to"));
}

void AboutTest::nothingElseCloses() {
    showActive();
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    // Nothing can be waited for when nothing should happen; the pause gives a delayed close time
    // to show itself.
    QTest::qWait(50);
    QVERIFY(form_->isVisible());

    // A close request of the window manager, as its close key would send.
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    qApp->notify(form_.get(), &request);  // sendEvent would clear the spontaneous mark
    // A new event counts as accepted, so this proves that the form refused it. The spontaneous
    // mark is the difference from the program's own close() below.
    QVERIFY(!request.isAccepted());
    QVERIFY(form_->isVisible());

    // The program's own close (the application quitting) is not held up.
    QVERIFY(form_->close());
    QVERIFY(!form_->isVisible());
}

// Supplies main() with a QApplication. The class is declared in a .cpp file, so the moc output has
// to be included after it, or its meta-object would be undefined.
QTEST_MAIN(AboutTest)
#include "about_test.moc"
