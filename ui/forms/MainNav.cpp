// The main window's logic: the folder box, "up", "...", the file list and "<" / ">".
#include <algorithm>
#include <numeric>

#include "services/DirTools.h"
#include "ui/forms/Desktop.h"
#include "ui/forms/Main.h"
#include "ui/forms/Texts.h"

namespace Forms {

// Reorders the list by way of a list of positions: NameOrder sees just the shown texts and returns
// their indices in the wanted order, and the entries are then moved to match, so each text stays
// paired with its bytes.
void TForm1::SortEntries(TEntries& entries) const {
    // Names equal in the user's order keep a fixed order: that of their bytes.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (const auto& entry : entries) {
        texts.push_back(entry.first);
    }
    TEntries sorted;
    sorted.reserve(entries.size());
    // The indices count positions in the byte-sorted entries, so entries must not change between
    // building texts and this loop. Each entry is moved from, so an index given twice would yield
    // an emptied entry.
    for (const std::size_t i : system_.NameOrder(texts)) {
        sorted.push_back(std::move(entries[i]));
    }
    entries = std::move(sorted);
}

void TForm1::SetUpEnabled() { Button4->SetEnabled(HasParent(CurrentFolder)); }

void TForm1::SelectQuietly(int row) { CheckListBox1->SetItemIndex(row); }

// Plain concatenation, so CurrentFolder must already end with a separator; the handlers set it
// through WithSeparator or ParentFolder. The row's value holds the name's bytes, which can differ
// from the text on display.
std::string TForm1::EntryPath(int row) const { return CurrentFolder + CheckListBox1->ItemValue(row); }

// Rebuilds the list from CurrentFolder, then selects the row of CurrentFile again if it is there.
// CurrentFolder and CurrentFile must therefore be set before the call.
void TForm1::FillFileList() {
    std::vector<std::string> paths;
    DirTools::ListFiles(CurrentFolder, "mp3", false, paths);
    CheckListBox1->Clear();
    if (paths.empty()) {
        SetStatus(0, "No MP3-Files in folder");
    } else {
        TEntries entries;
        entries.reserve(paths.size());
        for (const auto& path : paths) {
            std::string name = FilePart(path);
            // Reading and moving name in one call works because std::move is only a cast: the
            // shown text is computed before emplace_back builds the pair from name.
            entries.emplace_back(ShownText(PathText(name)), std::move(name));
        }
        SortEntries(entries);
        CheckListBox1->AddItems(entries);
        SetStatus(0, std::to_string(CheckListBox1->Count()) + " File(s) in folder");
    }
    const std::string current = FilePart(CurrentFile);
    // -1 stays when there is no current file or no row bears its name, and then no row is
    // selected.
    int match = -1;
    for (int row = 0; row < CheckListBox1->Count() && !CurrentFile.empty(); ++row) {
        if (CheckListBox1->ItemValue(row) == current) {
            match = row;
            break;
        }
    }
    CheckListBox1->SetItemIndex(match);
}

// Entry 0 is always CurrentFolder itself, put in after the sort so that it stays ahead of the
// subfolders. ComboBox3Change relies on this when it restores the text of entry 0, and front()
// below is valid even for a folder without subfolders.
void TForm1::FillFolderList() {
    std::vector<std::string> folders;
    DirTools::ListSubfolders(CurrentFolder, false, 1, folders);
    TEntries entries;
    entries.reserve(folders.size());
    for (auto& folder : folders) {
        entries.emplace_back(ShownText(PathText(folder)), std::move(folder));
    }
    SortEntries(entries);
    entries.insert(entries.begin(), {ShownText(PathText(CurrentFolder)), CurrentFolder});
    // A counter, raised while the code itself changes the box and lowered by the same amount
    // afterwards; an early return between the two would leave it raised.
    ++quiet_;
    ComboBox3->ClearItems();
    for (const auto& [text, bytes] : entries) {
        ComboBox3->AddItem(text, bytes);
    }
    openDialogFolder_ = CurrentFolder;
    ComboBox3->SetItemIndex(0);
    ComboBox3->SetText(entries.front().first);
    --quiet_;
}

void TForm1::UpdateNavButtons() {
    const int i = CheckListBox1->ItemIndex();
    const int n = CheckListBox1->Count();
    Button5->SetEnabled(i != 0);
    Button6->SetEnabled(i != n - 1);
}

void TForm1::SpeedButton1Click() {
    const auto chosen = dialogs_.OpenFile(openDialogFolder_, "MP3-Files|*.mp3");
    if (!chosen) {
        return;
    }
    // Must come before CurrentFile is replaced, so that pending edits are still dealt with against
    // the old file. A cancelled dialog has already returned with nothing changed.
    ConfirmChanges();
    CurrentFile = *chosen;
    CurrentFolder = WithSeparator(FolderPart(CurrentFile));
    SetUpEnabled();
    LoadCurrentFile();
    FillFileList();
    FillFolderList();
    // Comes last because it reads the selected row and the row count, both of which FillFileList
    // has just set.
    UpdateNavButtons();
}

// Takes a typed or chosen folder. The text is first looked up among the entries to get the real
// bytes; text that matches no entry is used as the path itself.
void TForm1::ComboBox3Change() {
    Button5->SetEnabled(false);
    Button6->SetEnabled(false);
    ConfirmChanges();
    const std::string text = ComboBox3->Text();
    // An entry's text stands for the entry's own bytes (a name that is no valid UTF-8).
    std::string folder = text;
    for (int entry = 0; entry < ComboBox3->ItemCount(); ++entry) {
        if (ComboBox3->ItemText(entry) == text) {
            folder = ComboBox3->ItemValue(entry);
            break;
        }
    }
    if (text.size() < 3) {
        return;
    }
    // A folder that fails the check leaves CurrentFolder and the file list alone; the box goes
    // back to the text of entry 0, the current folder.
    if (!DirTools::FolderValid(folder)) {
        ++quiet_;
        ComboBox3->SetText(ComboBox3->ItemText(0));
        --quiet_;
        return;
    }
    CurrentFolder = WithSeparator(folder);
    SetUpEnabled();
    FillFileList();
    FillFolderList();
}

void TForm1::Button4Click() {
    Button5->SetEnabled(false);
    Button6->SetEnabled(false);
    ConfirmChanges();
    CurrentFolder = ParentFolder(CurrentFolder);
    SetUpEnabled();
    FillFileList();
    FillFolderList();
}

void TForm1::CheckListBox1Click() {
    UpdateNavButtons();
    // With two or more files checked, CountChecked has cleared the display for batch work, so a
    // click moves the selection and updates the buttons but loads no file.
    if (CheckedCount >= 2) {
        return;
    }
    ConfirmChanges();
    const int row = CheckListBox1->ItemIndex();
    if (row < 0) {
        return;
    }
    CurrentFile = EntryPath(row);
    LoadCurrentFile();
}

void TForm1::Button5Click() {
    const int i = CheckListBox1->ItemIndex();
    if (i > 0) {
        // CheckListBox1Click returns before its own ConfirmChanges when two or more files are
        // checked, so in that case this call is the only one.
        ConfirmChanges();
        SelectQuietly(i - 1);
        CheckListBox1Click();
    }
}

void TForm1::Button6Click() {
    const int i = CheckListBox1->ItemIndex();
    // With 5 rows, row 3 moves on to row 4, and row 4 stays because 5 < 5 fails. With no
    // selection, i is -1 and the first row of a filled list is chosen.
    if (i + 1 < CheckListBox1->Count()) {
        ConfirmChanges();
        SelectQuietly(i + 1);
        CheckListBox1Click();
    }
}

}  // namespace Forms
