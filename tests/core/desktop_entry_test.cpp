// The desktop entry that offers the program for MP3 files (platform/DesktopEntry): the Exec
// quoting, a valid entry, the desktop database, removal, and replacing the file whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "RegTestUtil.h"
#include "TestUtil.h"
#include "platform/DesktopEntry.h"
#include "services/RegTools.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

// Reads an Exec value back the way a desktop does: string escapes first, then the
// arguments with their quoting, then the field codes (%f kept as the word "%f").
Strings ParseExec(const std::string& value) {
    // First pass: undo the string escapes of the entry file. A backslash that ends the value has
    // nothing to escape and is kept as it stands.
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            // A letter without a meaning of its own stands for itself, so the file's \\$ becomes
            // \$ here, and the second pass, inside quotes, makes it $.
            text += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
        } else {
            text += value[i];
        }
    }
    Strings args;
    std::string arg;
    bool quoted = false;
    // Tells an empty argument from no argument: "" yields one empty string, while several spaces
    // in a row yield nothing.
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Backslash escapes count only between quotes. This test must come before the one for the
        // quote character, or an escaped quote would end the quoted part.
        if (quoted && c == '\\' && i + 1 < text.size()) {
            arg += text[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) {
                args.push_back(arg);
            }
            arg.clear();
            any = false;
        } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            // Only a doubled percent sign is folded, inside quotes too: 100%% gives 100%. A single
            // one falls through to the last branch, which keeps %f as a word.
            arg += '%';
            ++i;
            any = true;
        } else {
            arg += c;
            any = true;
        }
    }
    // The last argument has no space after it to push it, so it is added here.
    if (any) {
        args.push_back(arg);
    }
    return args;
}

std::string EntryValue(const std::string& entry, const std::string& key) {
    // The newline in front ties the key to the start of a line, so Name is not found inside a
    // longer key that ends in Name.
    std::size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) {
        return "(missing)";
    }
    // Skips the newline, the key and the equals sign: 6 characters for Type. If the value ends the
    // text without a newline, substr stops at the end.
    at += key.size() + 2;
    return entry.substr(at, entry.find('\n', at) - at);
}

