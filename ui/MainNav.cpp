// The main window: the folder box, "up", "...", the file list and "<" / ">".
#include <QCollator>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <numeric>
#include <vector>

#include "services/DirTools.h"
#include "ui/Dialogs.h"
#include "ui/Main.h"
#include "ui/MainText.h"

namespace {

// Moves the window between folders and files: it lists a folder's MP3 files and subfolders, keeps
// the selection in step with CurrentFile, and serves the folder box, "up", "..." and the step
// buttons. CurrentFolder drives both lists and must end in "/", as paths are made by appending a
// name to it. Commands call ConfirmChanges before they change CurrentFile or CurrentFolder,
// because saving uses both. The program's own filling and selecting runs with quiet_ raised, so
// that it does not count as a user's action.
constexpr int kBytesRole = Qt::UserRole;  // an entry's name as the file system's bytes

// Pairs what is shown with the real name. Only bytes may be used to reach the file, as text can
// have characters replaced.
struct TEntry {
    QString text;
    std::string bytes;
};

// Sorts in the user's locale, ignoring case; names equal that way keep a fixed order.
void SortEntries(std::vector<TEntry>& entries) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries) {
        // Folding first also ignores case where the locale's collation would not (the C locale).
        keys.push_back(collator.sortKey(entry.text.toCaseFolded()));
    }
    // Sorts indexes rather than entries, since keys[i] belongs to entries[i] and moving the
    // entries during the sort would break that pairing.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = keys[a].compare(keys[b]);
        // "a.mp3" and "A.mp3" have equal keys, so the bytes decide and "A.mp3" comes first.
        return c != 0 ? c < 0 : entries[a].bytes < entries[b].bytes;
    });
    std::vector<TEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(entries[i]));
    }
    entries = std::move(sorted);
}

}  // namespace

// The comparison relies on the final "/": only the root is exactly "/".
void TForm1::SetUpEnabled() { Button4->setEnabled(CurrentFolder != "/"); }

int TForm1::SelectedIndex() const { return CheckListBox1->currentRow(); }

// For callers that run CheckListBox1Click themselves afterwards; the raised quiet_ keeps the
// list's own signal from loading the file a second time.
void TForm1::SelectQuietly(int row) {
    ++quiet_;
    CheckListBox1->setCurrentRow(row);
    --quiet_;
}

// The row must exist, and CurrentFolder must still be the folder the list was filled from:
// "/music/" and "a.mp3" give "/music/a.mp3".
std::string TForm1::EntryPath(int row) const {
    const QByteArray name = CheckListBox1->item(row)->data(kBytesRole).toByteArray();
    return CurrentFolder + name.toStdString();
}

void TForm1::FillFileList() {
    std::vector<std::string> paths;
    DirTools::ListFiles(CurrentFolder, "mp3", false, paths);
    ++quiet_;
    CheckListBox1->clear();
    if (paths.empty()) {
        SetStatus(0, QStringLiteral("No MP3-Files in folder"));
    } else {
        std::vector<TEntry> entries;
        entries.reserve(paths.size());
        for (const auto& path : paths) {
            std::string name = FilePart(path);
            // Braces evaluate from left to right, so the text is made from name before name is
            // moved away.
            entries.push_back({ShownText(PathText(name)), std::move(name)});
        }
        SortEntries(entries);
        QStringList texts;
        texts.reserve(qsizetype(entries.size()));
        for (const auto& entry : entries) {
            texts << entry.text;
        }
        CheckListBox1->addItems(texts);
        for (int row = 0; row < CheckListBox1->count(); ++row) {
            QListWidgetItem* item = CheckListBox1->item(row);
            // Row and index agree because the texts were added in the order of entries.
            const std::string& bytes = entries[std::size_t(row)].bytes;
            item->setData(kBytesRole, QByteArray(bytes.data(), qsizetype(bytes.size())));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // Qt draws a check box only for an item that has a check state, so even the unchecked
            // state must be set.
            item->setCheckState(Qt::Unchecked);
        }
        SetStatus(0, QString::number(CheckListBox1->count()) + " File(s) in folder");
    }
    const std::string current = FilePart(CurrentFile);
    int match = -1;
    for (int row = 0; row < CheckListBox1->count() && !CurrentFile.empty(); ++row) {
        if (CheckListBox1->item(row)->data(kBytesRole).toByteArray().toStdString() == current) {
            match = row;
            break;
        }
    }
    CheckListBox1->setCurrentRow(match);
    if (match < 0) {
        CheckListBox1->clearSelection();
    }
    --quiet_;
}

