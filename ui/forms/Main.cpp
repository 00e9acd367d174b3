// The main window's logic: wiring, start-up, showing the current file, editing and saving.
#include "ui/forms/Main.h"

#include <algorithm>

#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"
#include "services/DirTools.h"
#include "services/RegTools.h"
#include "services/TagCodePage.h"
#include "ui/forms/Desktop.h"
#include "ui/forms/Guard.h"
#include "ui/forms/Layout.h"
#include "ui/forms/Settings.h"
#include "ui/forms/Texts.h"
#include "ui/forms/frmOptions.h"

namespace Forms {

using namespace Settings;

namespace {

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
    });
}

// The seven boxes under the field names of DifferingFields.
std::vector<std::pair<std::string_view, TEdit*>> FieldBoxes(const TForm1Controls& c) {
    return {{"Title", c.Edit1},   {"Artist", c.Edit2},    {"Album", c.Edit3},    {"Year", c.MaskEdit1},
            {"Comment", c.Edit5}, {"Genre", c.ComboBox1}, {"Track", c.ComboBox2}};
}

}  // namespace

TForm1::TForm1(IDialogs& dialogs, const ISystem& system, std::vector<std::string> args)
    : dialogs_(dialogs), system_(system), args_(std::move(args)),
      openDialogFolder_(system.DefaultFolder()) {}

void TForm1::Attach(const TForm1Controls& controls, TForm1Host host) {
    static_cast<TForm1Controls&>(*this) = controls;
    host_ = std::move(host);
    // The start state: nothing to save, remove or step to before a file is shown.
    for (TButton* button : {Button2, Button3, Button5, Button6, Button12}) {
        button->SetEnabled(false);
    }
    Button12->SetHint(kFromId3v2Hint);
    Connect();
    RunGuarded(dialogs_, [this] { FormCreate(); });
}

void TForm1::Connect() {
    const auto on = [this](TNotify& event, void (TForm1::*handler)()) {
        event = [this, handler] {
            if (quiet_ == 0) {
                RunGuarded(dialogs_, [this, handler] { (this->*handler)(); });
            }
        };
    };
    on(ComboBox3->OnChange, &TForm1::ComboBox3Change);
    on(Button4->OnClick, &TForm1::Button4Click);
    on(SpeedButton1->OnClick, &TForm1::SpeedButton1Click);
    on(Edit1->OnChange, &TForm1::Edit1Change);
    on(Edit2->OnChange, &TForm1::Edit2Change);
    on(Edit3->OnChange, &TForm1::Edit3Change);
    on(MaskEdit1->OnChange, &TForm1::MaskEdit1Change);
    on(Edit5->OnChange, &TForm1::Edit5Change);
    on(ComboBox1->OnChange, &TForm1::ComboBox1Change);
    on(ComboBox2->OnChange, &TForm1::ComboBox2Change);
    on(Button10->OnClick, &TForm1::Button10Click);
    on(Button12->OnClick, &TForm1::Button12Click);
    on(Button3->OnClick, &TForm1::Button3Click);
    on(Button2->OnClick, &TForm1::Button2Click);
    on(CheckListBox1->OnClick, &TForm1::CheckListBox1Click);
    on(CheckListBox1->OnClickCheck, &TForm1::CheckListBox1ClickCheck);
    on(CheckListBox1->OnDblClick, &TForm1::CheckListBox1DblClick);
    CheckListBox1->OnClickCheckOther = [this](int row) {
        if (quiet_ == 0) {
            RunGuarded(dialogs_, [this, row] { CheckListBox1ClickCheckOther(row); });
        }
    };
    on(Button7->OnClick, &TForm1::Button7Click);
    on(Button8->OnClick, &TForm1::Button8Click);
    on(Button5->OnClick, &TForm1::Button5Click);
    on(Button6->OnClick, &TForm1::Button6Click);
    on(Button1->OnClick, &TForm1::Button1Click);
    on(Button11->OnClick, &TForm1::Button11Click);
    on(Button9->OnClick, &TForm1::Button9Click);
}

TOptionsHost TForm1::OptionsHost() {
    TOptionsHost host;
    host.EnableShellExtension = [this] { EnableShellExtension(); };
    host.DisableShellExtension = [this] { DisableShellExtension(); };
    host.SetOpenDialogFolder = [this](const std::string& folder) { openDialogFolder_ = folder; };
    host.SetCodePage = [this](const Text::TCodePage& page) { SetCodePage(page); };
    return host;
}