TEST(DesktopEntry, ExecQuotesThePathByTheDesktopRules) {
    struct Case {
        const char* label;
        std::string path;
        std::string exec;
    };
    // The expected values are raw strings, so their backslashes are those of the file. Quoting
    // puts a backslash before ", $, ` and \, and the string escape then doubles it: one backslash
    // in the path ends up as four.
    const Case cases[] = {
        {"plain", "/usr/bin/tagvane", R"("/usr/bin/tagvane" %f)"},
        {"space", "/opt/tag vane/tagvane", R"("/opt/tag vane/tagvane" %f)"},
        {"double quote", "/opt/a\"b", R"("/opt/a\\"b" %f)"},
        {"dollar and backquote", "/opt/$HOME/`x`", R"("/opt/\\$HOME/\\`x\\`" %f)"},
        {"backslash", "/opt/a\\b", R"("/opt/a\\\\b" %f)"},
        {"percent", "/opt/100%/tagvane", R"("/opt/100%%/tagvane" %f)"},
        {"newline and tab", "/opt/a\nb\tc", R"("/opt/a\nb\tc" %f)"},
        {"single quote and semicolon", "/opt/it's;here", R"("/opt/it's;here" %f)"},
    };
    for (const Case& c : cases) {
        std::string exec = Platform::DesktopExecValue(c.path);
        EXPECT_EQ(exec, c.exec) << c.label;
        // The round trip checks the table itself: whatever the escapes look like, a desktop must
        // get back the exact path and the separate word %f.
        EXPECT_EQ(ParseExec(exec), (Strings{c.path, "%f"})) << c.label;
    }
}

class DesktopEntryTest : public ::testing::Test {
protected:
    RegTestUtil::TIsolatedHome home;
    // Uses home, so it has to stay declared after it: members are initialised in the order of
    // declaration.
    std::string entry = home.Applications() + "/tagvane.desktop";
};

TEST_F(DesktopEntryTest, AddShellVerbWritesAValidEntry) {
    // A space, a dollar sign and a backslash in one path, so that the quoting is also tested
    // through the written file.
    const std::string program = "/opt/Tag Vane $1/bin\\tagvane";
    RegTools::AddShellVerb("mp3", "Tagvane", program);
    ASSERT_TRUE(fs::exists(entry));
    std::string text;
    for (auto byte : TestUtil::ReadFile(entry)) {
        text += static_cast<char>(byte);
    }
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(EntryValue(text, "Type"), "Application");
    EXPECT_EQ(EntryValue(text, "Name"), "Tagvane");
    EXPECT_EQ(EntryValue(text, "Icon"), "tagvane");
    EXPECT_EQ(EntryValue(text, "MimeType"), "audio/mpeg;");
    EXPECT_EQ(EntryValue(text, "Categories"), "AudioVideo;Audio;");
    EXPECT_NE(EntryValue(text, "Comment"), "(missing)");
    EXPECT_EQ(ParseExec(EntryValue(text, "Exec")), (Strings{program, "%f"}));

    struct stat st {};
    ASSERT_EQ(::stat(entry.c_str(), &st), 0);
    // The mask drops the file type bits. A file only its owner can read, 0600, would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Only the entry and what update-desktop-database makes: no temporary file left.
    for (const auto& file : fs::directory_iterator(home.Applications())) {
        std::string name = file.path().filename().string();
        EXPECT_TRUE(name == "tagvane.desktop" || name == "mimeinfo.cache") << name;
    }

    // The skip comes last so that the checks above run on systems without the validator too.
    TestUtil::RunResult check = TestUtil::Run({"sh", "-c", "command -v desktop-file-validate"});
    if (check.status != 0) {
        GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
    }
    TestUtil::RunResult validate = TestUtil::Run({"desktop-file-validate", entry});
    EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    EXPECT_EQ(validate.out + validate.err, "");
}

TEST_F(DesktopEntryTest, TheDesktopDatabaseLearnsTheEntry) {
    TestUtil::RunResult check = TestUtil::Run({"sh", "-c", "command -v update-desktop-database"});
    if (check.status != 0) {
        GTEST_SKIP() << "update-desktop-database is not installed";
    }
    RegTools::AddShellVerb("mp3", "Tagvane", "/usr/bin/tagvane");
    std::string cache;
    for (auto byte : TestUtil::ReadFile(home.Applications() + "/mimeinfo.cache")) {
        cache += static_cast<char>(byte);
    }
    EXPECT_NE(cache.find("audio/mpeg=tagvane.desktop;"), std::string::npos) << cache;
    RegTools::RemoveShellVerb("mp3", "Tagvane");
    // The loop below appends; without this the old text would still hold the entry's name.
    cache.clear();
    for (auto byte : TestUtil::ReadFile(home.Applications() + "/mimeinfo.cache")) {
        cache += static_cast<char>(byte);
    }
    EXPECT_EQ(cache.find("tagvane.desktop"), std::string::npos) << cache;
}

TEST_F(DesktopEntryTest, RemoveShellVerbDeletesTheEntry) {
    RegTools::AddShellVerb("mp3", "Tagvane", "/usr/bin/tagvane");
    ASSERT_TRUE(fs::exists(entry));
    RegTools::RemoveShellVerb("mp3", "Tagvane");
    EXPECT_FALSE(fs::exists(entry));
    RegTools::RemoveShellVerb("mp3", "Tagvane");  // again: nothing to delete, no error
}

TEST_F(DesktopEntryTest, ReplacingKeepsOneWholeFile) {
    RegTools::AddShellVerb("mp3", "Tagvane", "/old/tagvane");
    RegTools::AddShellVerb("mp3", "Tagvane", "/new/tagvane");
    std::string text;
    for (auto byte : TestUtil::ReadFile(entry)) {
        text += static_cast<char>(byte);
    }
    // Comparing the whole text rules out both a rest of the first entry and a second one appended
    // to it.
    EXPECT_EQ(text, Platform::DesktopEntryText("/new/tagvane"));
}

TEST_F(DesktopEntryTest, FolderThatCannotBeMadeRaisesTheFileError) {
    // A file where the applications folder should be: it can be neither made nor used.
    ASSERT_TRUE(fs::create_directories(home.Data()));
    // A file in the way stops even root, which permission bits would not.
    TestUtil::WriteFile(home.Applications(), TestUtil::TextBytes("not a folder"));
    try {
        RegTools::AddShellVerb("mp3", "Tagvane", "/usr/bin/tagvane");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(home.Applications()), std::string::npos) << error.what();
    }
}

}  // namespace
