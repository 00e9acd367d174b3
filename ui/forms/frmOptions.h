// The Options dialog's logic (TForm3): default folder, auto-save, shell extension, removal
// of the registry entries, updating ID3v2 tags.
#pragma once

#include <functional>
#include <string>

#include "text/Text.h"
#include "ui/forms/Controls.h"

namespace Forms {

class IDialogs;

// What the Options dialog asks of the main window.
struct TOptionsHost {
    std::function<void()> EnableShellExtension;
    std::function<void()> DisableShellExtension;
    // Sets the initial folder of the main window's file-open dialog (the file system's bytes).
    std::function<void(const std::string&)> SetOpenDialogFolder;
    // Shows the tag texts in another code page (asking first about unsaved edits).
    std::function<void(const Text::TCodePage&)> SetCodePage;
};

// The controls, under their names; the toolkit's window creates them.
struct TForm3Controls {
    TEdit* Edit1 = nullptr;          // default folder
    TButton* Button2 = nullptr;      // "..."
    TButton* Button3 = nullptr;      // "&OK"
    TCheckBox* CheckBox2 = nullptr;  // "auto-save MP3Tag" (AutoTag)
    TCheckBox* CheckBox1 = nullptr;  // "enable Tagvane shell extension" (ShellExt)
    TButton* Button1 = nullptr;      // "remove from Registry"
    TDropDownList* ComboBox1 = nullptr;  // "Tag code page:" (CodePage), the pages as listed
    TCheckBox* CheckBox3 = nullptr;      // "also update ID3v2 tags" (UpdateID3v2)
};

class TForm3 : public TForm3Controls {
public:
    TForm3(IDialogs& dialogs, TOptionsHost host);

    // Takes the toolkit's controls and connects their events to the handlers, each guarded.
    void Attach(const TForm3Controls& controls);
    // Closes the dialog; set by the toolkit's window.
    TNotify Close;

    void Edit1Exit();
    void Button2Click();
    void Button3Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void Button1Click();
    void ComboBox1Change();
    // Chooses the page's entry in the list, firing nothing.
    void ShowCodePage(const Text::TCodePage& page);

private:
    IDialogs& dialogs_;
    TOptionsHost host_;
};

}  // namespace Forms
