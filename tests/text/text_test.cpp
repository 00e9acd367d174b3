// The text rules over tables of named cases. Where the result is bytes that other programs
// read (tag bytes in ISO-8859-1, UTF-8 of a path), the expected values were made with
// Python's codecs: validity by bytes.decode("utf-8"); tag bytes by
// bytes.decode("utf-8", "surrogateescape").encode("latin-1", "replace"), which gives one "?"
// for each byte that is not part of a valid character, as the windows store it; ISO-8859-1 as
// UTF-8 by bytes.decode("latin-1").encode("utf-8").
#include <gtest/gtest.h>

#include <string>

#include "text/Ascii.h"
#include "text/Text.h"

namespace {

// Checks the helpers of Text against exact bytes, in both directions where a conversion has two.
// Tests over named rows put the row's name into SCOPED_TRACE, so a failed expectation says which
// input it came from; the sweeps compare a result with its own source instead of a table. One rule
// of the decoder runs through the tests: a byte that starts no valid character counts as one
// character of length 1. It decides how many question marks a tag gets and how many marks a window
// shows. The tests share constants alone, so their order does not matter.
const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The three results are stated separately because none follows from another: the row "controls" is
// valid UTF-8 and keeps its bytes in ISO-8859-1, yet three of its characters are shown as marks.
struct TUtf8Case {
    const char* name;
    std::string text;
    bool valid;
    std::string latin1;  // Text::Encode(text, kLatin1)
    std::string shown;   // Text::ShownText(text)
};

// Keep kMark above this table: both are built at program start in the order they stand here, and
// the rows copy it. A literal is split where a letter a-f follows a hex escape, since "\xAFb"
// would be read as one escape with three digits.
const TUtf8Case kUtf8Cases[] = {
    {"ascii", "abc", true, "abc", "abc"},
    {"empty", "", true, "", ""},
    {"two bytes", "caf\xC3\xA9", true, "caf\xE9", "caf\xC3\xA9"},
    {"last of ISO-8859-1", "\xC3\xBF", true, "\xFF", "\xC3\xBF"},
    {"first beyond ISO-8859-1", "\xC4\x80", true, "?", "\xC4\x80"},
    {"three bytes (euro sign)", "\xE2\x82\xAC", true, "?", "\xE2\x82\xAC"},
    {"four bytes", "\xF0\x9F\x8E\xB5", true, "?", "\xF0\x9F\x8E\xB5"},
    {"largest, U+10FFFF", "\xF4\x8F\xBF\xBF", true, "?", "\xF4\x8F\xBF\xBF"},
    {"the mark itself is valid", "\xEF\xBF\xBD", true, "?", kMark},
    {"overlong slash", "a\xC0\xAF" "b", false, "a??b", "a" + kMark + kMark + "b"},
    {"overlong dots and slash", "\xC1\x81\xC0\xAE\xC0\xAE/x", false, "??????" "/x",
     kMark + kMark + kMark + kMark + kMark + kMark + "/x"},
    {"overlong in three bytes", "\xE0\x80\xAF", false, "???", kMark + kMark + kMark},
    {"overlong in four bytes", "\xF0\x80\x80\xAF", false, "????", kMark + kMark + kMark + kMark},
    {"high surrogate", "\xED\xA0\x80", false, "???", kMark + kMark + kMark},
    {"low surrogate", "\xED\xBF\xBF", false, "???", kMark + kMark + kMark},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, "????", kMark + kMark + kMark + kMark},
    {"lead byte F5", "\xF5\x80\x80\x80", false, "????", kMark + kMark + kMark + kMark},
    {"cut short by the end", "x\xE2\x82", false, "x??", "x" + kMark + kMark},
    {"cut short by a letter", "\xE2\x82x", false, "??x", kMark + kMark + "x"},
    {"stray continuation bytes", "\x80\xBF", false, "??", kMark + kMark},
    {"FF FE", "\xFF\xFE", false, "??", kMark + kMark},
    {"controls", "a\nb\tc\x7F", true, "a\nb\tc\x7F", "a" + kMark + "b" + kMark + "c" + kMark},
    {"C1 control", "\xC2\x85" "x", true, "\x85x", kMark + "x"},
    {"no-break space is no control", "\xC2\xA0", true, "\xA0", "\xC2\xA0"},
};

