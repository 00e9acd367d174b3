// The main window on a real X server with a window manager (run-under-openbox.sh): the real
// message boxes, the focus that the manager takes away and gives back, and input that
// reaches the program through the server (xdotool), as a user's does.
#include <QMessageBox>
#include <QPointer>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include <QToolTip>

#include "id3v2_fixture.h"
#include "main_fixture.h"
#include "services/RegTools.h"

using namespace MainTest;

namespace {

const TagBytes kFirst{"Title", "Artist", "Album", "1999", "Comment", 5, 17};
const TagBytes kSecond{"Two", "Artist2", "Album2", "2002", "c2", 2, 8};
constexpr int kTimeout = 10000;  // ms; a loaded machine may be slow, a failure is not

// The desktop's real boxes; what they asked is logged, and "check: NAME" when an
// entry's check mark changes.
class TRecordingDialogs : public QtUi::TDesktopDialogs {
public:
    QStringList log;
    bool Confirm(const std::string& text) override {
        log << "confirm: " + QString::fromStdString(text);
        return TDesktopDialogs::Confirm(text);
    }
    bool Warn(const std::string& text) override {
        log << "warn: " + QString::fromStdString(text);
        return TDesktopDialogs::Warn(text);
    }
    void Inform(const std::string& text) override {
        log << "inform: " + QString::fromStdString(text);
        TDesktopDialogs::Inform(text);
    }
    void ShowError(const std::string& text) override {
        log << "error: " + QString::fromStdString(text);
        TDesktopDialogs::ShowError(text);
    }
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override {
        log << "open";
        return std::nullopt;
    }
    std::optional<std::string> BrowseFolder(const std::string&) override { return std::nullopt; }
    void OpenDocument(const std::string&) override {}
    void OpenLocalFile(const std::string&) override {}
    int Count(const QString& prefix) const {
        return int(std::count_if(log.begin(), log.end(), [&](const QString& e) { return e.startsWith(prefix); }));
    }
};

// Input through the X server, by the XTEST extension.
void Xdotool(const QStringList& args) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

void ClickAt(QWidget* widget, QPoint local) {
    const QPoint global = widget->mapToGlobal(local);
    // --sync waits for the pointer to move: it must not be there already.
    Xdotool({"mousemove", QString::number(global.x() + 1), QString::number(global.y() + 1)});
    Xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
    Xdotool({"click", "1"});
}

void Click(QWidget* widget) { ClickAt(widget, widget->rect().center()); }

void Key(const QString& keys) { Xdotool({"key", "--clearmodifiers", keys}); }

void Type(const QString& text) { Xdotool({"type", "--delay", "30", text}); }

// One notch of the wheel with the pointer over the middle of widget: down, towards the next
// entry of a list (+1), or up (-1).
void WheelOver(QWidget* widget, int step) {
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    Xdotool({"mousemove", QString::number(global.x() + 1), QString::number(global.y() + 1)});
    Xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
    Xdotool({"click", step > 0 ? "5" : "4"});
}

// The whole screen, window manager's frames included, as name.png in the folder that
// TAGVANE_X11_SHOTS names (when set), to look at.
void Screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("TAGVANE_X11_SHOTS");
    if (!folder.isEmpty()) {
        QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + ".png"));
    }
}

