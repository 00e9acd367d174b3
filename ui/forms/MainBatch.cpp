// The main window's logic: batch tagging of the checked files, the shell verb, the settings
// load.
#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"
#include "services/DirTools.h"
#include "services/RegTools.h"
#include "ui/forms/Desktop.h"
#include "ui/forms/Guard.h"
#include "ui/forms/Layout.h"
#include "ui/forms/Main.h"
#include "ui/forms/Settings.h"
#include "ui/forms/Texts.h"
#include "ui/forms/frmOptions.h"

namespace Forms {

using namespace Settings;

void TForm1::CheckListBox1ClickCheck() { CountChecked(); }

void TForm1::CheckListBox1ClickCheckOther(int row) {
    SelectQuietly(row);
    CheckListBox1Click();  // an error here ends the click before the toggle
    if (row < CheckListBox1->Count()) {
        ++quiet_;
        CheckListBox1->SetChecked(row, !CheckListBox1->Checked(row));
        --quiet_;
        CheckListBox1ClickCheck();  // as the user's toggle
    }
}

void TForm1::CountChecked() {
    CheckedCount = 0;
    const int n = CheckListBox1->Count();
    for (int row = 0; row < n; ++row) {
        if (CheckListBox1->Checked(row)) {
            ++CheckedCount;
        }
    }
    if (n > 0) {
        SetStatus(0, std::to_string(n) + " File(s) in folder");
    }
    if (CheckedCount >= 2) {
        ClearDisplay();
        SetStatus(0, std::to_string(CheckedCount) + " files selected");
    } else {
        LoadCurrentFile();
    }
}

void TForm1::SetAllChecked(bool value) {
    if (value && CheckListBox1->Count() == 0) {
        return;
    }
    if (CheckedCount >= 2) {
        value = false;
    }
    ++quiet_;
    for (int row = 0; row < CheckListBox1->Count(); ++row) {
        CheckListBox1->SetChecked(row, value);
    }
    --quiet_;
    CountChecked();
}

void TForm1::Button8Click() {
    ConfirmChanges();
    SetAllChecked(true);
}

void TForm1::ForEachChecked(const std::string& label,
                            const std::function<void(const std::string&)>& step) {
    std::vector<int> rows;
    for (int row = 0; row < CheckListBox1->Count(); ++row) {
        if (CheckListBox1->Checked(row)) {
            rows.push_back(row);
        }
    }
    const auto progress = dialogs_.StartProgress(label, int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!progress->Step(int(i))) {
            // Stops before this file, as an error here would, without the error box.
            throw EAbort();
        }
        step(EntryPath(rows[i]));
    }
}

void TForm1::SaveTagToChecked() {
    MaskEdit1->CheckYear();
    MP3Tools::TTagData filled;
    filled.Title = TagBytes(Edit1->Text());
    filled.Artist = TagBytes(Edit2->Text());
    filled.Album = TagBytes(Edit3->Text());
    filled.Year = YearHasDigit(MaskEdit1->Text()) ? TagBytes(MaskEdit1->Text()) : std::string();
    filled.Comment = TagBytes(Edit5->Text());
    filled.Genre = TagBytes(ComboBox1->Text());
    filled.Track = TagBytes(ComboBox2->Text());
    if (!UpdateId3v2()) {
        ForEachChecked("Saving tags...", [&](const std::string& path) {
            MP3Tools::TTagData tag;
            MP3Tools::ReadTag(tag, path);
            MP3Tools::WriteTag(MP3Tools::ApplyTemplate(tag, filled), path, true);
        });
        ClearDisplay();
        return;
    }
    // The filled fields go into each file's ID3v2 tag too; a file without a block keeps its
    // ID3v2 values in the empty fields, so that they are not taken as emptied.
    int refused = 0;
    std::string reason;
    id3v2Note_.clear();
    ForEachChecked("Saving tags...", [&](const std::string& path) {
        MP3Tools::TId3v2Carry carry;
        carry.Update = true;
        MP3Tools::UpdateTagBesideId3v2(
            path, true,
            [&](const MP3Tools::TTagData& existing, const MP3Tools::TId3v2Tag& id3v2) -> std::optional<MP3Tools::TTagData> {
                const bool fromId3v2 = !existing.Present && id3v2.State == MP3Tools::TId3v2State::Readable;
                return MP3Tools::ApplyTemplate(fromId3v2 ? MP3Tools::Id3v2AsId3v1(id3v2) : existing, filled);
            },
            &carry);
        if (carry.Refused != MP3Tools::TId3v2Refusal::None) {
            if (++refused == 1) {
                reason = MP3Tools::Id3v2RefusalReason(carry.Refused);
            }
        }
    });
    ClearDisplay();
    if (refused == 1) {
        id3v2Note_ = "ID3v2 not updated: " + reason;
    } else if (refused > 1) {
        id3v2Note_ = "ID3v2 not updated in " + std::to_string(refused) + " files: " + reason + ", ...";
    }
}

