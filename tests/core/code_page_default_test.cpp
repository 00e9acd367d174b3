// The tag code page when no setting names one: a page of the list on every system; on Linux
// ISO-8859-1, on Windows the system's ANSI code page or windows-1252.
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"
#include "platform/PathStyle.h"
#include "services/TagCodePage.h"
#include "text/Text.h"

TEST(CodePageDefault, IsAListedPageOfThisSystem) {
    const std::string name = Platform::DefaultTagCodePageName();
    const Text::TCodePage* page = Text::FindCodePage(name);
    ASSERT_NE(page, nullptr) << name;
    EXPECT_EQ(&TagCodePage::SystemDefault(), page);
    if (Platform::kFolderSeparator == '/') {
        EXPECT_EQ(name, "ISO-8859-1");
    } else {
        // Windows' pages of one byte per character; the others (UTF-8, the East Asian
        // double-byte ones) fall back to windows-1252.
        EXPECT_NE(name.rfind("windows-125", 0), std::string::npos) << name;
    }
}
