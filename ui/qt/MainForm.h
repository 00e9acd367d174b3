// The main window (TForm1): folder and file lists, the tag fields of the current file, the
// stream info panel, and batch tagging of the checked files.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/qt/CheckListBox.h"
#include "ui/qt/QtControls.h"
#include "ui/forms/Main.h"
#include "ui/qt/YearEdit.h"
#include "ui/qt/OptionsForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;

namespace QtUi {

class TForm3;
class TForm4;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // args: the command-line arguments without the program's own path.
    TForm1(Forms::IDialogs& dialogs, std::vector<std::string> args, QWidget* parent = nullptr);
    ~TForm1() override;

    // The Options and About dialogs, created after this window; either may be absent.
    void SetForms(TForm3* form3, TForm4* form4);
    // What the Options dialog needs of this window.
    Forms::TOptionsHost OptionsHost() { return logic_.OptionsHost(); }
    // The folder the file-open dialog starts in.
    const std::string& OpenDialogFolder() const { return logic_.OpenDialogFolder(); }
    // The text of status panel 0, 1 or 2.
    QString StatusText(int panel) const;
    // The form logic behind the window (its handlers and routines).
    Forms::TForm1& Logic() { return logic_; }

private:
    // The dialogs and the form logic, which holds every handler (ui/forms/Main.h); the
    // window only builds the widgets from its description and passes its own events on.
    Forms::IDialogs& dialogs_;
    QtControls::TSystem system_;
    Forms::TForm1 logic_;

public:
    // Window state, held by the form logic.
    std::string& CurrentFile;
    std::string& CurrentFolder;
    bool& TagChanged;
    int& CheckedCount;

    // Controls, named as their objectName.
    QComboBox* ComboBox3 = nullptr;     // folder box
    QPushButton* Button4 = nullptr;     // "up"
    QPushButton* SpeedButton1 = nullptr;  // "..."
    QGroupBox* GroupBox2 = nullptr;     // " MP3-Tag "
    QLineEdit* Edit1 = nullptr;         // Song
    QLineEdit* Edit2 = nullptr;         // Artist
    QPushButton* Button10 = nullptr;    // "Flip"
    QPushButton* Button12 = nullptr;    // "ID3&v2"
    QLineEdit* Edit3 = nullptr;         // Album
    TYearEdit* MaskEdit1 = nullptr;     // Year
    QComboBox* ComboBox2 = nullptr;     // Track
    QLineEdit* Edit5 = nullptr;         // Comment
    QComboBox* ComboBox1 = nullptr;     // Genre
    QPushButton* Button3 = nullptr;     // "&Remove Tag"
    QPushButton* Button2 = nullptr;     // "Save &Tag"
    QGroupBox* GroupBox1 = nullptr;     // " MPEG Info "
    QLabel* Label18 = nullptr;          // Filesize
    QLabel* Label19 = nullptr;          // Length
    QLabel* Label20 = nullptr;          // Frames
    QLabel* Label21 = nullptr;          // Version
    QLabel* Label22 = nullptr;          // Bitrate
    QLabel* Label23 = nullptr;          // Frequency
    QLabel* Label24 = nullptr;          // Mode
    QLabel* Label25 = nullptr;          // Copyright
    QLabel* Label26 = nullptr;          // Original
    QLabel* Label27 = nullptr;          // Encoder (115 pixels, cut)
    QLabel* Label28 = nullptr;          // More
    TCheckListBox* CheckListBox1 = nullptr;
    QPushButton* Button7 = nullptr;     // "&Play File"
    QPushButton* Button8 = nullptr;     // "&Select"
    QPushButton* Button5 = nullptr;     // "<"
    QPushButton* Button6 = nullptr;     // ">"
    QPushButton* Button1 = nullptr;     // "&Info"
    QPushButton* Button11 = nullptr;    // "&Options"
    QPushButton* Button9 = nullptr;     // "&Exit"
    QStatusBar* StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls(Forms::TForm1Controls& c);
    void TakeControls();
    void AttachControls(const Forms::TForm1Controls& c);

    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
    // The controls as the form logic sees them.
    std::vector<std::unique_ptr<Forms::TControl>> controls_;
    bool shown_ = false;
    bool activated_ = false;
    bool closing_ = false;
};

}  // namespace QtUi
