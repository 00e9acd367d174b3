// Typed text in the tag code pages: NFC from the system's library first, then the page's
// bytes, windows-1258's letters spelled with its combining marks. Expected bytes are iconv's
// (iconv -f UTF-8 -t PAGE of the precomposed letter; glibc's windows-1258 converter spells
// letters with marks itself); the ID3v2 mapping reads a tag built byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "Id3v2Fixtures.h"
#include "TestUtil.h"
#include "analysis/Id3v2.h"
#include "platform/Normalize.h"
#include "text/Text.h"

namespace {

const Text::TCodePage& Page(const char* name) { return *Text::FindCodePage(name); }

std::string Typed(const std::string& text, const char* page) {
    return Text::EncodeTyped(text, Page(page), Platform::kNormalForms);
}

// Each character of each page, typed alone, is stored as its byte.
TEST(CodePageTyped, EveryCharacterOfThePageIsItsByte) {
    for (const Text::TCodePage* page : Text::kCodePages) {
        SCOPED_TRACE(std::string(page->name));
        for (int b = 1; b < 256; ++b) {
            const std::string text = Text::Decode(std::string(1, char(b)), *page);
            if (b >= 0x80 && page->upper[b - 0x80] == Text::kReplacement) {
                EXPECT_EQ(Text::EncodeTyped(text, *page, Platform::kNormalForms), "?");
            } else {
                EXPECT_EQ(Text::EncodeTyped(text, *page, Platform::kNormalForms), std::string(1, char(b))) << b;
            }
        }
    }
}

TEST(CodePageTyped, DecomposedLettersAreStoredAsThePagesPrecomposedByte) {
    const struct {
        const char* page;
        const char* typed;
        const char* bytes;
    } cases[] = {
        {"ISO-8859-1", "e\xCC\x81", "\xE9"},                 // e + acute: é
        {"ISO-8859-2", "o\xCC\x8B", "\xF5"},                 // o + double acute: ő
        {"ISO-8859-15", "s\xCC\x8C", "\xA8"},                // s + caron: š
        {"windows-1250", "c\xCC\x8C", "\xE8"},               // č
        {"windows-1251", "\xD0\xB8\xCC\x86", "\xE9"},        // и + breve: й
        {"windows-1252", "e\xCC\x81", "\xE9"},
        {"windows-1253", "\xCE\xB1\xCC\x81", "\xDC"},        // α + acute: ά
        {"windows-1254", "s\xCC\xA7", "\xFE"},               // s + cedilla: ş
        {"windows-1256", "e\xCC\x81", "\xE9"},
        {"windows-1257", "a\xCC\xA8", "\xE0"},               // a + ogonek: ą
        {"KOI8-R", "\xD0\xB5\xCC\x88", "\xA3"},              // е + diaeresis: ё
        {"KOI8-U", "\xD1\x96\xCC\x88", "\xA7"},              // і + diaeresis: ї
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(Typed(c.typed, c.page), c.bytes);
    }
}

// Letters windows-1258 has no byte for, as its letter and its combining marks.
TEST(CodePageTyped, Windows1258SpellsLettersWithItsMarks) {
    const struct {
        const char* name;
        const char* typed;
        const char* bytes;
    } cases[] = {
        {"a with circumflex and tilde", "\xE1\xBA\xAB", "\xE2\xDE"},         // ẫ
        {"A with dot below", "\xE1\xBA\xA0", "A\xF2"},                       // Ạ
        {"a with tilde", "\xC3\xA3", "a\xDE"},                               // ã
        {"e with circumflex and dot below", "\xE1\xBB\x87", "\xEA\xF2"},     // ệ
        {"O with horn and hook above", "\xE1\xBB\x9E", "\xD5\xD2"},          // Ở
        {"a, circumflex, grave typed apart", "a\xCC\x82\xCC\x80", "\xE2\xCC"},  // ầ
        {"a letter of the page", "\xC4\x83", "\xE3"},                        // ă
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Typed(c.typed, "windows-1258"), c.bytes);
    }
}

TEST(CodePageTyped, CharactersOutsideThePageAreOneQuestionMarkEach) {
    EXPECT_EQ(Typed("Köln", "windows-1251"), "K?ln");
    EXPECT_EQ(Typed("\xE4\xB8\xAD\xF0\x9F\x98\x80.", "windows-1252"), "??.");  // a surrogate pair in UTF-16: one "?"
    EXPECT_EQ(Typed("\xE1\xBA\xAB", "windows-1252"), "?");                      // ẫ: no mark bytes in 1252
    EXPECT_EQ(Typed("a\xC0\xAF", "KOI8-R"), "a??");                            // not UTF-8: one "?" a byte
}

// A UTF-16 Cyrillic title of an ID3v2 tag as the ID3v1 text: its windows-1251 bytes (and
// "?" for each letter in ISO-8859-1); encoding-0 bytes stay as they are in every page.
TEST(CodePageTyped, Id3v2TextsMapIntoThePage) {
    using namespace Id3v2Fixtures;
    TestUtil::TempDir dir;
    const std::string path = dir.File("cyrillic.mp3");
    const Bytes file = Tag(3, Frame(3, "TIT2", Utf16(u"\u041f\u0440\u0438\u0432\u0435\u0442")) +  // Привет
                                  Frame(3, "TPE1", Utf16Be(u"\u041c\u0430\u0440\u0438\u0438\u0306")) +  // Мари + и + breve
                                  Frame(3, "TALB", Latin1("\xCF\xE5\xF1\xED\xFF"))) +
                       Audio();
    TestUtil::WriteFile(path, file);
    const MP3Tools::TId3v2Tag tag = MP3Tools::ReadId3v2Tag(path);
    ASSERT_EQ(tag.State, MP3Tools::TId3v2State::Readable);

    const MP3Tools::TTagData cyrillic = MP3Tools::Id3v2AsId3v1(tag, Page("windows-1251"));
    EXPECT_EQ(cyrillic.Title.str(), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(cyrillic.Artist.str(), "\xCC\xE0\xF0\xE8\xE9");
    EXPECT_EQ(cyrillic.Album.str(), "\xCF\xE5\xF1\xED\xFF");
    const MP3Tools::TTagData koi8 = MP3Tools::Id3v2AsId3v1(tag, Page("KOI8-R"));
    EXPECT_EQ(koi8.Title.str(), "\xF0\xD2\xC9\xD7\xC5\xD4");
    EXPECT_EQ(koi8.Album.str(), "\xCF\xE5\xF1\xED\xFF");
    EXPECT_EQ(MP3Tools::Id3v2AsId3v1(tag, Text::kLatin1).Title.str(), "??????");
}

}  // namespace
