// The main window: start-up, showing the current file, editing and saving its tag.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "analysis/MP3Tools.h"
#include "services/DirTools.h"
#include "ui/Dialogs.h"
#include "ui/Main.h"
#include "ui/MainText.h"
#include "ui/frmOptions.h"

#include <QCheckBox>

// Fills the genre and track boxes, picks the starting file or folder, shows a file's tag and
// stream data, and writes edited fields back. LoadCurrentFile carries CurrentFile to the screen
// and SaveCurrentTag carries the fields back to it. TagChanged links the two: the change handlers
// set it, and ConfirmChanges consults it before a command leaves the file or closes the window.
// From two checked files on, saving and removing go to the checked files instead of CurrentFile.
void TForm1::FormCreate() {
    std::vector<std::string> genres;
    MP3Tools::FillGenreList(genres);
    QStringList names;
    for (const auto& genre : genres) {
        names << TagText(genre);
    }
    // The genre box keeps its entries sorted, ignoring case.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // Keeps the filling below from running the change handlers, which would mark a tag as edited
    // before the user has typed anything.
    ++quiet_;
    ComboBox1->addItems(names);
    // Qt makes the first entry added to an empty box current, so the choice has to be taken back.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    QStringList tracks{QStringLiteral("-")};
    for (int i = 1; i <= 30; ++i) {
        tracks << QString::number(i);
    }
    ComboBox2->addItems(tracks);
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setEditText(QString());
    --quiet_;
}

void TForm1::FormActivate() {
    // Exactly one argument counts as a file to open; with none or several the window starts on a
    // folder.
    const bool fromCommandLine = args_.size() == 1;
    if (fromCommandLine) {
        CurrentFile = args_[0];
        CurrentFolder = WithSlash(FolderPart(CurrentFile));
        if (CurrentFolder.empty()) {
            // A bare file name lies in the working folder.
            CurrentFolder = WithSlash(PathBytes(QDir::currentPath()));
        }
        LoadCurrentFile();
    } else {
        CurrentFolder = WithSlash(openDialogFolder_);
    }
    // The start listing.
    SetUpEnabled();
    FillFolderList();
    // Needs CurrentFile set as well as CurrentFolder, since it selects that file's row;
    // UpdateNavButtons then reads the selection.
    FillFileList();
    if (fromCommandLine) {
        UpdateNavButtons();
    }
}

void TForm1::ClearDisplay() {
    Edit1->setText(QString());
    Edit2->setText(QString());
    Edit3->setText(QString());
    MaskEdit1->ClearYear();
    Edit5->setText(QString());
    for (QLabel* label : {Label18, Label19, Label20, Label21, Label22, Label23, Label24, Label25,
                          Label26, Label27, Label28}) {
        label->setText(QStringLiteral("-"));
    }
    ComboBox2->setEditText(QString());
    ComboBox1->setEditText(QString());
    // Stays last, so that a change handler set off by the lines above cannot leave the blank
    // fields marked as edited.
    TagChanged = false;
}

void TForm1::LoadCurrentFile() {
    // Blanks everything first, because the steps below fill only what they have: the "More" label,
    // for one, is left alone for a file that is neither Wave nor VBR.
    ClearDisplay();
    const bool writable = MP3Tools::EnsureWritable(CurrentFile, true);
    Button2->setEnabled(writable);
    Button3->setEnabled(writable);
    MP3Tools::TTagData tag;
    MP3Tools::ReadTag(tag, CurrentFile);
    if (tag.Present) {
        ShowFieldText(Edit1, TagText(tag.Title));
        ShowFieldText(Edit2, TagText(tag.Artist));
        ShowFieldText(Edit3, TagText(tag.Album));
        MaskEdit1->ShowYear(TagText(tag.Year));
        ShowFieldText(Edit5, TagText(tag.Comment));
        ShowFieldText(ComboBox2, TagText(tag.Track));
        ShowFieldText(ComboBox1, TagText(tag.Genre));
        TagChanged = false;
    } else {
        ShowFileNameFields();
    }
    ShowMpegInfo();
    // ConfirmChanges takes an empty panel 1 to mean that no file is shown, so this text is more
    // than decoration.
    SetStatus(1, ShownText(PathText(FilePart(CurrentFile))));
}

// A file without a tag: "Song - Artist.mp3" gives Song and Artist, any other name the Song.
// A name that is not UTF-8 is split as ISO-8859-1, so its bytes reach the tag unchanged.
void TForm1::ShowFileNameFields() {
    const QString name = PathText(DirTools::StripExtension(FilePart(CurrentFile)));
    // Only the first separator counts: "Intro - A - B.mp3" gives the Song "Intro" and the Artist
    // "A - B".
    const auto split = name.indexOf(QStringLiteral(" - "));
    if (split >= 0) {
        ShowFieldText(Edit1, name.left(split));
        ShowFieldText(Edit2, name.mid(split + 3));
    } else {
        ShowFieldText(Edit1, name);
    }
}