void TForm1::FillFolderList() {
    std::vector<std::string> folders;
    DirTools::ListSubfolders(CurrentFolder, false, 1, folders);
    std::vector<TEntry> entries;
    entries.reserve(folders.size());
    for (auto& folder : folders) {
        entries.push_back({ShownText(PathText(folder)), std::move(folder)});
    }
    SortEntries(entries);
    // Inserted after the sort so that the current folder is always entry 0, which ComboBox3Change
    // uses to restore the box.
    entries.insert(entries.begin(), TEntry{ShownText(PathText(CurrentFolder)), CurrentFolder});
    ++quiet_;
    ComboBox3->clear();
    for (const auto& entry : entries) {
        ComboBox3->addItem(entry.text, QByteArray(entry.bytes.data(), qsizetype(entry.bytes.size())));
    }
    openDialogFolder_ = CurrentFolder;
    ComboBox3->setCurrentIndex(0);
    ShowFieldText(ComboBox3, entries.front().text);
    --quiet_;
}

// The folder box's text as shown or typed.
QString TForm1::FolderBoxText() const { return ComboBox3->currentText(); }

// With nothing selected among five files, i is -1 and both buttons are enabled: ">" then goes to
// row 0, while Button5Click's own test makes "<" do nothing. In an empty list n - 1 is also -1, so
// ">" is disabled.
void TForm1::UpdateNavButtons() {
    const int i = SelectedIndex();
    const int n = CheckListBox1->count();
    Button5->setEnabled(i != 0);
    Button6->setEnabled(i != n - 1);
}

void TForm1::SpeedButton1Click() {
    const auto chosen = dialogs_.OpenFile(this, PathText(openDialogFolder_),
                                          QStringLiteral("MP3-Files|*.mp3"));
    if (!chosen) {
        return;
    }
    // Asked only once a file is chosen, so cancelling the dialog leaves the edits alone, and
    // before CurrentFile changes, so the edits go to the old file.
    ConfirmChanges();
    CurrentFile = PathBytes(*chosen);
    CurrentFolder = WithSlash(FolderPart(CurrentFile));
    SetUpEnabled();
    LoadCurrentFile();
    FillFileList();
    FillFolderList();
    UpdateNavButtons();
}

void TForm1::ComboBox3Change() {
    Button5->setEnabled(false);
    Button6->setEnabled(false);
    ConfirmChanges();
    const QString text = FolderBoxText();
    std::string folder = PathBytes(text);
    // A text that matches an entry takes that entry's stored bytes; only a freshly typed path is
    // encoded from its text.
    const int entry = ComboBox3->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0) {
        folder = ComboBox3->itemData(entry).toByteArray().toStdString();
    }
    if (text.size() < 3) {
        return;
    }
    if (!DirTools::FolderValid(folder)) {
        ++quiet_;
        // Puts the current folder's text back, as nothing has been changed yet.
        ComboBox3->setEditText(ComboBox3->itemText(0));
        --quiet_;
        return;
    }
    CurrentFolder = WithSlash(folder);
    SetUpEnabled();
    FillFileList();
    FillFolderList();
}

void TForm1::Button4Click() {
    Button5->setEnabled(false);
    Button6->setEnabled(false);
    ConfirmChanges();
    // Drops the final "/" and then the last name: "/music/rock/" becomes "/music/rock" and then
    // "/music/".
    if (!CurrentFolder.empty()) {
        CurrentFolder.pop_back();
    }
    while (!CurrentFolder.empty() && CurrentFolder.back() != '/') {
        CurrentFolder.pop_back();
    }
    if (CurrentFolder.empty()) {
        CurrentFolder = "/";  // a relative folder ran out of parents
    }
    SetUpEnabled();
    FillFileList();
    FillFolderList();
}

void TForm1::CheckListBox1Click() {
    UpdateNavButtons();
    // With several files checked, the fields hold the batch template, so a new selection must not
    // load over them.
    if (CheckedCount >= 2) {
        return;
    }
    // The selection has already moved, but CurrentFile still names the previous file, which is the
    // one to save.
    ConfirmChanges();
    const int row = SelectedIndex();
    if (row < 0) {
        return;
    }
    CurrentFile = EntryPath(row);
    LoadCurrentFile();
}

void TForm1::Button5Click() {
    const int i = SelectedIndex();
    if (i > 0) {
        // Runs before the selection moves, so an exception while saving leaves the list on the
        // file being edited.
        ConfirmChanges();
        SelectQuietly(i - 1);
        CheckListBox1Click();
    }
}

void TForm1::Button6Click() {
    const int i = SelectedIndex();
    // From no selection, i + 1 is 0, so the first file is chosen if there is one.
    if (i + 1 < CheckListBox1->count()) {
        ConfirmChanges();
        SelectQuietly(i + 1);
        CheckListBox1Click();
    }
}