// Answers the next message boxes, one key sequence each, once the window manager has made
// each the active window; each box's text goes to seen before its answer.
void AnswerBoxes(const QStringList& keys, const std::function<void(const QString&)>& seen) {
    auto* timer = new QTimer(qApp);
    auto answered = std::make_shared<QPointer<QMessageBox>>();
    auto count = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (*answered != nullptr && (*answered)->isVisible()) {
            return;  // the box answered last is still closing
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || !box->isActiveWindow()) {
            return;
        }
        *answered = box;
        seen(box->text());
        Key(keys.at((*count)++));
        if (*count == keys.size()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(50);
}

void AnswerBoxes(const QStringList& keys, QStringList* seen) {
    AnswerBoxes(keys, [seen](const QString& text) { *seen << text; });
}

void AnswerNextBox(const QString& keys, QString* seen) {
    AnswerBoxes({keys}, [seen](const QString& text) { *seen = text; });
}

// A started window with the desktop's boxes; first run done unless asked for.
struct TXStarted {
    explicit TXStarted(std::vector<std::string> args, bool firstRun = false) {
        if (!firstRun) {
            RegTools::CreateSettingsKey("quillfen", "Tagvane");
        }
        static_cast<TApplication*>(qApp)->SetDialogs(&dialogs);
        form1 = std::make_unique<TForm1>(dialogs, std::move(args));
        form3 = std::make_unique<TForm3>(dialogs, form1->OptionsHost());
        form4 = std::make_unique<TForm4>(dialogs);
        form1->SetForms(form3.get(), form4.get());
        // The model shows every toggle, the program's too (the list's own signal is quiet then).
        QObject::connect(form1->CheckListBox1->model(), &QAbstractItemModel::dataChanged, form1.get(),
                         [this](const QModelIndex& index, const QModelIndex&, const QList<int>& roles) {
                             if (roles.isEmpty() || roles.contains(Qt::CheckStateRole)) {
                                 dialogs.log << "check: " + index.data().toString();
                             }
                         });
    }
    void Show() {
        form1->show();
        QVERIFY(QTest::qWaitForWindowActive(form1.get(), kTimeout));
        QTRY_VERIFY_WITH_TIMEOUT(!w().StatusText(0).isEmpty(), kTimeout);  // the start step ran
    }
    ~TXStarted() {
        form1->hide();
        static_cast<TApplication*>(qApp)->SetDialogs(nullptr);
    }
    TForm1& w() { return *form1; }
    int Row(const QString& name) {
        const auto items = form1->CheckListBox1->findItems(name, Qt::MatchExactly);
        return items.isEmpty() ? -1 : form1->CheckListBox1->row(items.first());
    }
    void ClickEntry(const QString& name) {
        auto* list = form1->CheckListBox1;
        const QRect r = list->visualItemRect(list->item(Row(name)));
        ClickAt(list->viewport(), r.center() + QPoint(20, 0));
    }
    void ClickCheckBox(const QString& name) {
        auto* list = form1->CheckListBox1;
        ClickAt(list->viewport(), list->CheckBoxRect(Row(name)).center());
    }
    void WaitForFocus(QWidget* field) {
        QTRY_VERIFY_WITH_TIMEOUT(form1->isActiveWindow(), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, kTimeout);
    }

    TRecordingDialogs dialogs;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;
};

// Files a (year 1999) and b in the music folder; the window started on a.
struct TTwoFiles {
    TSandbox sandbox;
    QString a = sandbox.Mp3("a.mp3", &kFirst);
    QString b = sandbox.Mp3("b.mp3", &kSecond);
    QByteArray aTag = TagOf(a);
    TXStarted s{{Bytes(a)}};
    TTwoFiles() { s.Show(); }
    TForm1& w() { return s.w(); }
    // Clicks into a field, presses keys there, then types text.
    void TypeInto(QWidget* field, const QStringList& keys, const QString& text) {
        Click(field);
        s.WaitForFocus(field);
        for (const QString& key : keys) {
            Key(key);
        }
        Type(text);
    }
};

}  // namespace

class MainX11Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startUpAsksFirstRunThenShowsTheFile();
    void yearErrorBoxThenEscapeRestoresTheYear();
    void halfFilledYearNeverReachesTheFile();
    void leavingAChangedTagAsks_data();
    void leavingAChangedTagAsks();
    void checkBoxOfAnotherEntrySelectsItFirst();
    void boxesStepFromTheShownValueAndTheWheelNeedsTheFocus();
    void windowManagerOffersNoMaximise();
    void id3v2PanelStatesAndToolTip();
    void id3v2BatchFillByItsAccessKey();
};

void MainX11Test::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QSKIP("needs an X server with a window manager (run-under-openbox.sh)");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        QSKIP("xdotool is not installed");
    }
}

void MainX11Test::startUpAsksFirstRunThenShowsTheFile() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a.mp3", &kFirst);
    sandbox.Mp3("b.mp3", &kSecond);
    TXStarted s({Bytes(a)}, true);
    QString asked;
    AnswerNextBox(QStringLiteral("Escape"), &asked);  // any way out but Yes is No
    s.Show();
    QVERIFY(asked.startsWith("Welcome to Tagvane!"));
    QVERIFY(!RegTools::ReadSettingBool("quillfen", "Tagvane", "ShellExt"));
    // The manager framed the window; it keeps its caption and its fixed client size.
    QCOMPARE(s.w().windowTitle(), QString("Tagvane"));
    QVERIFY(s.w().frameGeometry().height() > s.w().geometry().height());
    QCOMPARE(s.w().size(), QSize(464, 447));
    QCOMPARE(s.w().Edit1->text(), QString("Title"));
    QCOMPARE(s.w().MaskEdit1->YearText(), QString("1999"));
    QCOMPARE(s.w().CheckListBox1->currentRow(), s.Row("a.mp3"));
    QCOMPARE(s.w().StatusText(0), QString("2 File(s) in folder"));
    QCOMPARE(s.w().StatusText(1), QString("a.mp3"));
    QVERIFY(!s.w().TagChanged);
    QCOMPARE(QApplication::focusWidget(), s.w().SpeedButton1);
}