void TForm1::Shown() {
    if (!shown_) {
        shown_ = true;
        RunGuarded(dialogs_, [this] { FormShow(); });
    }
}

void TForm1::Activated() {
    if (!activated_) {
        activated_ = true;
        RunGuarded(dialogs_, [this] { FormActivate(); });
    }
}

bool TForm1::CloseQuery() {
    return RunGuarded(dialogs_, [this] { FormCloseQuery(); });
}

void TForm1::SetStatus(int panel, const std::string& text) { StatusBar1->SetPanelText(panel, text); }

// ---------------------------------------------------------------------------
// Start-up

void TForm1::FormCreate() {
    std::vector<std::string> genres;
    MP3Tools::FillGenreList(genres);
    // The genre box keeps its entries sorted, ignoring case.
    std::stable_sort(genres.begin(), genres.end(), LessIgnoringCase);
    ++quiet_;
    for (const auto& genre : genres) {
        ComboBox1->AddItem(TagText(genre, CodePage()));
    }
    ComboBox1->SetItemIndex(-1);
    ComboBox1->SetText(std::string());
    ComboBox2->AddItem("-");
    for (int i = 1; i <= 30; ++i) {
        ComboBox2->AddItem(std::to_string(i));
    }
    ComboBox2->SetItemIndex(-1);
    ComboBox2->SetText(std::string());
    --quiet_;
}

// The settings load and, on the first run, the offer of the shell verb.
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
    codePage_ = &TagCodePage::Stored();
    if (form3_ != nullptr) {
        form3_->ShowCodePage(*codePage_);
    }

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

void TForm1::FormActivate() {
    const bool fromCommandLine = args_.size() == 1;
    if (fromCommandLine) {
        CurrentFile = args_[0];
        CurrentFolder = WithSeparator(FolderPart(CurrentFile));
        if (CurrentFolder.empty()) {
            // A bare file name lies in the working folder.
            CurrentFolder = system_.WorkingFolder();
        }
        LoadCurrentFile();
    } else {
        CurrentFolder = WithSeparator(openDialogFolder_);
    }
    // The start listing.
    SetUpEnabled();
    FillFolderList();
    FillFileList();
    if (fromCommandLine) {
        UpdateNavButtons();
    }
}

void TForm1::ClearDisplay() {
    shownBytes_ = MP3Tools::TTagData();
    Edit1->SetText(std::string());
    Edit2->SetText(std::string());
    Edit3->SetText(std::string());
    MaskEdit1->ClearYear();
    Edit5->SetText(std::string());
    for (TLabel* label : {Label18, Label19, Label20, Label21, Label22, Label23, Label24, Label25,
                          Label26, Label27, Label28}) {
        label->SetCaption("-");
    }
    ComboBox2->SetText(std::string());
    ComboBox1->SetText(std::string());
    TagChanged = false;
    for (const auto& [name, box] : FieldBoxes(*this)) {
        box->SetHint(std::string());
    }
    SetStatus(2, std::string());
    // Batch mode fills the checked files; one file needs a readable ID3v2 tag, shown below.
    Button12->SetEnabled(CheckedCount >= 2);
}

void TForm1::SetCodePage(const Text::TCodePage& page) {
    if (&page == codePage_) {
        return;
    }
    if (CurrentFile.empty() || CheckedCount >= 2) {
        codePage_ = &page;
        return;
    }
    ConfirmChanges();
    codePage_ = &page;
    LoadCurrentFile();
}

void TForm1::LoadCurrentFile() {
    ClearDisplay();
    // Showing a file changes nothing in it: a read-only file keeps its attribute (also the
    // target of a link) until the user saves or removes its tag, which clear it.
    const bool writable = MP3Tools::CanMakeWritable(CurrentFile);
    Button2->SetEnabled(writable);
    Button3->SetEnabled(writable);
    MP3Tools::TTagData tag;
    id3v2_ = {};
    filledFromId3v2_ = false;
    if (!MP3Tools::ReadTagsIfFile(tag, id3v2_, CurrentFile)) {
        MP3Tools::ReadTag(tag, CurrentFile);  // a missing file, as before both tags were read
    }
    if (tag.Present) {
        ShowTagFields(tag);
        TagChanged = false;
    } else if (id3v2_.State == MP3Tools::TId3v2State::Readable) {
        // No ID3v1 block: the ID3v2 tag's values, to be saved as the new block; the file
        // name gives only what that tag leaves empty.
        const MP3Tools::TTagData values = MP3Tools::Id3v2AsId3v1(id3v2_, CodePage());
        ShowTagFields(values);
        ShowFileNameFields(values.Title.empty(), values.Artist.empty());
        filledFromId3v2_ = true;
        TagChanged = true;
    } else {
        ShowFileNameFields();
    }
    loaded_ = FieldsAsTag();
    ShowMpegInfo();
    SetStatus(1, ShownText(PathText(FilePart(CurrentFile))));
    ShowId3v2State(tag);
}

