// The folder layer: MakeFolders tells which folders it made; RemoveEmptyFolder removes a
// folder only while it holds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/FolderSearch.h"

namespace {

namespace fs = std::filesystem;

// Checks the folder calls against real temporary directories, comparing what a call reports with
// what std::filesystem then finds on disk. The first test works on one tree step by step, so its
// later checks rely on folders made earlier. The second runs a table of cases, each in its own
// temporary directory.
TEST(PlatformFolders, MakeFoldersTellsWhichItMade) {
    TestUtil::TempDir dir;
    fs::create_directories(dir.Path() / "old");
    const std::string old = TestUtil::PathText(dir.Path() / "old");
    const std::string sep(1, Platform::kFolderSeparator);
    std::vector<std::string> made;
    ASSERT_TRUE(Platform::MakeFolders(old + sep + "a" + sep + "b", made));
    EXPECT_EQ(made, (std::vector<std::string>{old + sep + "a", old + sep + "a" + sep + "b"}))
        << "parents first";
    EXPECT_TRUE(fs::is_directory(dir.Path() / "old" / "a" / "b"));

    // Emptied by hand, so the check after the next two calls sees just what those two report.
    made.clear();
    ASSERT_TRUE(Platform::MakeFolders(old + sep + "a" + sep + "b", made));
    ASSERT_TRUE(Platform::MakeFolders(old, made));
    EXPECT_TRUE(made.empty()) << "folders that were there are not made";

    TestUtil::WriteFile(old + sep + "file", TestUtil::TextBytes("x"));
    // A plain file stands where the path needs a folder, so "c" cannot be made below it and no
    // folder may be reported.
    EXPECT_FALSE(Platform::MakeFolders(old + sep + "file" + sep + "c", made));
    EXPECT_TRUE(made.empty());
}

TEST(PlatformFolders, RemoveEmptyFolderLeavesAnyFolderThatHoldsSomething) {
    struct TCase {
        const char* name;
        const char* inside;  // a file or folder made in it, or nullptr
        bool removed;
    };
    const TCase cases[] = {
        {"empty", nullptr, true},
        {"holding a file", "song.mp3", false},
        {"holding a hidden file", ".hidden", false},
        {"holding an empty folder", "sub/", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestUtil::TempDir dir;
        const fs::path folder = dir.Path() / "folder";
        fs::create_directories(folder);
        if (c.inside != nullptr) {
            const std::string inside = c.inside;
            // A trailing slash marks a folder in the table: "sub/" becomes the folder "sub", while
            // the other names become files.
            if (inside.back() == '/') {
                fs::create_directories(folder / inside.substr(0, inside.size() - 1));
            } else {
                TestUtil::WriteFile(TestUtil::PathText(folder / inside), TestUtil::TextBytes("x"));
            }
        }
        EXPECT_EQ(Platform::RemoveEmptyFolder(TestUtil::PathText(folder)), c.removed);
        // Looks at the disk as well, to catch a result that does not match what happened.
        EXPECT_EQ(fs::exists(folder), !c.removed);
    }
    TestUtil::TempDir dir;
    EXPECT_TRUE(Platform::RemoveEmptyFolder(TestUtil::PathText(dir.Path() / "missing")))
        << "missing is removed";
}

}  // namespace