void MainX11Test::yearErrorBoxThenEscapeRestoresTheYear() {
    TTwoFiles t;
    TXStarted& s = t.s;
    t.TypeInto(s.w().MaskEdit1, {"ctrl+a", "BackSpace"}, "19");
    QTRY_COMPARE_WITH_TIMEOUT(s.w().MaskEdit1->YearText(), QString("19  "), kTimeout);
    // Leaving for Album: the box, then the focus comes back to the field from the box.
    QString box;
    AnswerNextBox(QStringLiteral("Return"), &box);
    Click(s.w().Edit3);
    QTRY_VERIFY_WITH_TIMEOUT(!box.isEmpty(), kTimeout);
    QVERIFY(box.contains("is not a valid year"));
    s.WaitForFocus(s.w().MaskEdit1);
    // Escape gives back what the field held before the typing, not the half-filled text.
    Key("Escape");
    QTRY_COMPARE_WITH_TIMEOUT(s.w().MaskEdit1->YearText(), QString("1999"), kTimeout);
    // The first click on ">" moves on; the question's Yes writes the year as it was.
    QString question;
    AnswerNextBox(QStringLiteral("Return"), &question);
    Click(s.w().Button6);
    QTRY_COMPARE_WITH_TIMEOUT(s.w().StatusText(1), QString("b.mp3"), kTimeout);
    QCOMPARE(question, QString("ID3-Tag changed! Save?"));
    QCOMPARE(YearOf(TagOf(t.a)), QByteArray("1999"));
    QCOMPARE(s.dialogs.Count("error:"), 1);
}

void MainX11Test::halfFilledYearNeverReachesTheFile() {
    TTwoFiles t;
    TXStarted& s = t.s;
    t.TypeInto(s.w().MaskEdit1, {"ctrl+a", "BackSpace"}, "19");
    // Each click on ">" is refused with the box while the year is half filled.
    for (int i = 1; i <= 2; ++i) {
        QString box;
        AnswerNextBox(QStringLiteral("Return"), &box);
        Click(s.w().Button6);
        QTRY_VERIFY_WITH_TIMEOUT(!box.isEmpty(), kTimeout);
        s.WaitForFocus(s.w().MaskEdit1);
        QCOMPARE(s.dialogs.Count("error:"), i);
        QCOMPARE(s.w().StatusText(1), QString("a.mp3"));
    }
    // Closing through the manager (Alt+F4): Yes to the question cannot save a half year.
    QStringList boxes;
    AnswerBoxes({"Return", "Return"}, &boxes);
    Key("alt+F4");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 2, kTimeout);
    QCOMPARE(boxes[0], QString("ID3-Tag changed! Save?"));
    QVERIFY(boxes[1].contains("is not a valid year"));
    QTRY_VERIFY_WITH_TIMEOUT(s.w().isActiveWindow(), kTimeout);
    QVERIFY(s.w().isVisible());
    QCOMPARE(TagOf(t.a), t.aTag);
}

void MainX11Test::leavingAChangedTagAsks_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("albumOnDisk");
    QTest::newRow("Yes writes") << "Return" << QByteArray("AlbumX");
    QTest::newRow("No drops") << "Escape" << QByteArray("Album");
}

void MainX11Test::leavingAChangedTagAsks() {
    QFETCH(QString, answer);
    QFETCH(QByteArray, albumOnDisk);
    TTwoFiles t;
    TXStarted& s = t.s;
    t.TypeInto(s.w().Edit3, {"End"}, "X");
    QTRY_VERIFY_WITH_TIMEOUT(s.w().TagChanged, kTimeout);
    QString question;
    AnswerNextBox(answer, &question);
    s.ClickEntry("b.mp3");
    QTRY_COMPARE_WITH_TIMEOUT(s.w().StatusText(1), QString("b.mp3"), kTimeout);
    QCOMPARE(question, QString("ID3-Tag changed! Save?"));
    QCOMPARE(AlbumOf(TagOf(t.a)), Field(albumOnDisk, 30));
    QCOMPARE(s.w().Edit1->text(), QString("Two"));
    QCOMPARE(s.w().CheckListBox1->currentRow(), s.Row("b.mp3"));
    QVERIFY(!s.w().TagChanged);
    s.WaitForFocus(s.w().CheckListBox1);
}