// The fields from a tag's bytes, which an unchanged field gives back as they are.
void TForm1::ShowTagFields(const MP3Tools::TTagData& tag) {
    shownBytes_ = tag;
    Edit1->SetText(TagText(tag.Title, CodePage()));
    Edit2->SetText(TagText(tag.Artist, CodePage()));
    Edit3->SetText(TagText(tag.Album, CodePage()));
    MaskEdit1->SetText(TagText(tag.Year, CodePage()));
    Edit5->SetText(TagText(tag.Comment, CodePage()));
    ComboBox2->SetText(TagText(tag.Track, CodePage()));
    ComboBox1->SetText(TagText(tag.Genre, CodePage()));
}

// A file without a tag: "Song - Artist.mp3" gives Song and Artist, any other name the Song.
// A name that is not UTF-8 is split as bytes of the tag code page, so its bytes reach the
// tag unchanged.
void TForm1::ShowFileNameFields(bool song, bool artist) {
    const std::string name = DirTools::StripExtension(FilePart(CurrentFile));
    const bool bytes = !Text::IsUtf8(name);
    auto show = [&](TEdit* edit, auto& shown, const std::string& part) {
        if (bytes) {
            shown = part;
        }
        edit->SetText(bytes ? TagText(part, CodePage()) : part);
    };
    const auto split = name.find(" - ");
    if (split != std::string::npos) {
        if (song) {
            show(Edit1, shownBytes_.Title, name.substr(0, split));
        }
        if (artist) {
            show(Edit2, shownBytes_.Artist, name.substr(split + 3));
        }
    } else if (song) {
        show(Edit1, shownBytes_.Title, name);
    }
}

void TForm1::ShowMpegInfo() {
    MP3Tools::TMpegInfo info;
    MP3Tools::GetMpegInfo(info, CurrentFile);
    const auto text = [](const std::string& field) { return PathText(field); };
    Label18->SetCaption(text(info.FileSize) + " Bytes");
    Label19->SetCaption(text(info.Duration));
    Label20->SetCaption(text(info.Frames));
    Label21->SetCaption(text(info.Version) + " " + text(info.Layer));
    Label22->SetCaption(text(info.Bitrate) + " kbit");
    Label23->SetCaption(text(info.Frequency));
    Label24->SetCaption(text(info.Mode));
    Label25->SetCaption(text(info.Copyright));
    Label26->SetCaption(text(info.Original));
    Label27->SetCaption(text(info.Encoder));
    if (info.Wave) {
        Label28->SetCaption("WavMP3");
    }
    if (info.VBR) {
        Label28->SetCaption("VBR");
    }
    if (info.Wave && info.VBR) {
        Label28->SetCaption("WavMP3, VBR");
    }
}

// ---------------------------------------------------------------------------
// The ID3v2 tag beside the ID3v1 block