TEST(TextUtf8, ValidityTagBytesAndShownText) {
    for (const TUtf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::IsUtf8(c.text), c.valid);
        EXPECT_EQ(Text::Encode(c.text, Text::kLatin1), c.latin1);
        // Line feed, tab, 7F and U+0085 turn into the mark although they are valid; U+00A0, the
        // first character after the C1 controls, must stay as it is.
        EXPECT_EQ(Text::ShownText(c.text), c.shown);
    }
}

TEST(TextUtf8, DecodesEachCharacterAndTakesOneBadByteAtATime) {
    struct TCase {
        const char* name;
        std::string text;
        char32_t character;
        // Bytes used up. It is 1 for a bad byte even if more of a broken sequence follows, so a
        // caller that steps by length looks at the next byte afresh: ED A0 80 takes three steps
        // and gives three marks.
        std::size_t length;
        bool valid;
    };
    const TCase cases[] = {
        {"ascii", "A", U'A', 1, true},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2, true},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3, true},
        {"four bytes", "\xF0\x9F\x8E\xB5", U'\U0001F3B5', 4, true},
        {"overlong", "\xC0\xAF", Text::kReplacement, 1, false},
        {"surrogate", "\xED\xA0\x80", Text::kReplacement, 1, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", Text::kReplacement, 1, false},
        {"cut short", "\xF0\x9F\x8E", Text::kReplacement, 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Text::TDecoded d = Text::DecodeAt(c.text, 0);
        EXPECT_EQ(d.character, c.character);
        EXPECT_EQ(d.length, c.length);
        // The character alone cannot tell failure: EF BF BD is a valid U+FFFD, the same value that
        // a bad byte decodes to.
        EXPECT_EQ(d.valid, c.valid);
    }
}

TEST(TextUtf8, EveryScalarValueRoundTripsThroughUtf8AndUtf16) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // The jump sits inside the body so that E000 itself is tested before the loop counts on.
        // It leaves out the 2048 values D800 to DFFF, which makes 1,112,064 rounds.
        if (c == 0xD800) {
            c = 0xE000;  // surrogates are no scalar values
        }
        std::string utf8;
        Text::AppendUtf8(utf8, c);
        const Text::TDecoded d = Text::DecodeAt(utf8, 0);
        // ASSERT ends the test at the first bad value instead of printing up to a million
        // failures. Comparing the length with the whole string shows that no byte is left over.
        ASSERT_TRUE(d.valid && d.character == c && d.length == utf8.size()) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(Text::FromUtf16(Text::ToUtf16(utf8)), utf8) << std::hex << static_cast<unsigned>(c);
    }
}

// Whatever the bytes, what the windows show and what JSON prints is valid UTF-8.
TEST(TextUtf8, ShownAndPathTextsAreValidForEveryTwoBytes) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            // The braces make a string of these two bytes; parentheses would mean a count and a
            // fill character. The casts are needed because braces refuse an int that might not fit
            // a char.
            const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_TRUE(Text::IsUtf8(Text::ShownText(bytes))) << a << " " << b;
            ASSERT_TRUE(Text::IsUtf8(Text::PathText(bytes))) << a << " " << b;
            // Validity is what counts here, not the same bytes: C0 AF comes back as two marks, six
            // bytes long. Over the 65,536 pairs a lead byte of a longer character is cut short
            // each time.
            ASSERT_TRUE(Text::IsUtf8(Text::FromUtf16(Text::ToUtf16(bytes)))) << a << " " << b;
        }
    }
}