void MainX11Test::checkBoxOfAnotherEntrySelectsItFirst() {
    TTwoFiles t;
    TXStarted& s = t.s;
    t.TypeInto(s.w().Edit3, {"End"}, "X");
    QTRY_VERIFY_WITH_TIMEOUT(s.w().TagChanged, kTimeout);
    QString question;
    AnswerNextBox(QStringLiteral("Return"), &question);
    s.dialogs.log.clear();
    s.ClickCheckBox("b.mp3");
    QTRY_COMPARE_WITH_TIMEOUT(s.w().CheckedCount, 1, kTimeout);
    // The selection change and its question came first, then the toggle.
    QCOMPARE(s.dialogs.log, QStringList({"confirm: ID3-Tag changed! Save?", "check: b.mp3"}));
    QCOMPARE(AlbumOf(TagOf(t.a)), Field("AlbumX", 30));
    QCOMPARE(s.w().CheckListBox1->currentRow(), s.Row("b.mp3"));
    QCOMPARE(s.w().CheckListBox1->item(s.Row("b.mp3"))->checkState(), Qt::Checked);
    QCOMPARE(s.w().StatusText(1), QString("b.mp3"));
    QCOMPARE(s.w().Edit1->text(), QString("Two"));
    QCOMPARE(TagOf(t.b), Tag(kSecond));
    // A second click on the same box, now the selected entry's, only toggles it.
    s.ClickCheckBox("b.mp3");
    QTRY_COMPARE_WITH_TIMEOUT(s.w().CheckedCount, 0, kTimeout);
    QCOMPARE(s.dialogs.log.size(), 3);
}

void MainX11Test::boxesStepFromTheShownValueAndTheWheelNeedsTheFocus() {
    TTwoFiles t;  // a: track 5, genre Rock
    QComboBox* genre = t.w().ComboBox1;
    QComboBox* track = t.w().ComboBox2;
    QCOMPARE(genre->currentText(), QString("Rock"));
    QCOMPARE(track->currentText(), QString("5"));
    const int rock = genre->findText("Rock", Qt::MatchExactly);
    Click(genre);
    t.s.WaitForFocus(genre);
    Key("Down");
    QTRY_COMPARE_WITH_TIMEOUT(genre->currentText(), genre->itemText(rock + 1), kTimeout);
    Screenshot("genre-down");
    // Over the Track box, which has no focus: nothing changes, the focus stays.
    WheelOver(track, +1);
    WheelOver(track, -1);
    QTest::qWait(200);
    QCOMPARE(track->currentText(), QString("5"));
    QCOMPARE(QApplication::focusWidget(), genre);
    // Over the focused Genre box: one step back to the shown value's entry.
    WheelOver(genre, -1);
    QTRY_COMPARE_WITH_TIMEOUT(genre->currentText(), QString("Rock"), kTimeout);
    Key("Down");
    QTRY_COMPARE_WITH_TIMEOUT(genre->currentText(), genre->itemText(rock + 1), kTimeout);
    Click(t.w().Button2);
    QTRY_VERIFY_WITH_TIMEOUT(!t.w().TagChanged, kTimeout);
    QCOMPARE(int(quint8(TagOf(t.a)[126])), 5);
    QVERIFY(int(quint8(TagOf(t.a)[127])) != 17);
}

// What the window tells the window manager: move, minimise and close, neither resize nor
// maximise (Motif hints), and what the manager then allows (openbox still draws the maximise
// button of its title layout, which then does nothing).
void MainX11Test::windowManagerOffersNoMaximise() {
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
        QSKIP("xprop is not installed (package x11-utils)");
    }
    TTwoFiles t;
    Screenshot("main-window");
    const auto property = [&](const char* name) {
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(t.w().winId()), name});
        xprop.waitForFinished(kTimeout);
        return QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
    };
    const QString actions = property("_NET_WM_ALLOWED_ACTIONS");
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions));
    QVERIFY2(actions.contains("_NET_WM_ACTION_MINIMIZE"), qPrintable(actions));
    QVERIFY2(!actions.contains("_NET_WM_ACTION_MAXIMIZE"), qPrintable(actions));
    QVERIFY2(!actions.contains("_NET_WM_ACTION_RESIZE"), qPrintable(actions));
    // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = flags, functions, decorations, ..."
    const QString motif = property("_MOTIF_WM_HINTS");
    const QStringList fields = motif.section('=', 1).split(',', Qt::SkipEmptyParts);
    QVERIFY2(fields.size() >= 3, qPrintable(motif));
    bool ok = false;
    const uint flags = fields[0].trimmed().toUInt(&ok, 16);
    const uint functions = fields[1].trimmed().toUInt(&ok, 16);
    const uint decorations = fields[2].trimmed().toUInt(&ok, 16);
    constexpr uint kFunctions = 0x1, kDecorations = 0x2;
    constexpr uint kFuncMaximize = 0x10, kFuncMinimize = 0x8, kFuncClose = 0x20;
    constexpr uint kDecorMenu = 0x10, kDecorMinimize = 0x20, kDecorMaximize = 0x40;
    QVERIFY2((flags & kFunctions) && (flags & kDecorations), qPrintable(motif));
    QVERIFY2(!(functions & kFuncMaximize) && (functions & kFuncMinimize) && (functions & kFuncClose),
             qPrintable(motif));
    QVERIFY2(!(decorations & kDecorMaximize) && (decorations & kDecorMinimize) && (decorations & kDecorMenu),
             qPrintable(motif));
}

