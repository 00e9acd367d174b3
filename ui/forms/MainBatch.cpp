// The main window's logic: batch tagging of the checked files and the shell verb.
#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"
#include "services/RegTools.h"
#include "ui/forms/Desktop.h"
#include "ui/forms/Guard.h"
#include "ui/forms/Layout.h"
#include "ui/forms/Main.h"
#include "ui/forms/Settings.h"
#include "ui/forms/Texts.h"

namespace Forms {

using namespace Settings;

void TForm1::CheckListBox1ClickCheck() { CountChecked(); }

void TForm1::CheckListBox1ClickCheckOther(int row) {
    SelectQuietly(row);
    CheckListBox1Click();  // an error here ends the click before the toggle
    if (row < CheckListBox1->Count()) {
        CheckListBox1->SetChecked(row, !CheckListBox1->Checked(row));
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
    for (int row = 0; row < CheckListBox1->Count(); ++row) {
        CheckListBox1->SetChecked(row, value);
    }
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
    MP3Tools::TTagData filled = FieldsTag();
    if (!YearHasDigit(MaskEdit1->Text())) {
        filled.Year = std::string();  // an empty year keeps each file's own
    }
    // One open per file: its tags are read and the template written under one writers' lock.
    // A file that is gone or cannot be made writable is passed over without a message. A file
    // without an ID3v1 block keeps its ID3v2 values in the fields the template leaves empty
    // (so that, with the ID3v2 update on, they are not taken as emptied).
    int refused = 0;
    std::string reason;
    id3v2Note_.clear();
    ForEachChecked("Saving tags...", [&](const std::string& path) {
        MP3Tools::TId3v2Carry carry;
        carry.Update = UpdateId3v2();
        carry.Page = &CodePage();
        MP3Tools::UpdateTagBesideId3v2(
            path, true,
            [&](const MP3Tools::TTagData& existing, const MP3Tools::TId3v2Tag& id3v2) -> std::optional<MP3Tools::TTagData> {
                const bool fromId3v2 = !existing.Present && id3v2.State == MP3Tools::TId3v2State::Readable;
                return MP3Tools::ApplyTemplate(fromId3v2 ? MP3Tools::Id3v2AsId3v1(id3v2, CodePage()) : existing, filled);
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

void TForm1::FillCheckedFromId3v2() {
    if (!dialogs_.Confirm("Fill the ID3v1 tags of the checked files from their ID3v2 tags?")) {
        return;
    }
    int withoutId3v2 = 0;
    ForEachChecked("Filling tags from ID3v2...", [&](const std::string& path) {
        // A file without a readable ID3v2 tag is left as it is, its read-only attribute too;
        // a file that is gone is passed over, as the batch save does.
        MP3Tools::TTagData stored;
        MP3Tools::TId3v2Tag id3v2;
        if (!MP3Tools::ReadTagsIfFile(stored, id3v2, path)) {
            return;
        }
        if (id3v2.State != MP3Tools::TId3v2State::Readable) {
            ++withoutId3v2;
            return;
        }
        const auto fromOwnTag = [&](const MP3Tools::TTagData&,
                                    const MP3Tools::TId3v2Tag& tag) -> std::optional<MP3Tools::TTagData> {
            if (tag.State != MP3Tools::TId3v2State::Readable) {
                ++withoutId3v2;  // changed since the look above
                return std::nullopt;
            }
            return MP3Tools::Id3v2AsId3v1(tag, CodePage());
        };
        MP3Tools::UpdateTagBesideId3v2(path, true, fromOwnTag);
    });
    SetAllChecked(false);
    if (withoutId3v2 > 0) {
        dialogs_.Inform(std::to_string(withoutId3v2) +
                        " file(s) without a readable ID3v2 tag were left as they are.");
    }
}

// ---------------------------------------------------------------------------
// Shell verb

void TForm1::EnableShellExtension() {
    RegTools::AddShellVerb(kVerbExtension, kVerbName, system_.ProgramPath());
}

void TForm1::DisableShellExtension() { RegTools::RemoveShellVerb(kVerbExtension, kVerbName); }

}  // namespace Forms
