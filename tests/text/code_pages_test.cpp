// The tables of the tag code pages against glibc's iconv. code_pages.iconv.txt is iconv's
// reading of bytes 80-FF of each page (made by iconv_code_pages.py, and checked against
// iconv again on Linux), so the same test run by the Windows build shows that both systems
// read and store the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "text/Text.h"

namespace {

// Page name -> the 128 characters of bytes 80-FF; kReplacement where iconv refuses a byte.
std::map<std::string, std::vector<char32_t>> IconvTables() {
    std::ifstream file(TAGVANE_ICONV_TABLES);
    std::map<std::string, std::vector<char32_t>> tables;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name;
        std::string word;
        words >> name;
        while (words >> word) {
            tables[name].push_back(word == "none" ? Text::kReplacement : char32_t(std::stoul(word, nullptr, 16)));
        }
    }
    return tables;
}

std::string Utf8(char32_t c) {
    std::string text;
    Text::AppendUtf8(text, c);
    return text;
}

std::string Byte(int b) { return std::string(1, char(b)); }

TEST(CodePages, TablesAreIconvsOnEverySystem) {
    const auto tables = IconvTables();
    ASSERT_EQ(tables.size(), Text::kCodePageCount) << "read from " << TAGVANE_ICONV_TABLES;
    for (const Text::TCodePage* page : Text::kCodePages) {
        SCOPED_TRACE(std::string(page->name));
        const auto it = tables.find(std::string(page->name));
        ASSERT_NE(it, tables.end());
        ASSERT_EQ(it->second.size(), 128u);
        for (int i = 0; i < 128; ++i) {
            EXPECT_EQ(page->upper[i], it->second[i]) << "byte " << std::hex << 0x80 + i;
        }
    }
}

// The undefined bytes as the list of pages states them.
TEST(CodePages, UndefinedBytesAsListed) {
    const std::map<std::string, std::set<int>> listed = {
        {"ISO-8859-1", {}},
        {"ISO-8859-2", {}},
        {"ISO-8859-15", {}},
        {"windows-1251", {0x98}},
        {"windows-1252", {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
        {"windows-1256", {}},
        {"KOI8-R", {}},
        {"KOI8-U", {}},
    };
    for (const auto& [name, bytes] : listed) {
        SCOPED_TRACE(name);
        const Text::TCodePage* page = Text::FindCodePage(name);
        ASSERT_NE(page, nullptr);
        std::set<int> undefined;
        for (int i = 0; i < 128; ++i) {
            if (page->upper[i] == Text::kReplacement) {
                undefined.insert(0x80 + i);
            }
        }
        EXPECT_EQ(undefined, bytes);
    }
}

// Every byte reads as its character and that character is stored as the byte again; an
// undefined byte reads as the mark, which stores as "?" (the window keeps the byte of a field
// left unchanged, see the form tests).
TEST(CodePages, EveryByteAndEveryCharacterRoundTrips) {
    for (const Text::TCodePage* page : Text::kCodePages) {
        SCOPED_TRACE(std::string(page->name));
        for (int b = 1; b < 256; ++b) {
            const std::string text = Text::Decode(Byte(b), *page);
            const bool defined = b < 0x80 || page->upper[b - 0x80] != Text::kReplacement;
            EXPECT_EQ(text, defined ? Utf8(b < 0x80 ? char32_t(b) : page->upper[b - 0x80]) : Utf8(Text::kReplacement));
            EXPECT_EQ(Text::Encode(text, *page), defined ? Byte(b) : "?") << "byte " << b;
        }
    }
}

TEST(CodePages, CharactersOutsideThePageAreQuestionMarks) {
    const std::string outside = "\xE4\xB8\xAD" "\xF0\x9F\x8E\xB5" "\xEF\xBF\xBD";  // U+4E2D, U+1F3B5, the mark
    for (const Text::TCodePage* page : Text::kCodePages) {
        SCOPED_TRACE(std::string(page->name));
        EXPECT_EQ(Text::Encode("a" + outside + "z", *page), "a???z");
    }
    // A Cyrillic title in Western pages, and a Western one in a Cyrillic page.
    EXPECT_EQ(Text::Encode("\xD0\x96" "x", Text::kLatin1), "?x");
    EXPECT_EQ(Text::Encode("\xC3\xA9", *Text::FindCodePage("windows-1251")), "?");
}

TEST(CodePages, NamesCompareWithoutAsciiCase) {
    EXPECT_EQ(Text::FindCodePage("WINDOWS-1251"), Text::FindCodePage("windows-1251"));
    EXPECT_EQ(Text::FindCodePage("koi8-u")->name, "KOI8-U");
    EXPECT_EQ(Text::FindCodePage("iso-8859-1"), &Text::kLatin1);
    for (const char* unknown : {"", "cp1251", "windows-1259", "UTF-8", "windows-1251 ", "KOI8"}) {
        EXPECT_EQ(Text::FindCodePage(unknown), nullptr) << unknown;
    }
}

}  // namespace
