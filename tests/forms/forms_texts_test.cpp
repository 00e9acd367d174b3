// The texts of the form logic: the text rules bound to the tag code page and to the folder
// separator of the system the tests run on (each path case names the separator it is for).
#include <gtest/gtest.h>

#include <string>

#include "ui/forms/Texts.h"

namespace {

TEST(FormsTexts, TagBytesRoundTripEveryByte) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        bytes.push_back(char(b));
    }
    EXPECT_EQ(Forms::TagBytes(Forms::TagText(bytes, Text::kLatin1), Text::kLatin1), bytes);
    // A path that is not UTF-8 reads as ISO-8859-1 as a whole; UTF-8 stays as it is.
    EXPECT_EQ(Forms::PathText("\xC3\xA9-\xFF"), "\xC3\x83\xC2\xA9-\xC3\xBF");
    EXPECT_EQ(Forms::PathText("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(Forms::ShownText("a\nb\x7F"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// What is typed is stored as tagvane-cli stores its options: strict UTF-8, one "?" for each
// byte of an overlong form or a surrogate.
TEST(FormsTexts, TypedTextThatIsNotStrictUtf8IsOneQuestionMarkPerByte) {
    EXPECT_EQ(Forms::TagBytes("a\xC0\xAF" "b", Text::kLatin1), "a??b");
    EXPECT_EQ(Forms::TagBytes("\xED\xA0\x80", Text::kLatin1), "???");
    EXPECT_EQ(Forms::TagBytes("\xC3\xA9\xE2\x82\xAC", Text::kLatin1), "\xE9?");
}

TEST(FormsTexts, PathPartsUseThisSystemsSeparator) {
    const struct {
        char separator;
        std::string path;
        std::string file;
        std::string folder;
        std::string parent;  // of folder
        bool folderHasParent;
    } cases[] = {
        {'/', "/home/u/a.mp3", "a.mp3", "/home/u/", "/home/", true},
        {'/', "/a.mp3", "a.mp3", "/", "/", false},
        {'/', "C:a.mp3", "C:a.mp3", "", "/", true},
        {'\\', "C:\\Music\\a.mp3", "a.mp3", "C:\\Music\\", "C:\\", true},
        {'\\', "C:\\a.mp3", "a.mp3", "C:\\", "", false},
        {'\\', "C:a.mp3", "a.mp3", "C:", "", false},
    };
    int checked = 0;
    for (const auto& c : cases) {
        if (c.separator != Forms::kSeparator) {
            continue;
        }
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Forms::FilePart(c.path), c.file);
        EXPECT_EQ(Forms::FolderPart(c.path), c.folder);
        EXPECT_EQ(Forms::HasParent(c.folder), c.folderHasParent);
        if (c.folderHasParent) {
            EXPECT_EQ(Forms::ParentFolder(c.folder), c.parent);
        }
        EXPECT_EQ(Forms::WithSeparator(c.file), c.file + c.separator);
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

}  // namespace