void TForm1::ShowMpegInfo() {
    MP3Tools::TMpegInfo info;
    MP3Tools::GetMpegInfo(info, CurrentFile);
    auto text = [](const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); };
    Label18->setText(text(info.FileSize) + " Bytes");
    Label19->setText(text(info.Duration));
    Label20->setText(text(info.Frames));
    Label21->setText(text(info.Version) + " " + text(info.Layer));
    Label22->setText(text(info.Bitrate) + " kbit");
    Label23->setText(text(info.Frequency));
    Label24->setText(text(info.Mode));
    Label25->setText(text(info.Copyright));
    Label26->setText(text(info.Original));
    Label27->setText(text(info.Encoder));
    if (info.Wave) {
        Label28->setText(QStringLiteral("WavMP3"));
    }
    if (info.VBR) {
        Label28->setText(QStringLiteral("VBR"));
    }
    if (info.Wave && info.VBR) {
        Label28->setText(QStringLiteral("WavMP3, VBR"));
    }
    // The value labels widen with their text; only the encoder keeps 115 pixels and cuts.
    for (QLabel* label : {Label18, Label19, Label20, Label21, Label22, Label23, Label24, Label25,
                          Label26, Label28}) {
        // A text 90 pixels wide keeps the label at 115, one of 140 widens it to 140; a shorter
        // text later shrinks it back.
        label->resize(std::max(115, label->sizeHint().width()), label->height());
    }
}

// ---------------------------------------------------------------------------
// Change tracking

void TForm1::Edit1Change() { TagChanged = true; }
void TForm1::Edit2Change() { TagChanged = true; }
void TForm1::Edit3Change() { TagChanged = true; }
void TForm1::MaskEdit1Change() { TagChanged = true; }
void TForm1::Edit5Change() { TagChanged = true; }
void TForm1::ComboBox1Change() { TagChanged = true; }
void TForm1::ComboBox2Change() { TagChanged = true; }

// ---------------------------------------------------------------------------
// Saving

void TForm1::SaveCurrentTag() {
    MaskEdit1->CheckYear();  // a half-filled year never reaches the file
    // Starts from an empty tag, not from the file's as the batch does, so a field the user has
    // emptied is written empty.
    MP3Tools::TTagData tag;
    tag.Title = TagBytes(Edit1->text());
    tag.Artist = TagBytes(Edit2->text());
    tag.Album = TagBytes(Edit3->text());
    tag.Year = TagBytes(MaskEdit1->YearText());
    tag.Comment = TagBytes(Edit5->text());
    tag.Genre = TagBytes(ComboBox1->currentText());
    tag.Track = TagBytes(ComboBox2->currentText());
    // TagChanged is left to the callers, which clear it after this returns; if the write throws,
    // the edits still count as unsaved.
    MP3Tools::WriteTag(tag, CurrentFile, true);
}

bool TForm1::AutoSave() const { return form3_ != nullptr && form3_->CheckBox2->isChecked(); }

// Settles unsaved edits before a command moves on. An exception from the saving passes through to
// the caller, so the command stops with the flag still set.
void TForm1::ConfirmChanges() {
    if (!TagChanged) {
        return;
    }
    if (CheckedCount >= 2) {
        if (dialogs_.Confirm(this, QStringLiteral("Multiple files selected! Save ID3-Tag?"))) {
            SaveTagToChecked();
            // Clearing the marks brings CheckedCount to 0 and, through CountChecked, loads the
            // current file back into the fields.
            SetAllChecked(false);
            TagChanged = false;
        }
        return;
    }
    if (StatusText(1).isEmpty()) {
        return;
    }
    if (AutoSave()) {
        // For a file that cannot be written the flag stays set and no question appears; the branch
        // below acts the same way.
        if (MP3Tools::EnsureWritable(CurrentFile, true)) {
            SaveCurrentTag();
            TagChanged = false;
        }
        return;
    }
    if (MP3Tools::EnsureWritable(CurrentFile, true)) {
        if (dialogs_.Confirm(this, QStringLiteral("ID3-Tag changed! Save?"))) {
            SaveCurrentTag();
        }
        // Cleared for either answer: "No" gives the edits up, so the same question does not
        // return.
        TagChanged = false;
    }
}

void TForm1::Button2Click() {
    if (CurrentFile.empty()) {
        return;
    }
    if (CheckedCount >= 2) {
        // In batch mode this asks before saving, and does nothing when no field was changed.
        ConfirmChanges();
        return;
    }
    SaveCurrentTag();
    TagChanged = false;
}

void TForm1::Button3Click() {
    if (CurrentFile.empty()) {
        return;
    }
    if (CheckedCount >= 2) {
        if (!dialogs_.Warn(this, QStringLiteral("Remove all ID3-Tags?"))) {
            return;
        }
        // A cancel leaves from here, so the check marks stay and the user can run the batch again.
        ForEachChecked(QStringLiteral("Removing tags..."),
                       [](const std::string& path) { MP3Tools::RemoveTag(path, true); });
        SetAllChecked(false);
        TagChanged = false;
        LoadCurrentFile();
        return;
    }
    if (dialogs_.Warn(this, QStringLiteral("Really delete ID3-Tag?"))) {
        MP3Tools::RemoveTag(CurrentFile, true);
    }
    TagChanged = false;
    LoadCurrentFile();
}

void TForm1::Button10Click() {
    // Both texts are taken before either field is written; otherwise the second field would get
    // its own text back.
    const QString song = Edit1->text();
    const QString artist = Edit2->text();
    ShowFieldText(Edit1, artist);
    ShowFieldText(Edit2, song);
}

void TForm1::Button7Click() {
    if (!CurrentFile.empty()) {
        MP3Tools::PlayFile(CurrentFile);
    }
}

void TForm1::CheckListBox1DblClick() { Button7Click(); }

void TForm1::Button9Click() {
    // Precedes closing_ and close(), so an exception while saving leaves the window open with the
    // edits in it.
    ConfirmChanges();
    closing_ = true;
    close();
    QCoreApplication::quit();
}

void TForm1::FormCloseQuery() { ConfirmChanges(); }
