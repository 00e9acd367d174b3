// Times the main window on a folder of many MP3 files: filling both lists, loading a file
// while stepping with the arrow keys, and a batch save and removal over every file; and, for
// comparison, tagvane-cli writing the same files.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "main_fixture.h"
#include "ui/qt/Application.h"
#include "ui/qt/MainForm.h"
#include "ui/qt/QtDesktop.h"

namespace {

// Answers every question with Yes, except the first-run offer.
class TYesDialogs : public Forms::IDialogs {
public:
    bool Confirm(const std::string& text) override { return text.rfind("Welcome", 0) != 0; }
    bool Warn(const std::string&) override { return true; }
    void Inform(const std::string&) override {}
    void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> BrowseFolder(const std::string&) override { return {}; }
    void OpenDocument(const std::string&) override {}
    void OpenLocalFile(const std::string&) override {}
    std::unique_ptr<Forms::IProgress> StartProgress(const std::string& label, int count) override {
        return QtUi::StartProgress(QApplication::activeWindow(), QString::fromStdString(label), count, 400);
    }
};

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QtUi::TApplication app(argc, argv);
    int files = 10000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--files") {
            files = QByteArray(argv[i + 1]).toInt();
        }
    }
    // A private home, music folder and settings store, as each window test has.
    MainTest::TSandbox sandbox;
    const QString& music = sandbox.music;
    MainTest::TagBytes tag;
    tag.genre = 17;
    constexpr int kFrames = 4;
    for (int i = 0; i < files; ++i) {
        tag.title = "Song " + QByteArray::number(i);
        sandbox.Mp3(QString("Artist %1 - Song %2.mp3").arg(i % 97).arg(i), &tag, kFrames);
    }
    if (QDir(music).entryList({"*.mp3"}, QDir::Files).size() != files) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }
    std::printf("folder: %d MP3 files of %d bytes\n", files,
                int(MainTest::Frames(kFrames).size() + MainTest::Tag(tag).size()));

    TYesDialogs dialogs;
    app.SetDialogs(&dialogs);
    QtUi::TForm1 w(dialogs, {});
    w.show();
    if (!QTest::qWaitForWindowActive(&w)) {
        std::fprintf(stderr, "window not active\n");
    }

    // Both lists, as the folder box fills them.
    std::vector<double> fill;
    for (int run = 0; run < 7; ++run) {
        w.CurrentFolder = QFile::encodeName(music + "/").toStdString();
        QElapsedTimer t;
        t.start();
        w.Logic().FillFileList();
        w.Logic().FillFolderList();
        fill.push_back(Ms(t));
    }
    std::printf("FillFileList + FillFolderList: median %.1f ms (%d runs; aim < 500 ms)\n",
                Median(fill), int(fill.size()));

    // Stepping with the arrow key: one keypress selects and loads the next file.
    QListWidget* list = w.CheckListBox1;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    std::vector<double> step;
    std::vector<double> load;
    for (int i = 0; i < 300 && i + 1 < list->count(); ++i) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(list, Qt::Key_Down);
        step.push_back(Ms(t));
        QElapsedTimer l;
        l.start();
        w.Logic().LoadCurrentFile();
        load.push_back(Ms(l));
    }
    std::printf("arrow key to the next file: median %.2f ms, max %.2f ms (%d steps)\n",
                Median(step), *std::max_element(step.begin(), step.end()), int(step.size()));
    std::printf("LoadCurrentFile: median %.2f ms, max %.2f ms (aim < 10 ms)\n", Median(load),
                *std::max_element(load.begin(), load.end()));

    // Batch save and removal over every file.
    QElapsedTimer c;
    c.start();
    QTest::mouseClick(w.Button8, Qt::LeftButton);
    std::printf("Select (check all %d): %.1f ms\n", w.CheckedCount, Ms(c));
    w.Edit2->setText("Batch Artist");
    QElapsedTimer s;
    s.start();
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    const double saveMs = Ms(s);
    std::printf("batch save: %d files in %.0f ms = %.0f files/s\n", files, saveMs,
                files / (saveMs / 1000.0));
    QTest::mouseClick(w.Button8, Qt::LeftButton);
    QElapsedTimer r;
    r.start();
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    const double removeMs = Ms(r);
    std::printf("batch remove: %d files in %.0f ms = %.0f files/s\n", files, removeMs,
                files / (removeMs / 1000.0));

    // The command-line tool on the same files, for comparison.
    QStringList args{"write", "--artist", "X"};
    for (const QString& name : QDir(music).entryList({"*.mp3"}, QDir::Files)) {
        args << music + "/" + name;
    }
    QProcess cli;
    QElapsedTimer k;
    k.start();
    cli.start(TAGVANE_CLI, args);
    cli.waitForFinished(-1);
    const double cliMs = Ms(k);
    std::printf("tagvane-cli write: %d files in %.0f ms = %.0f files/s (exit %d)\n", files, cliMs,
                files / (cliMs / 1000.0), cli.exitCode());
    w.hide();
    return 0;
}