// ---------------------------------------------------------------------------
// Shell verb and settings

void TForm1::EnableShellExtension() {
    RegTools::AddShellVerb(kVerbExtension, kVerbName, system_.ProgramPath());
}

void TForm1::DisableShellExtension() { RegTools::RemoveShellVerb(kVerbExtension, kVerbName); }

void TForm1::FormShow() {
    if (!RegTools::SettingsKeyExists(kVendor, kProduct)) {
        const std::string message =
            "Welcome to Tagvane!\n\rDo you want to enable the shell extensions?\n\r"
            "(you can change this later in the \"options\"-menu)";
        if (dialogs_.Confirm(message)) {
            EnableShellExtension();
            RegTools::WriteSettingBool(kVendor, kProduct, kShellExt, true);
        }
    }
    RegTools::CreateSettingsKey(kVendor, kProduct);

    if (RegTools::SettingExists(kVendor, kProduct, kShellExt)) {
        const bool shellExt = RegTools::ReadSettingBool(kVendor, kProduct, kShellExt);
        if (form3_ != nullptr) {
            form3_->CheckBox1->SetChecked(shellExt);
        }
        if (shellExt) {
            EnableShellExtension();
        }
    } else {
        RegTools::WriteSettingBool(kVendor, kProduct, kShellExt, false);
    }

    if (RegTools::SettingExists(kVendor, kProduct, kAutoTag)) {
        const bool autoTag = RegTools::ReadSettingBool(kVendor, kProduct, kAutoTag);
        if (form3_ != nullptr) {
            form3_->CheckBox2->SetChecked(autoTag);
        }
    } else {
        RegTools::WriteSettingBool(kVendor, kProduct, kAutoTag, false);
    }
    // Off when missing; the setting is stored only when the box is clicked.
    if (form3_ != nullptr && RegTools::SettingExists(kVendor, kProduct, kUpdateId3v2)) {
        form3_->CheckBox3->SetChecked(RegTools::ReadSettingBool(kVendor, kProduct, kUpdateId3v2));
    }

    // The default folder: the system's default ("C:\", the user's home) stands for a missing
    // or vanished one.
    const std::string fallback = system_.DefaultFolder();
    if (RegTools::SettingExists(kVendor, kProduct, kDefaultDir)) {
        const std::string text = RegTools::ReadSettingString(kVendor, kProduct, kDefaultDir);
        if (DirTools::FolderValid(text)) {
            openDialogFolder_ = text;
            if (form3_ != nullptr) {
                form3_->Edit1->SetText(PathText(text));
            }
        } else {
            RegTools::WriteSettingString(kVendor, kProduct, kDefaultDir, fallback);
        }
    } else {
        RegTools::WriteSettingString(kVendor, kProduct, kDefaultDir, fallback);
        if (form3_ != nullptr) {
            form3_->Edit1->SetText(PathText(fallback));
        }
    }

    SpeedButton1->SetFocus();
}

}  // namespace Forms
