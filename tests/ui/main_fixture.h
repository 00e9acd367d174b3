// Shared pieces of the main-window tests: MP3 files made from bytes, a private settings
// store and home folder, and a started window whose questions a FakeDialogs answers.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "ui/qt/Application.h"
#include "ui/qt/MainForm.h"
#include "ui/qt/InfoForm.h"
#include "ui/qt/OptionsForm.h"

namespace MainTest {

using namespace QtUi;

// One MPEG-1 Layer III frame header: 128 kbit/s, 44.1 kHz, stereo, no CRC; frames of 417 bytes.
inline QByteArray Frames(int count) {
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    QByteArray data;
    for (int i = 0; i < count; ++i) {
        data += frame;
    }
    return data;
}

inline QByteArray Field(const QByteArray& text, int size) {
    QByteArray field = text.left(size);
    field.append(QByteArray(size - field.size(), '\0'));
    return field;
}

struct TagBytes {
    QByteArray title, artist, album, year, comment;
    int track = 0;        // 0: a 30-byte comment without a track
    int genre = 255;
};

// The 128-byte block: "TAG", 30 title, 30 artist, 30 album, 4 year, 28/30 comment, track, genre.
inline QByteArray Tag(const TagBytes& t) {
    QByteArray block = "TAG" + Field(t.title, 30) + Field(t.artist, 30) + Field(t.album, 30) +
                       Field(t.year, 4);
    if (t.track > 0) {
        block += Field(t.comment, 28) + char(0) + char(t.track);
    } else {
        block += Field(t.comment, 30);
    }
    block += char(t.genre);
    return block;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// The last 128 bytes, or empty when the file has no tag.
inline QByteArray TagOf(const QString& path) {
    const QByteArray data = ReadBytes(path);
    if (data.size() <= 128 || !data.right(128).startsWith("TAG")) {
        return {};
    }
    return data.right(128);
}

// The file's permission bits (owner, group, others), without the ones Qt works out for the
// user running the test.
inline QFile::Permissions Mode(const QString& path) {
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

inline QByteArray TitleOf(const QByteArray& tag) { return tag.mid(3, 30); }
inline QByteArray ArtistOf(const QByteArray& tag) { return tag.mid(33, 30); }
inline QByteArray AlbumOf(const QByteArray& tag) { return tag.mid(63, 30); }
inline QByteArray YearOf(const QByteArray& tag) { return tag.mid(93, 4); }

// A private home folder and settings store for each test function.
class TSandbox {
public:
    TSandbox() {
        home = dir.path() + "/home";
        music = home + "/music";
        QDir().mkpath(music);
        QDir().mkpath(dir.path() + "/config");
        QDir().mkpath(dir.path() + "/data");
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (dir.path() + "/data").toLocal8Bit());
    }
    QString File(const QString& name) const { return music + "/" + name; }
    QString Mp3(const QString& name, const TagBytes* tag = nullptr, int frames = 8) const {
        const QString path = File(name);
        WriteBytes(path, Frames(frames) + (tag != nullptr ? Tag(*tag) : QByteArray()));
        return path;
    }

    QTemporaryDir dir;
    QString home;
    QString music;
};

// A started window: shown, first activation done, with both dialogs.
struct TStarted {
    explicit TStarted(std::vector<std::string> args = {}, bool firstRunYes = false,
                      std::deque<bool> extraAnswers = {}) {
        dialogs.answers.push_back(firstRunYes);
        for (bool a : extraAnswers) {
            dialogs.answers.push_back(a);
        }
        static_cast<TApplication*>(qApp)->SetDialogs(&dialogs);
        form1 = std::make_unique<TForm1>(dialogs, std::move(args));
        form3 = std::make_unique<TForm3>(dialogs, form1->OptionsHost());
        form4 = std::make_unique<TForm4>(dialogs);
        form1->SetForms(form3.get(), form4.get());
        form1->show();
        form1->activateWindow();
        if (!QTest::qWaitForWindowActive(form1.get())) {
            qWarning("window did not become active");
        }
    }
    ~TStarted() {
        form1->hide();
        static_cast<TApplication*>(qApp)->SetDialogs(nullptr);
    }
    TForm1& w() { return *form1; }
    // The row of the file list whose text is name.
    int Row(const QString& name) {
        const auto items = form1->CheckListBox1->findItems(name, Qt::MatchExactly);
        return items.isEmpty() ? -1 : form1->CheckListBox1->row(items.first());
    }
    // Clicks an entry of the file list as a user does.
    void ClickEntry(const QString& name) {
        auto* list = form1->CheckListBox1;
        QListWidgetItem* item = list->item(Row(name));
        QVERIFY(item != nullptr);
        const QRect r = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
    }
    // Toggles an entry's check box with the space key, as a user does.
    void ToggleCheck(const QString& name) {
        ClickEntry(name);
        QTest::keyClick(form1->CheckListBox1, Qt::Key_Space);
    }
    // Replaces a field's text by typing, as a user does.
    static void Retype(QWidget* field, const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    FakeDialogs dialogs;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;
};

inline std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace MainTest

// A Qt Test main whose application catches handler errors like the program's.
#define MAIN_TEST_MAIN(TestClass)                   \
    int main(int argc, char** argv) {               \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
        QtUi::TApplication app(argc, argv);         \
        app.setAttribute(Qt::AA_Use96Dpi, true);    \
        TestClass tc;                               \
        QTEST_SET_MAIN_SOURCE_PATH                  \
        return QTest::qExec(&tc, argc, argv);       \
    }
