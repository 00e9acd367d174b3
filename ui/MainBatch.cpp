// The main window: batch tagging of the checked files, the shell verb, the settings load.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>

#include "analysis/MP3Tools.h"
#include "services/DirTools.h"
#include "services/RegTools.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Main.h"
#include "ui/MainText.h"
#include "ui/frmOptions.h"

namespace {

// Writes the tag fields as a template into each checked file, keeps count of the check marks, and
// loads the stored settings when the window is shown. The count in CheckedCount decides what the
// fields mean: from two checked files on they are the template, below that they show the current
// file. Batches go through ForEachChecked, which turns check marks into paths and leaves by an
// exception on cancel, so whatever a caller does after it happens only when the batch ran to its
// end.
constexpr const char* kVendor = "quillfen";
// Names the settings key together with kVendor. With either one changed, FormShow would no longer
// find the stored settings and would ask its welcome question again.
constexpr const char* kProduct = "Tagvane";

// The template's text for one field: empty keeps each file's own value.
template <std::size_t N>
void TakeField(MP3Tools::TBoundedText<N>& field, const QString& text) {
    if (!text.isEmpty()) {
        field = TagBytes(text);
    }
}

}  // namespace

void TForm1::CheckListBox1ClickCheck() { CountChecked(); }

void TForm1::CheckListBox1ClickCheckOther(int row) {
    SelectQuietly(row);
    CheckListBox1Click();  // an error here ends the click before the toggle
    QListWidgetItem* entry = CheckListBox1->item(row);
    if (entry != nullptr) {
        // Set as the user's toggle: CheckListBox1ClickCheck runs.
        entry->setCheckState(entry->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Recounts from the list itself instead of adjusting the old count, then switches the fields over.
// One check mark among five files loads the current file under "5 File(s) in folder"; a second one
// blanks the fields and shows "2 files selected".
void TForm1::CountChecked() {
    CheckedCount = 0;
    const int n = CheckListBox1->count();
    for (int row = 0; row < n; ++row) {
        if (CheckListBox1->item(row)->checkState() == Qt::Checked) {
            ++CheckedCount;
        }
    }
    if (n > 0) {
        SetStatus(0, QString::number(n) + " File(s) in folder");
    }
    if (CheckedCount >= 2) {
        ClearDisplay();
        SetStatus(0, QString::number(CheckedCount) + " files selected");
    } else {
        LoadCurrentFile();
    }
}

// Asking for all to be checked works as a toggle. With three of five files checked, value turns
// false and all are cleared; with one of five checked, all five become checked.
void TForm1::SetAllChecked(bool value) {
    if (value && CheckListBox1->count() == 0) {
        return;
    }
    if (CheckedCount >= 2) {
        value = false;
    }
    // Without this, each setCheckState would run the check handler and reload the display per row.
    // The single CountChecked below does that work once.
    ++quiet_;
    for (int row = 0; row < CheckListBox1->count(); ++row) {
        CheckListBox1->item(row)->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    }
    --quiet_;
    CountChecked();
}

void TForm1::Button8Click() {
    // Comes first because the recount that follows clears or reloads the fields, and unsaved edits
    // with them.
    ConfirmChanges();
    SetAllChecked(true);
}

void TForm1::ForEachChecked(const QString& label,
                            const std::function<void(const std::string&)>& step) {
    // The rows are fixed before the first step, so a check mark changed while the dialog handles
    // events cannot alter the batch.
    std::vector<int> rows;
    for (int row = 0; row < CheckListBox1->count(); ++row) {
        if (CheckListBox1->item(row)->checkState() == Qt::Checked) {
            rows.push_back(row);
        }
    }
    QProgressDialog progress(label, QStringLiteral("Cancel"), 0, int(rows.size()), this);
    progress.setObjectName("BatchProgress");
    progress.setWindowTitle(QStringLiteral("Tagvane"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(progressDelay_);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Shows the dialog once the batch takes long; then it handles events at every file.
        progress.setValue(int(i));
        if (progress.wasCanceled()) {
            // Stops before this file, as an error here would, without the error box.
            throw EAbort();
        }
        step(EntryPath(rows[i]));
    }
}

void TForm1::SaveTagToChecked() {
    MaskEdit1->CheckYear();
    // The template is read once, before the first file, so every file gets the same texts.
    const QString title = Edit1->text();
    const QString artist = Edit2->text();
    const QString album = Edit3->text();
    const QString year = MaskEdit1->HasDigit() ? MaskEdit1->YearText() : QString();
    const QString comment = Edit5->text();
    const QString genre = ComboBox1->currentText();
    const QString track = ComboBox2->currentText();
    ForEachChecked(QStringLiteral("Saving tags..."), [&](const std::string& path) {
        MP3Tools::TTagData tag;
        // The file's own tag is the base. With only Album filled in as "Live", each file gets that
        // album and keeps its other fields.
        MP3Tools::ReadTag(tag, path);
        TakeField(tag.Title, title);
        TakeField(tag.Artist, artist);
        TakeField(tag.Album, album);
        TakeField(tag.Year, year);
        TakeField(tag.Comment, comment);
        TakeField(tag.Genre, genre);
        TakeField(tag.Track, track);
        MP3Tools::WriteTag(tag, path, true);
    });
    ClearDisplay();
}

// ---------------------------------------------------------------------------
// Shell verb and settings

void TForm1::EnableShellExtension() {
    RegTools::AddShellVerb("mp3", "Tagvane", PathBytes(QCoreApplication::applicationFilePath()));
}

void TForm1::DisableShellExtension() { RegTools::RemoveShellVerb("mp3", "Tagvane"); }

void TForm1::FormShow() {
    // Must be asked before CreateSettingsKey below, since an existing key means the question was
    // already put.
    if (!RegTools::SettingsKeyExists(kVendor, kProduct)) {
        const QString message = QStringLiteral(
            "Welcome to Tagvane!\n\rDo you want to enable the shell extensions?\n\r"
            "(you can change this later in the \"options\"-menu)");
        if (dialogs_.Confirm(this, message)) {
            EnableShellExtension();
            RegTools::WriteSettingBool(kVendor, kProduct, "ShellExt", true);
        }
    }
    RegTools::CreateSettingsKey(kVendor, kProduct);

    if (RegTools::SettingExists(kVendor, kProduct, "ShellExt")) {
        const bool shellExt = RegTools::ReadSettingBool(kVendor, kProduct, "ShellExt");
        if (form3_ != nullptr) {
            form3_->CheckBox1->setChecked(shellExt);
        }
        // Registers the verb again at each show with the program's present path, so the entry
        // follows a program that was moved.
        if (shellExt) {
            EnableShellExtension();
        }
    } else {
        RegTools::WriteSettingBool(kVendor, kProduct, "ShellExt", false);
    }

    if (RegTools::SettingExists(kVendor, kProduct, "AutoTag")) {
        const bool autoTag = RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag");
        // AutoSave reads this check box, not the stored setting.
        if (form3_ != nullptr) {
            form3_->CheckBox2->setChecked(autoTag);
        }
    } else {
        RegTools::WriteSettingBool(kVendor, kProduct, "AutoTag", false);
    }

    // The default folder: the user's home (with its "/") stands for a missing or vanished one.
    const std::string home = HomeFolder();
    if (RegTools::SettingExists(kVendor, kProduct, "DefaultDir")) {
        const std::string text = RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir");
        if (DirTools::FolderValid(text)) {
            // FormActivate starts in this folder when no single file was given on the command
            // line.
            openDialogFolder_ = text;
            if (form3_ != nullptr) {
                ShowFieldText(form3_->Edit1, PathText(text));
            }
        } else {
            RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", home);
        }
    } else {
        RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", home);
        if (form3_ != nullptr) {
            ShowFieldText(form3_->Edit1, PathText(home));
        }
    }

    SpeedButton1->setFocus(Qt::OtherFocusReason);
}