namespace {

bool Names(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A text of the tag as the windows show it.
std::string Id3v2Shown(const MP3Tools::TId3v2Text& text, const Text::TCodePage& page) {
    return ShownText(text.Unicode ? text.Text : TagText(text.Text, page));
}

// The tool tip of a field that differs from the ID3v2 tag or was cut from it: the whole
// text of the tag; empty for a field that is neither.
std::string Id3v2Hint(const MP3Tools::TId3v2Tag& tag, std::string_view field, bool differs,
                      const Text::TCodePage& page) {
    const MP3Tools::TId3v2Text* text = field == "Title"     ? &tag.Title
                                       : field == "Artist"  ? &tag.Artist
                                       : field == "Album"   ? &tag.Album
                                       : field == "Comment" ? &tag.Comment
                                                            : nullptr;
    std::string cut;
    std::string whole;
    if (text != nullptr) {
        // A block with a track keeps 28 bytes for the comment.
        const std::size_t width = field == "Comment" && tag.Track != 0 ? 28 : 30;
        if (MP3Tools::Id3v2TextAsId3v1(*text, page).size() > width) {
            cut = " (cut to " + std::to_string(width) + ")";
        }
        whole = Id3v2Shown(*text, page);
    } else {
        const MP3Tools::TTagData values = MP3Tools::Id3v2AsId3v1(tag, page);
        whole = field == "Year"        ? TagText(values.Year, page)
                : field == "Genre"     ? TagText(values.Genre, page)
                : values.Track.empty() ? std::string("-")
                                       : TagText(values.Track, page);
    }
    if (!differs && cut.empty()) {
        return std::string();
    }
    return "ID3v2: " + whole + cut;
}

// The fields that differ; a stored track that is no number differs from every track.
std::vector<std::string_view> Differing(MP3Tools::TTagData shown, const MP3Tools::TTagData& values) {
    try {
        return MP3Tools::DifferingFields(shown, values);
    } catch (const MP3Tools::EConvertError&) {
        shown.Track = values.Track;
        std::vector<std::string_view> fields = MP3Tools::DifferingFields(shown, values);
        fields.push_back("Track");
        return fields;
    }
}

// Copies the field of that name from one tag to another; the copied bytes.
const std::string& CopyField(MP3Tools::TTagData& to, const MP3Tools::TTagData& from, std::string_view field) {
    if (field == "Title") {
        return (to.Title = from.Title).str();
    }
    if (field == "Artist") {
        return (to.Artist = from.Artist).str();
    }
    if (field == "Album") {
        return (to.Album = from.Album).str();
    }
    if (field == "Year") {
        return (to.Year = from.Year).str();
    }
    if (field == "Comment") {
        return (to.Comment = from.Comment).str();
    }
    if (field == "Genre") {
        return (to.Genre = from.Genre).str();
    }
    return (to.Track = from.Track).str();
}

}  // namespace

void TForm1::ShowId3v2State(const MP3Tools::TTagData& stored) {
    using MP3Tools::TId3v2State;
    Button12->SetEnabled(CheckedCount >= 2 || id3v2_.State == TId3v2State::Readable);
    if (id3v2_.State == TId3v2State::None) {
        SetStatus(2, std::string());
        return;
    }
    if (id3v2_.State == TId3v2State::Unreadable) {
        SetStatus(2, "ID3v2 unreadable");
        return;
    }
    const MP3Tools::TTagData values = MP3Tools::Id3v2AsId3v1(id3v2_, CodePage());
    // Filled from the tag, no field differs from it; only a cut one gets its tool tip.
    const std::vector<std::string_view> differing = stored.Present ? Differing(stored, values)
                                                                   : std::vector<std::string_view>();
    for (const auto& [name, box] : FieldBoxes(*this)) {
        box->SetHint(Id3v2Hint(id3v2_, name, Names(differing, name), CodePage()));
    }
    SetStatus(2, filledFromId3v2_ ? "from ID3v2" : differing.empty() ? "ID3v2 matches" : "ID3v2 differs");
}

void TForm1::RefreshId3v2State() {
    MP3Tools::TTagData stored;
    id3v2_ = {};
    filledFromId3v2_ = false;
    MP3Tools::ReadTagsIfFile(stored, id3v2_, CurrentFile);
    ShowId3v2State(stored);
}

// Sets only the fields whose block value differs from the tag's, so an unchanged field
// keeps its text and TagChanged turns true only when a text changed.
void TForm1::Button12Click() {
    if (CheckedCount >= 2) {
        FillCheckedFromId3v2();
        return;
    }
    if (id3v2_.State != MP3Tools::TId3v2State::Readable) {
        return;
    }
    const MP3Tools::TTagData values = MP3Tools::Id3v2AsId3v1(id3v2_, CodePage());
    const std::vector<std::string_view> differing = Differing(FieldsAsTag(), values);
    for (const auto& [name, box] : FieldBoxes(*this)) {
        if (Names(differing, name)) {
            // The field gives back the tag's bytes while it shows them.
            const std::string& bytes = CopyField(shownBytes_, values, name);
            box->SetText(TagText(bytes, CodePage()));
        }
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
// Saving, removing, Flip, playing, ending

// The seven fields as a tag, in the tag's bytes, each text cut to its field: a field still
// showing the bytes it was filled from gives them back unchanged, any other is stored in the
// page.
MP3Tools::TTagData TForm1::FieldsTag() {
    MaskEdit1->CheckYear();  // a half-filled year never reaches a file
    return FieldsAsTag();
}

MP3Tools::TTagData TForm1::FieldsAsTag() const {
    const auto stored = [this](const std::string& text, const std::string& shown) {
        return KeptTagBytes(text, shown, CodePage());
    };
    MP3Tools::TTagData tag;
    tag.Title = stored(Edit1->Text(), shownBytes_.Title);
    tag.Artist = stored(Edit2->Text(), shownBytes_.Artist);
    tag.Album = stored(Edit3->Text(), shownBytes_.Album);
    tag.Year = stored(MaskEdit1->Text(), shownBytes_.Year);
    tag.Comment = stored(Edit5->Text(), shownBytes_.Comment);
    tag.Genre = stored(ComboBox1->Text(), shownBytes_.Genre);
    tag.Track = stored(ComboBox2->Text(), shownBytes_.Track);
    return tag;
}

void TForm1::SaveCurrentTag() {
    const MP3Tools::TTagData tag = FieldsTag();
    if (!UpdateId3v2()) {
        MP3Tools::WriteTag(tag, CurrentFile, true);
        RefreshId3v2State();
        return;
    }
    // The fields changed since the file was shown go into its ID3v2 tag too.
    MP3Tools::TId3v2Carry carry;
    carry.Update = true;
    carry.Page = &CodePage();
    carry.Old = &loaded_;
    MP3Tools::UpdateTagBesideId3v2(
        CurrentFile, true,
        [&](const MP3Tools::TTagData&, const MP3Tools::TId3v2Tag&) -> std::optional<MP3Tools::TTagData> { return tag; },
        &carry);
    loaded_ = tag;
    RefreshId3v2State();
    ShowId3v2Note(carry.Refused == MP3Tools::TId3v2Refusal::None
                      ? std::string()
                      : "ID3v2 not updated: " + std::string(MP3Tools::Id3v2RefusalReason(carry.Refused)));
}

bool TForm1::AutoSave() const { return form3_ != nullptr && form3_->CheckBox2->Checked(); }

bool TForm1::UpdateId3v2() const {
    return form3_ != nullptr && form3_->CheckBox3 != nullptr && form3_->CheckBox3->Checked();
}

void TForm1::ShowId3v2Note(const std::string& note) {
    if (!note.empty()) {
        SetStatus(2, note);
    }
    id3v2Note_ = note;
}

void TForm1::ConfirmChanges() {
    if (!TagChanged) {
        return;
    }
    if (CheckedCount >= 2) {
        if (dialogs_.Confirm("Multiple files selected! Save ID3-Tag?")) {
            SaveTagToChecked();
            const std::string note = id3v2Note_;
            SetAllChecked(false);
            if (!note.empty()) {
                ShowId3v2Note(note);  // over the state that unchecking shows
            }
            TagChanged = false;
        }
        return;
    }
    if (StatusBar1->PanelText(1).empty()) {
        return;
    }
    // Only the save itself clears a read-only attribute: a No leaves the file as it was.
    if (AutoSave()) {
        if (MP3Tools::CanMakeWritable(CurrentFile)) {
            SaveCurrentTag();
            TagChanged = false;
        }
        return;
    }
    if (MP3Tools::CanMakeWritable(CurrentFile)) {
        if (dialogs_.Confirm("ID3-Tag changed! Save?")) {
            SaveCurrentTag();
        }
        TagChanged = false;
    }
}

void TForm1::Button2Click() {
    if (CurrentFile.empty()) {
        return;
    }
    if (CheckedCount >= 2) {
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
        if (!dialogs_.Warn("Remove all ID3-Tags?")) {
            return;
        }
        ForEachChecked("Removing tags...",
                       [](const std::string& path) { MP3Tools::RemoveTag(path, true); });
        SetAllChecked(false);
        TagChanged = false;
        LoadCurrentFile();
        return;
    }
    if (dialogs_.Warn("Really delete ID3-Tag?")) {
        MP3Tools::RemoveTag(CurrentFile, true);
    }
    TagChanged = false;
    LoadCurrentFile();
}

void TForm1::Button10Click() {
    const std::string song = Edit1->Text();
    const std::string artist = Edit2->Text();
    Edit1->SetText(artist);
    Edit2->SetText(song);
}

void TForm1::Button7Click() {
    if (!CurrentFile.empty()) {
        MP3Tools::PlayFile(CurrentFile);
    }
}

void TForm1::CheckListBox1DblClick() { Button7Click(); }

void TForm1::Button9Click() {
    ConfirmChanges();
    if (host_.Quit) {
        host_.Quit();
    }
}

void TForm1::FormCloseQuery() { ConfirmChanges(); }

void TForm1::Button1Click() {
    if (host_.ShowAbout) {
        host_.ShowAbout();
    }
}

void TForm1::Button11Click() {
    if (host_.ShowOptions) {
        host_.ShowOptions();
    }
}

}  // namespace Forms
