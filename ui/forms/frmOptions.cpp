/*
 * Applies and stores the choices made in the Options dialog. Attach must run before the handlers,
 * since they use the control pointers it copies in. Check boxes and the code page take effect at
 * once, while the default folder is written only by Button3Click. Effects on the main window go
 * through the callbacks in host_.
 */
#include "ui/forms/frmOptions.h"

#include "services/DirTools.h"
#include "services/RegTools.h"
#include "services/TagCodePage.h"
#include "ui/forms/Desktop.h"
#include "ui/forms/Guard.h"
#include "ui/forms/Settings.h"

namespace Forms {

using namespace Settings;

TForm3::TForm3(IDialogs& dialogs, TOptionsHost host) : dialogs_(dialogs), host_(std::move(host)) {}

void TForm3::Attach(const TForm3Controls& controls) {
    static_cast<TForm3Controls&>(*this) = controls;
    Edit1->OnExit = Guarded(dialogs_, [this] { Edit1Exit(); });
    Button2->OnClick = Guarded(dialogs_, [this] { Button2Click(); });
    Button3->OnClick = Guarded(dialogs_, [this] { Button3Click(); });
    CheckBox1->OnClick = Guarded(dialogs_, [this] { CheckBox1Click(); });
    CheckBox2->OnClick = Guarded(dialogs_, [this] { CheckBox2Click(); });
    Button1->OnClick = Guarded(dialogs_, [this] { Button1Click(); });
    CheckBox3->OnClick = Guarded(dialogs_, [this] { CheckBox3Click(); });
    // The items follow the order of kCodePages, so a list index is also an index into that table;
    // ComboBox1Change and ShowCodePage both depend on it.
    for (const Text::TCodePage* page : Text::kCodePages) {
        ComboBox1->AddItem(std::string(page->name));
    }
    ComboBox1->OnChange = Guarded(dialogs_, [this] { ComboBox1Change(); });
}

void TForm3::ShowCodePage(const Text::TCodePage& page) {
    for (std::size_t i = 0; i < Text::kCodePages.size(); ++i) {
        // Compares addresses, not names: the page must be one of the table's own objects, or the
        // selection stays as it was.
        if (Text::kCodePages[i] == &page) {
            ComboBox1->SetItemIndex(int(i));
        }
    }
}

void TForm3::ComboBox1Change() {
    const int index = ComboBox1->ItemIndex();
    if (index < 0 || index >= int(Text::kCodePages.size())) {
        return;
    }
    const Text::TCodePage& page = *Text::kCodePages[std::size_t(index)];
    TagCodePage::Store(page);
    // This callback may be left unset; the others are called without a check, and an empty
    // std::function throws when called.
    if (host_.SetCodePage) {
        host_.SetCodePage(page);
    }
}

void TForm3::Edit1Exit() {
    if (!DirTools::FolderValid(Edit1->Text())) {
        Edit1->SetText(std::string());
    }
}

void TForm3::Button2Click() {
    if (const auto folder = dialogs_.BrowseFolder("Please select a folder...")) {
        Edit1->SetText(*folder);
    }
}

void TForm3::Button3Click() {
    const std::string text = Edit1->Text();
    // An invalid folder is neither stored nor passed on, but the dialog still closes.
    if (DirTools::FolderValid(text)) {
        RegTools::WriteSettingString(kVendor, kProduct, kDefaultDir, text);
        host_.SetOpenDialogFolder(text);
    }
    if (Close) {
        Close();
    }
}

void TForm3::CheckBox1Click() {
    // The box keeps its new state even when registering or storing fails.
    const bool enabled = CheckBox1->Checked();
    if (enabled) {
        host_.EnableShellExtension();
    } else {
        host_.DisableShellExtension();
    }
    // Reached only when the call above did not throw, so a failed registration leaves the stored
    // value as it was.
    RegTools::WriteSettingBool(kVendor, kProduct, kShellExt, enabled);
}

void TForm3::CheckBox2Click() {
    RegTools::WriteSettingBool(kVendor, kProduct, kAutoTag, CheckBox2->Checked());
}

void TForm3::CheckBox3Click() {
    RegTools::WriteSettingBool(kVendor, kProduct, kUpdateId3v2, CheckBox3->Checked());
}

void TForm3::Button1Click() {
    if (!dialogs_.Confirm("Do you want to remove all Tagvane registry entries?")) {
        return;
    }
    // The controls keep their state, and so does the main window.
    host_.DisableShellExtension();
    // Runs after the verb is removed; if that throws, the stored settings remain.
    RegTools::DeleteSettingsKey(kVendor, kProduct);
}

}  // namespace Forms
