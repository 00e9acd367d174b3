// The tag code page in the main window: the fields show the page's characters, typed text is
// stored in it, a field left as it is gives back its bytes, and the setting picks the page.
// Expected bytes of Cyrillic texts are iconv's (iconv -f UTF-8 -t CP1251).
#include <gtest/gtest.h>

#include <string>

#include "FormsRig.h"
#include "services/TagCodePage.h"
#include "text/Text.h"

using namespace FormsTest;

namespace {

const Text::TCodePage& Page(const char* name) { return *Text::FindCodePage(name); }

const std::string kPrivet = "\xCF\xF0\xE8\xE2\xE5\xF2";        // "Привет" in windows-1251
const std::string kPrivetUtf8 = "Привет";
const std::string kMariya = "\xCC\xE0\xF0\xE8\xFF";              // "Мария"

TEST(FormsCodePage, TheStoredSettingPicksThePageLetterCaseIgnored) {
    TProgram p;
    RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", "WINDOWS-1251");
    const TTag tag{kPrivet, kMariya, "", "2001", "", 0, 255};
    p.Start({Mp3(p.sandbox.music + "a.mp3", &tag)});
    EXPECT_EQ(p.w().CodePage().name, "windows-1251");
    EXPECT_EQ(p.c.Edit1.Text(), kPrivetUtf8);
    EXPECT_EQ(p.c.Edit2.Text(), "Мария");
}

TEST(FormsCodePage, AMissingOrUnknownSettingIsTheSystemsDefault) {
    for (const char* stored : {"", "cp1251", "UTF-8"}) {
        TProgram p;
        if (*stored != '\0') {
            RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", stored);
        }
        p.Start();
        EXPECT_EQ(&p.w().CodePage(), &TagCodePage::SystemDefault()) << stored;
        EXPECT_EQ(p.w().CodePage().name, "ISO-8859-1") << stored;  // Linux has no ANSI page
    }
}

// Bytes 01-FF spread over the texts of three files, each text between two letters (the
// block's reader trims bytes up to 20 at the ends); each page shows them and a save without
// an edit writes every byte back, the undefined ones included.
TEST(FormsCodePage, EveryByteComesBackUnchangedInEveryPage) {
    TProgram p;
    std::vector<std::string> files;
    for (int file = 0; file < 3; ++file) {
        std::string run[4];
        for (int field = 0; field < 4; ++field) {
            run[field] = "a";
            for (int i = 0; i < 28; ++i) {
                run[field].push_back(char(1 + (file * 112 + field * 28 + i) % 255));
            }
            run[field] += "z";
        }
        const TTag tag{run[0], run[1], run[2], "", run[3], 0, 255};
        files.push_back(Mp3(p.sandbox.music + "bytes" + std::to_string(file) + ".mp3", &tag));
    }
    p.Start({files[0]});
    for (const Text::TCodePage* page : Text::kCodePages) {
        p.w().SetCodePage(*page);
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(page->name) + " " + file);
            const std::string before = TagOf(file);
            p.ClickEntry(file.substr(file.rfind('/') + 1));
            EXPECT_EQ(p.c.Edit1.Text(), Text::Decode(TitleOf(before), *page));
            p.c.Button2.Click();
            EXPECT_EQ(TagOf(file), before);
        }
    }
}

TEST(FormsCodePage, TypedTextIsStoredInThePageAndAnEditedUndefinedByteBecomesAQuestionMark) {
    TProgram p;
    RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", "windows-1251");
    const TTag tag{"\x98\xC6", "", "", "", "", 0, 255};  // 98: undefined in windows-1251; C6: "Ж"
    const auto a = Mp3(p.sandbox.music + "a.mp3", &tag);
    p.Start({a});
    EXPECT_EQ(p.c.Edit1.Text(), "\xEF\xBF\xBD" "Ж");
    p.c.Edit2.Type("Мари\xD0\xB8\xCC\x86");   // "Мари" and и + combining breve: й
    p.c.Edit3.Type("Köln 中");                 // outside windows-1251: "?"
    p.c.Button2.Click();
    std::string stored = TagOf(a);
    EXPECT_EQ(TitleOf(stored), "\x98\xC6");
    EXPECT_EQ(ArtistOf(stored), "\xCC\xE0\xF0\xE8\xE9");
    EXPECT_EQ(AlbumOf(stored), "K?ln ?");

    p.c.Edit1.Type(p.c.Edit1.Text() + "!");
    p.c.Button2.Click();
    EXPECT_EQ(TitleOf(TagOf(a)), "?\xC6!");
}