// Each state of the ID3v2 panel as the user steps through the files, and a field's tool tip
// under the pointer.
void MainX11Test::id3v2PanelStatesAndToolTip() {
    TSandbox sandbox;
    const QString a = sandbox.Mp3("a none.mp3", &kFirst);
    Id3v2File(sandbox, "b unreadable.mp3", UnreadableId3v2());
    Id3v2File(sandbox, "c from.mp3", Id3v2("Real Title", "Real Artist"));
    Id3v2File(sandbox, "d matches.mp3", Id3v2("Real Title", "Real Artist"), &kId3v2Same);
    Id3v2File(sandbox, "e differs.mp3", Id3v2("Real Title", "Real Artist"), &kId3v2Other);
    TXStarted s{{Bytes(a)}};
    s.Show();
    const struct {
        const char* file;
        const char* panel;
        const char* shot;
    } states[] = {{"a none.mp3", "", "id3v2-none"},
                  {"b unreadable.mp3", "ID3v2 unreadable", "id3v2-unreadable"},
                  {"c from.mp3", "from ID3v2", "id3v2-from"},
                  {"d matches.mp3", "ID3v2 matches", "id3v2-matches"},
                  {"e differs.mp3", "ID3v2 differs", "id3v2-differs"}};
    for (const auto& state : states) {
        if (state.file != QString("a none.mp3")) {
            // Leaving a file whose fields came from its name or its ID3v2 tag asks: No.
            const bool asks = state.file == QString("c from.mp3") || state.file == QString("d matches.mp3");
            QString question;
            if (asks) {
                AnswerNextBox("n", &question);
            }
            s.ClickEntry(state.file);
            QTRY_COMPARE_WITH_TIMEOUT(s.w().StatusText(1), QString(state.file), kTimeout);
            QCOMPARE(question, asks ? QString("ID3-Tag changed! Save?") : QString());
        }
        QCOMPARE(s.w().StatusText(2), QString(state.panel));
        Screenshot(state.shot);
    }
    // The pointer rests on the title: its tip names the tag's title.
    const QPoint global = s.w().Edit1->mapToGlobal(s.w().Edit1->rect().center());
    Xdotool({"mousemove", QString::number(global.x() + 1), QString::number(global.y() + 1)});
    Xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kTimeout);
    QCOMPARE(QToolTip::text(), QString("ID3v2: Real Title"));
    Screenshot("id3v2-tool-tip");
}

// Alt+V presses "ID3&v2"; the question and the closing count are the desktop's own boxes.
void MainX11Test::id3v2BatchFillByItsAccessKey() {
    TSandbox sandbox;
    const QString a = Id3v2File(sandbox, "a.mp3", Id3v2("Real Title", "Real Artist"), &kId3v2Other);
    const QString b = sandbox.Mp3("b.mp3", &kSecond);
    const QByteArray bBefore = ReadBytes(b);
    TXStarted s{{Bytes(a)}};
    s.Show();
    Click(s.w().Button8);  // Select: both checked
    QTRY_COMPARE_WITH_TIMEOUT(s.w().CheckedCount, 2, kTimeout);
    QStringList seen;
    AnswerBoxes({"Return", "Return"}, &seen);  // Yes, then OK
    Key("alt+v");
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, kTimeout);
    QCOMPARE(seen[0], QString("Fill the ID3v1 tags of the checked files from their ID3v2 tags?"));
    QCOMPARE(seen[1], QString("1 file(s) without a readable ID3v2 tag were left as they are."));
    QTRY_COMPARE_WITH_TIMEOUT(s.w().CheckedCount, 0, kTimeout);
    QCOMPARE(TagOf(a), Tag(kId3v2Same));
    QCOMPARE(ReadBytes(b), bBefore);
}

MAIN_TEST_MAIN(MainX11Test)
#include "main_window_test.moc"
