// The main window (TForm1): folder and file lists, the tag fields of the current file, the
// stream info panel, and batch tagging of the checked files.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/CheckListBox.h"
#include "ui/YearEdit.h"
#include "ui/frmOptions.h"

class IDialogs;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class TForm3;
class TForm4;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // args: the command-line arguments without the program's own path.
    TForm1(IDialogs& dialogs, std::vector<std::string> args, QWidget* parent = nullptr);
    ~TForm1() override;

    // The Options and About dialogs, created after this window; either may be absent.
    void SetForms(TForm3* form3, TForm4* form4);
    // What the Options dialog needs of this window.
    TOptionsHost OptionsHost();
    // The folder the file-open dialog starts in.
    const std::string& OpenDialogFolder() const { return openDialogFolder_; }
    // The text of status panel 0 or 1.
    QString StatusText(int panel) const;
    // Progress of a long batch shows after this many milliseconds.
    void SetProgressDelay(int ms) { progressDelay_ = ms; }

    // Window state.
    std::string CurrentFile;
    std::string CurrentFolder;
    bool TagChanged = false;
    int CheckedCount = 0;

    // Controls, named as their objectName.
    QComboBox* ComboBox3 = nullptr;     // folder box
    QPushButton* Button4 = nullptr;     // "up"
    QPushButton* SpeedButton1 = nullptr;  // "..."
    QGroupBox* GroupBox2 = nullptr;     // " MP3-Tag "
    QLineEdit* Edit1 = nullptr;         // Song
    QLineEdit* Edit2 = nullptr;         // Artist
    QPushButton* Button10 = nullptr;    // "Flip"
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

    // Start-up.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void ClearDisplay();
    void LoadCurrentFile();

    // Navigation.
    void FillFileList();
    void FillFolderList();
    void UpdateNavButtons();
    void SpeedButton1Click();
    void ComboBox3Change();
    void Button4Click();
    void CheckListBox1Click();
    void Button5Click();
    void Button6Click();

    // Editing the current file.
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void MaskEdit1Change();
    void Edit5Change();
    void ComboBox1Change();
    void ComboBox2Change();
    void SaveCurrentTag();
    void ConfirmChanges();
    void Button2Click();
    void Button3Click();
    void Button10Click();
    void Button7Click();
    void CheckListBox1DblClick();
    void Button9Click();
    void FormCloseQuery();
    void Button1Click();
    void Button11Click();

    // Batch mode.
    void CheckListBox1ClickCheck();
    // A click on the check box of an entry that is not selected: first the selection
    // change with its question, then the toggle.
    void CheckListBox1ClickCheckOther(int row);
    void CountChecked();
    void SetAllChecked(bool value);
    void Button8Click();
    void SaveTagToChecked();

    // Shell verb.
    void EnableShellExtension();
    void DisableShellExtension();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateTagGroup();
    void CreateInfoGroup();
    void CreateLowerArea();
    void ConnectHandlers();
    void SetTabOrder();
    QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, QWidget* buddy = nullptr);
    QPushButton* AddButton(QWidget* parent, const char* name, const QString& text, int x, int y,
                           int w, int h);
    // Runs a handler: what it throws ends the command and is shown in the error box.
    void Run(const std::function<void()>& handler);
    void ShowFileNameFields();
    void ShowMpegInfo();
    void SetStatus(int panel, const QString& text);
    void SetUpEnabled();
    int SelectedIndex() const;
    void SelectQuietly(int row);
    std::string EntryPath(int row) const;
    bool AutoSave() const;
    QString FolderBoxText() const;
    // Runs step(path) for every checked entry in list order, with a progress dialog when
    // the batch takes longer than a moment. Cancelling raises EAbort before the next file.
    void ForEachChecked(const QString& label, const std::function<void(const std::string&)>& step);

    IDialogs& dialogs_;
    std::vector<std::string> args_;
    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    std::string openDialogFolder_;
    int quiet_ = 0;  // >0 while the program fills or selects: no user handler runs
    bool shown_ = false;
    bool activated_ = false;
    bool closing_ = false;
    int progressDelay_ = 400;
};