// Pins the bytes on both sides of the steps from one to two and from two to three bytes, and the
// first and last of four. A round trip alone would also pass if encoder and decoder shared a
// mistake. U+0080 is 00010 000000 in bits, so C0+2 and 80+0 give C2 80.
TEST(TextUtf8, EncodesEachLength) {
    const std::pair<char32_t, std::string> cases[] = {
        {U'\u007F', "\x7F"},         {U'\u0080', "\xC2\x80"},         {U'\u07FF', "\xDF\xBF"},
        {U'\u0800', "\xE0\xA0\x80"}, {U'\uFFFD', "\xEF\xBF\xBD"},     {U'\U00010000', "\xF0\x90\x80\x80"},
        {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [c, utf8] : cases) {
        std::string out;
        Text::AppendUtf8(out, c);
        EXPECT_EQ(out, utf8) << std::hex << static_cast<unsigned>(c);
    }
}

// Units from Python's str.encode("utf-16-le"); bad bytes and lone surrogates are the mark.
TEST(TextUtf16, BothWays) {
    // Rows that survive both directions. A character above FFFF takes two units: 1F3B5 less 10000
    // is F3B5, whose upper ten bits 3C give D83C and lower ten bits 3B5 give DFB5.
    const struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"one of each length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\xF4\x8F\xBF\xBF",
         {0x0061, 0x00E9, 0x20AC, 0xD83C, 0xDFB5, 0xDBFF, 0xDFFF}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Text::FromUtf16(c.utf16), c.utf8);
    }
    // Bad input stands outside the table because it does not come back: C0 AF becomes two marks,
    // and a surrogate counts only as high followed by low.
    EXPECT_EQ(Text::ToUtf16("a\xC0\xAF" "b"), (std::u16string{u'a', 0xFFFD, 0xFFFD, u'b'}));
    EXPECT_EQ(Text::FromUtf16(std::u16string{0xD83C, u'x'}), kMark + "x");          // high alone
    EXPECT_EQ(Text::FromUtf16(std::u16string{0xDFB5, 0xD83C}), kMark + kMark);      // low first
}

// A byte from 80 up becomes two, the lead holding its top two bits: E9 is 11 101001, hence C3 A9.
// BF and C0 are the neighbours where the lead changes from C2 to C3. The row with a zero byte
// gives its length, as the literal would otherwise end at "a".
TEST(TextLatin1, BytesAsUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x7F", "\x7F"},        {"\x80", "\xC2\x80"},           {"\xA9", "\xC2\xA9"},
        {"\xBF", "\xC2\xBF"},    {"\xC0", "\xC3\x80"},           {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"\xFF", "\xC3\xBF"},    {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [bytes, utf8] : cases) {
        EXPECT_EQ(Text::Decode(bytes, Text::kLatin1), utf8);
        // Starts with text already in place, to show that AppendDecoded adds to it and does not
        // replace it.
        std::string out = "x";
        Text::AppendDecoded(out, bytes, Text::kLatin1);
        EXPECT_EQ(out, "x" + utf8);
    }
}

TEST(TextLatin1, EveryByteComesBackUnchanged) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    // The 128 bytes from 80 up take two bytes each in UTF-8, so 256 bytes grow to 384 and must
    // shrink back to the same 256, the zero byte included.
    EXPECT_EQ(Text::Encode(Text::Decode(bytes, Text::kLatin1), Text::kLatin1), bytes);
    EXPECT_EQ(Text::kLatin1.name, "ISO-8859-1");
}

// The choice is made for the name as a whole, so no byte of a bad name is lost to a mark. In C3 A9
// FF the FF spoils the valid pair before it, and the three bytes read as three characters. The
// overlong slash C0 AF gives two letters, not a separator.
TEST(TextPaths, ANameThatIsNotUtf8ReadsAsLatin1) {
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"UTF-8 as it is", "Caf\xC3\xA9 \xE2\x9C\x93.mp3", "Caf\xC3\xA9 \xE2\x9C\x93.mp3"},
        {"ISO-8859-1 name", "caf\xE9.mp3", "caf\xC3\xA9.mp3"},
        {"overlong slash", "over\xC0\xAFlong.mp3", "over\xC3\x80\xC2\xAFlong.mp3"},
        {"surrogate", "\xED\xA0\x80.mp3", "\xC3\xAD\xC2\xA0\xC2\x80.mp3"},
        {"one bad byte turns the whole name", "\xC3\xA9\xFF", "\xC3\x83\xC2\xA9\xC3\xBF"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::PathText(c.bytes), c.text);
    }
}

