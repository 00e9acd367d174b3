// The main window's logic (TForm1): the folder and file lists, the tag fields of the current
// file, the stream info panel, batch tagging of the checked files, the settings load. It owns
// no widget: the toolkit's window creates the controls under their names and attaches them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"
#include "text/Text.h"
#include "ui/forms/Controls.h"
#include "ui/forms/frmOptions.h"

namespace Forms {

class IDialogs;
class ISystem;
class TForm3;

// The controls, under their names.
struct TForm1Controls {
    TComboBox* ComboBox3 = nullptr;    // folder box
    TButton* Button4 = nullptr;        // "up"
    TButton* SpeedButton1 = nullptr;   // "..."
    TEdit* Edit1 = nullptr;            // Song
    TEdit* Edit2 = nullptr;            // Artist
    TButton* Button10 = nullptr;       // "Flip"
    TEdit* Edit3 = nullptr;            // Album
    TYearEdit* MaskEdit1 = nullptr;    // Year
    TComboBox* ComboBox2 = nullptr;    // Track
    TEdit* Edit5 = nullptr;            // Comment
    TComboBox* ComboBox1 = nullptr;    // Genre
    TButton* Button3 = nullptr;        // "&Remove Tag"
    TButton* Button2 = nullptr;        // "Save &Tag"
    TLabel* Label18 = nullptr;         // Filesize
    TLabel* Label19 = nullptr;         // Length
    TLabel* Label20 = nullptr;         // Frames
    TLabel* Label21 = nullptr;         // Version
    TLabel* Label22 = nullptr;         // Bitrate
    TLabel* Label23 = nullptr;         // Frequency
    TLabel* Label24 = nullptr;         // Mode
    TLabel* Label25 = nullptr;         // Copyright
    TLabel* Label26 = nullptr;         // Original
    TLabel* Label27 = nullptr;         // Encoder (115 pixels, cut)
    TLabel* Label28 = nullptr;         // More
    TCheckListBox* CheckListBox1 = nullptr;
    TButton* Button7 = nullptr;        // "&Play File"
    TButton* Button8 = nullptr;        // "&Select"
    TButton* Button5 = nullptr;        // "<"
    TButton* Button6 = nullptr;        // ">"
    TButton* Button1 = nullptr;        // "&Info"
    TButton* Button11 = nullptr;       // "&Options"
    TButton* Button9 = nullptr;        // "&Exit"
    TStatusBar* StatusBar1 = nullptr;
    TButton* Button12 = nullptr;       // "ID3&v2"
};

// What the main window needs of its toolkit besides the controls.
struct TForm1Host {
    std::function<void()> ShowOptions;  // Form3, modal
    std::function<void()> ShowAbout;    // Form4, modal
    std::function<void()> Quit;         // closes the window without asking, ends the program
};

class TForm1 : public TForm1Controls {
public:
    // args: the command-line arguments without the program's own path.
    TForm1(IDialogs& dialogs, const ISystem& system, std::vector<std::string> args);

    // Takes the toolkit's controls and connects their events to the handlers, each guarded;
    // then FormCreate runs.
    void Attach(const TForm1Controls& controls, TForm1Host host);
    // The Options dialog, whose check box holds the auto-save option; may be absent.
    void SetForm3(TForm3* form3) { form3_ = form3; }
    // What the Options dialog needs of this window.
    TOptionsHost OptionsHost();
    // The folder the file-open dialog starts in.
    const std::string& OpenDialogFolder() const { return openDialogFolder_; }

    // The window events, each guarded. CloseQuery: false when the window must stay open (a
    // save failed, so the user can correct the field).
    void Shown();
    void Activated();
    bool CloseQuery();

    // Window state.
    std::string CurrentFile;
    std::string CurrentFolder;
    bool TagChanged = false;
    int CheckedCount = 0;

    // Start-up.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void ClearDisplay();
    void LoadCurrentFile();
    // The tag code page of the shown and stored texts. Setting another one asks about unsaved
    // edits first, as moving to another file does, then shows the shown file again in it.
    const Text::TCodePage& CodePage() const { return *codePage_; }
    void SetCodePage(const Text::TCodePage& page);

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
    // "ID3&v2": the shown file's fields from its ID3v2 tag; in batch mode, the checked files'
    // ID3v1 tags from their own ID3v2 tags.
    void Button12Click();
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
    void FillCheckedFromId3v2();

    // Shell verb.
    void EnableShellExtension();
    void DisableShellExtension();

private:
    void Connect();
    // The split of the file name fills Song and Artist, each only where asked.
    void ShowFileNameFields(bool song = true, bool artist = true);
    void ShowTagFields(const MP3Tools::TTagData& tag);
    void ShowMpegInfo();
    // The third status panel, the fields' tool tips and the "ID3&v2" button, for the shown
    // file's ID3v1 block as stored (after a load or a save).
    void ShowId3v2State(const MP3Tools::TTagData& stored);
    // Reads both tags of the shown file again and shows the state of its ID3v2 tag.
    void RefreshId3v2State();
    MP3Tools::TTagData FieldsTag();
    void SetStatus(int panel, const std::string& text);
    void SetUpEnabled();
    void SelectQuietly(int row);
    std::string EntryPath(int row) const;
    bool AutoSave() const;
    // The option "also update ID3v2 tags" of the Options dialog.
    bool UpdateId3v2() const;
    // The fields as the tag stores them.
    MP3Tools::TTagData FieldsAsTag() const;
    // "ID3v2 not updated: ..." in the ID3v2 panel, over the shown file's state (set before);
    // empty leaves that state.
    void ShowId3v2Note(const std::string& note);
    // The entries as (text, the file system's bytes), sorted in the user's order.
    using TEntries = std::vector<std::pair<std::string, std::string>>;
    void SortEntries(TEntries& entries) const;
    // Runs step(path) for every checked entry in list order, with the progress dialog when
    // the batch takes longer than a moment. Cancelling raises EAbort before the next file.
    void ForEachChecked(const std::string& label, const std::function<void(const std::string&)>& step);

    IDialogs& dialogs_;
    const ISystem& system_;
    std::vector<std::string> args_;
    TForm1Host host_;
    TForm3* form3_ = nullptr;
    std::string openDialogFolder_;
    const Text::TCodePage* codePage_ = &Text::kLatin1;
    MP3Tools::TTagData shownBytes_;  // the bytes the seven fields were filled from
    // >0 while the program sets a box's text, which fires OnChange as typing would: no user
    // handler runs. Fills, selections and check marks fire nothing in any toolkit.
    int quiet_ = 0;
    MP3Tools::TTagData loaded_;  // the fields as the shown file gave them, or as last saved
    std::string id3v2Note_;      // what the status bar says of the last save's ID3v2 tags
    bool shown_ = false;
    bool activated_ = false;
    // The shown file's ID3v2 tag, and whether its fields were filled from it (no ID3v1 block).
    MP3Tools::TId3v2Tag id3v2_;
    bool filledFromId3v2_ = false;
};

}  // namespace Forms