TEST(FormsCodePage, ChangingThePageAsksAboutEditsThenShowsTheFileAgain) {
    for (const bool yes : {true, false}) {
        TProgram p;
        const TTag tag{kPrivet, "", "Album", "", "", 0, 255};
        const auto a = Mp3(p.sandbox.music + "a.mp3", &tag);
        p.Start({a});
        EXPECT_EQ(p.c.Edit1.Text(), Text::Decode(kPrivet, Text::kLatin1));
        p.c.Edit3.Type("New");
        p.dialogs.answers = {yes};
        p.w().SetCodePage(Page("windows-1251"));
        EXPECT_EQ(p.dialogs.Shown("confirm: ID3-Tag changed! Save?").size(), 1u);
        EXPECT_EQ(AlbumOf(TagOf(a)), yes ? "New" : "Album");
        EXPECT_EQ(TitleOf(TagOf(a)), kPrivet);
        EXPECT_EQ(p.c.Edit1.Text(), kPrivetUtf8);
        EXPECT_FALSE(p.w().TagChanged);
    }
}

TEST(FormsCodePage, TheFileNameSplitUsesThePage) {
    const struct {
        const char* name;
        std::string file;  // the name's bytes
        std::string song;  // the tag's bytes after a save
        std::string artist;
    } cases[] = {
        {"UTF-8 name", "Песня - Мария.mp3", "\xCF\xE5\xF1\xED\xFF", kMariya},
        {"windows-1251 bytes", "\xCF\xE5\xF1\xED\xFF - \xCC\xE0\xF0\xE8\xFF.mp3", "\xCF\xE5\xF1\xED\xFF", kMariya},
        {"an undefined byte", "\x98\xC6 - x.mp3", "\x98\xC6", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProgram p;
        RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", "windows-1251");
        const auto path = Mp3(p.sandbox.music + c.file);
        p.Start({path});
        EXPECT_EQ(p.c.Edit1.Text(), Text::Decode(c.song, Page("windows-1251")));
        p.c.Button2.Click();
        EXPECT_EQ(TitleOf(TagOf(path)), c.song);
        EXPECT_EQ(ArtistOf(TagOf(path)), c.artist);
    }
}

TEST(FormsCodePage, TheBatchTemplateIsStoredInThePage) {
    TProgram p;
    RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", "KOI8-R");
    const auto a = Mp3(p.sandbox.music + "a.mp3");
    const auto b = Mp3(p.sandbox.music + "b.mp3");
    p.Start({a});
    p.ToggleCheck("a.mp3");
    p.ToggleCheck("b.mp3");
    p.c.Edit2.Type("Мария");
    p.dialogs.answers = {true};
    p.c.Button2.Click();
    for (const auto& path : {a, b}) {
        EXPECT_EQ(ArtistOf(TagOf(path)), "\xED\xC1\xD2\xC9\xD1");  // iconv -t KOI8-R
    }
}

}  // namespace

namespace {

// The Options list shows the stored page at the start; choosing another stores it and shows
// the shown file again in it.
TEST(FormsCodePage, TheOptionsListStoresThePageAndTheWindowShowsTheFileAgain) {
    TProgram p;
    RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", "koi8-r");
    const TTag tag{kPrivet, "", "", "", "", 0, 255};
    p.Start({Mp3(p.sandbox.music + "a.mp3", &tag)});
    ASSERT_EQ(p.c.O_ComboBox1.ItemCount(), int(Text::kCodePageCount));
    EXPECT_EQ(p.c.O_ComboBox1.ItemText(p.c.O_ComboBox1.ItemIndex()), "KOI8-R");
    EXPECT_EQ(p.c.Edit1.Text(), Text::Decode(kPrivet, Page("KOI8-R")));
    p.c.O_ComboBox1.Choose(4);
    EXPECT_EQ(RegTools::ReadSettingString("quillfen", "Tagvane", "CodePage"), "windows-1251");
    EXPECT_EQ(p.c.Edit1.Text(), kPrivetUtf8);
    EXPECT_TRUE(p.dialogs.Shown("confirm: ID3-Tag changed").empty());
}

}  // namespace