// The separator is an argument, so the rules of both systems are tested on either one. In each row
// folder and file joined give the path again. A colon ends the folder part only with the
// backslash: "C:a.mp3" splits after "C:" there and is a plain file name with "/".
TEST(TextPaths, PartsForEachSeparator) {
    const struct {
        const char* name;
        char separator;
        std::string path;
        std::string file;
        std::string folder;
    } cases[] = {
        {"absolute", '/', "/home/u/a.mp3", "a.mp3", "/home/u/"},
        {"below the root", '/', "/a.mp3", "a.mp3", "/"},
        {"bare name", '/', "a.mp3", "a.mp3", ""},
        {"folder", '/', "music/", "", "music/"},
        {"a colon is a letter", '/', "C:a.mp3", "C:a.mp3", ""},
        {"a backslash is a letter", '/', "a\\b.mp3", "a\\b.mp3", ""},
        {"drive and folders", '\\', "C:\\Music\\a.mp3", "a.mp3", "C:\\Music\\"},
        {"drive only", '\\', "C:a.mp3", "a.mp3", "C:"},
        {"bare name", '\\', "a.mp3", "a.mp3", ""},
        {"a slash is a letter", '\\', "a/b.mp3", "a/b.mp3", ""},
    };
    for (const auto& c : cases) {
        // Two rows are named "bare name", so the separator is needed to tell them apart.
        SCOPED_TRACE(std::string(c.name) + " with " + c.separator);
        EXPECT_EQ(Text::FilePart(c.path, c.separator), c.file);
        EXPECT_EQ(Text::FolderPart(c.path, c.separator), c.folder);
    }
}

TEST(TextPaths, FoldersUpAndDown) {
    const struct {
        const char* name;
        char separator;
        std::string folder;
        std::string withSeparator;
        // False at a root, and then parent is not compared. True does not promise a folder in the
        // path itself: "music/" and even the empty text go up to "/".
        bool hasParent;
        std::string parent;
    } cases[] = {
        {"root", '/', "/", "/", false, "/"},
        {"below the root", '/', "/home/", "/home/", true, "/"},
        {"deeper", '/', "/home/u", "/home/u/", true, "/home/"},
        {"relative runs out at the root", '/', "music/", "music/", true, "/"},
        {"empty stays empty", '/', "", "", true, "/"},
        {"drive root", '\\', "C:\\", "C:\\", false, ""},
        {"below a drive root", '\\', "C:\\Music\\", "C:\\Music\\", true, "C:\\"},
        {"deeper", '\\', "C:\\Music\\Rock", "C:\\Music\\Rock\\", true, "C:\\Music\\"},
        {"a slash ends nothing", '\\', "C:\\a/b", "C:\\a/b\\", true, "C:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + c.separator);
        // The next two calls get the folder with its separator, not the raw one. "C:\\Music\\Rock"
        // first gains a backslash, then loses its last name and gives "C:\\Music\\"; without a
        // separator at the end the last part would look like a file.
        const std::string folder = Text::WithSeparator(c.folder, c.separator);
        EXPECT_EQ(folder, c.withSeparator);
        EXPECT_EQ(Text::HasParent(folder, c.separator), c.hasParent);
        if (c.hasParent) {
            EXPECT_EQ(Text::ParentFolder(folder, c.separator), c.parent);
        }
    }
}

// The signs are the neighbours of A-Z and a-z. "@" and "`" differ by 20 hex just as "A" and "a"
// do, and so do C9 and E9, so a fold that merely ignored that bit would fail here. "TAG" against
// "TAGS" rules out comparing a prefix.
TEST(TextAscii, OnlyTheLettersFold) {
    EXPECT_EQ(Text::AsciiLower(std::string("MP3 Tag-Z@[`{ \xC3\x89\xC9")), "mp3 tag-z@[`{ \xC3\x89\xC9");
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"TAG", "tag", true},   {"Xing", "XING", true}, {"TAG", "TAGS", false}, {"", "", true},
        {"@", "`", false},      {"[", "{", false},      {"\xC9", "\xE9", false},  // no fold beyond ASCII
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::SameIgnoringAsciiCase(c.a, c.b), c.same) << c.a << " " << c.b;
    }
    // Checked while compiling: the build breaks if the function can no longer be used in constant
    // expressions.
    static_assert(Text::SameIgnoringAsciiCase("RIFF", "riff"));
}

}  // namespace
