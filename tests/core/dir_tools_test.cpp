#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestUtil.h"
#include "services/DirTools.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

Strings Sorted(Strings list) {
    std::sort(list.begin(), list.end());
    return list;
}

void MakeFile(const TestUtil::TempDir& dir, const std::string& name) {
    TestUtil::WriteFile(dir.File(name), TestUtil::TextBytes("x"));
}

class DirToolsTest : public ::testing::Test {
protected:
    // base/
    //   a/ a1/ a1x/   a/a2/
    //   b/            .hidden/ .hidden/inner/
    //   song.mp3  LOUD.MP3  .secret.mp3  folder.mp3/  notes.txt  song.mp3.bak  mp3
    void SetUp() override {
        for (const char* folder : {"a", "a/a1", "a/a1/a1x", "a/a2", "b", ".hidden", ".hidden/inner",
                                   "folder.mp3"}) {
            fs::create_directory(dir.Path() / folder);
        }
        for (const char* file : {"song.mp3", "LOUD.MP3", ".secret.mp3", "notes.txt", "song.mp3.bak", "mp3"}) {
            MakeFile(dir, file);
        }
        base = dir.Path().string();
    }

    TestUtil::TempDir dir;
    std::string base;
};

TEST_F(DirToolsTest, SubfolderDepthCountsLevels) {
    Strings list;
    DirTools::ListSubfolders(base, false, 0, list);
    EXPECT_TRUE(list.empty());

    DirTools::ListSubfolders(base, false, 1, list);
    EXPECT_EQ(Sorted(list), (Strings{base + "/a", base + "/b", base + "/folder.mp3"}));

    list.clear();
    DirTools::ListSubfolders(base, false, 2, list);
    EXPECT_EQ(Sorted(list), (Strings{base + "/a", base + "/a/a1", base + "/a/a2", base + "/b",
                                     base + "/folder.mp3"}));
}

TEST_F(DirToolsTest, EachSubfolderIsDirectlyFollowedByItsOwn) {
    Strings list;
    DirTools::ListSubfolders(base, false, 3, list);
    ASSERT_EQ(list.size(), 6u);
    // Depth first, parent before children: every entry's parent is the entry before it,
    // or the parent of an earlier entry's subtree that has ended.
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string parent = fs::path(list[i]).parent_path().string();
        if (parent == base) {
            continue;
        }
        auto at = std::find(list.begin(), list.begin() + static_cast<long>(i), parent);
        ASSERT_NE(at, list.begin() + static_cast<long>(i)) << list[i] << " comes before its parent";
        for (auto between = at + 1; between != list.begin() + static_cast<long>(i); ++between) {
            EXPECT_EQ(between->rfind(parent + "/", 0), 0u) << *between << " splits " << parent;
        }
    }
}

TEST_F(DirToolsTest, FinalSlashGivesTheSameEntries) {
    Strings without, with;
    DirTools::ListSubfolders(base, true, 2, without);
    DirTools::ListSubfolders(base + "/", true, 2, with);
    EXPECT_EQ(without, with);
    Strings files, filesSlash;
    DirTools::ListFiles(base, "mp3", false, files);
    DirTools::ListFiles(base + "/", "mp3", false, filesSlash);
    EXPECT_EQ(files, filesSlash);
    EXPECT_EQ(files.front().find("//"), std::string::npos);
}

TEST_F(DirToolsTest, HiddenSubfoldersOnlyWhenAsked) {
    Strings list;
    DirTools::ListSubfolders(base, true, 2, list);
    EXPECT_NE(std::find(list.begin(), list.end(), base + "/.hidden"), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), base + "/.hidden/inner"), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), base + "/."), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), base + "/.."), list.end());
}

TEST_F(DirToolsTest, FilesByExtensionIgnoringCase) {
    Strings list{"earlier entry"};
    DirTools::ListFiles(base, "mp3", true, list);
    EXPECT_EQ(Sorted(list), (Strings{base + "/LOUD.MP3", base + "/song.mp3", "earlier entry"}));

    list.clear();
    DirTools::ListFiles(base, "MP3", false, list);
    // Everything so named: also the hidden file and the folder.
    EXPECT_EQ(Sorted(list), (Strings{base + "/.secret.mp3", base + "/LOUD.MP3", base + "/folder.mp3",
                                     base + "/song.mp3"}));
}

TEST_F(DirToolsTest, NoMatchKeepsTheList) {
    Strings list{"one", "two"};
    DirTools::ListFiles(base, "wav", false, list);
    EXPECT_EQ(list, (Strings{"one", "two"}));
}

TEST_F(DirToolsTest, LinkToFolderCountsAsFolder) {
    fs::create_directory_symlink(dir.Path() / "a", dir.Path() / "link");
    fs::create_directory_symlink(dir.Path() / "b", dir.Path() / "linked.mp3");
    fs::create_symlink(dir.Path() / "song.mp3", dir.Path() / "file-link.mp3");
    fs::create_symlink(dir.Path() / "missing", dir.Path() / "dangling");
    Strings folders;
    DirTools::ListSubfolders(base, false, 1, folders);
    EXPECT_NE(std::find(folders.begin(), folders.end(), base + "/link"), folders.end());
    EXPECT_EQ(std::find(folders.begin(), folders.end(), base + "/dangling"), folders.end());
    Strings files;
    DirTools::ListFiles(base, "mp3", true, files);
    EXPECT_NE(std::find(files.begin(), files.end(), base + "/file-link.mp3"), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), base + "/linked.mp3"), files.end());
}

TEST_F(DirToolsTest, LinkLoopIsBoundedByDepth) {
    // b/loop points back at b: each level finds loop again, until the depth runs out.
    fs::create_directory_symlink(dir.Path() / "b", dir.Path() / "b" / "loop");
    Strings list;
    DirTools::ListSubfolders(base + "/b", false, 5, list);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.back(), base + "/b/loop/loop/loop/loop/loop");
}

TEST_F(DirToolsTest, OddNamesAreListedAsTheyAre) {
    const std::string newline = "two\nlines.mp3";
    const std::string latin1 = "caf\xE9.mp3";  // ISO-8859-1 e acute: not UTF-8
    MakeFile(dir, newline);
    MakeFile(dir, latin1);
    Strings list;
    DirTools::ListFiles(base, "mp3", true, list);
    EXPECT_NE(std::find(list.begin(), list.end(), base + "/" + newline), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), base + "/" + latin1), list.end());
    fs::create_directory(dir.Path() / "dir\xff\n");
    Strings folders;
    DirTools::ListSubfolders(base, false, 1, folders);
    EXPECT_NE(std::find(folders.begin(), folders.end(), base + "/dir\xff\n"), folders.end());
}

TEST_F(DirToolsTest, UnusableFoldersListNothing) {
    struct Case {
        const char* label;
        std::string folder;
    };
    const Case cases[] = {
        {"missing folder", base + "/nothing-here"},
        {"file given as folder", base + "/song.mp3"},
        {"file given with a final slash", base + "/song.mp3/"},
        {"empty text", ""},
    };
    for (const Case& c : cases) {
        Strings list;
        DirTools::ListSubfolders(c.folder, true, 2, list);
        DirTools::ListFiles(c.folder, "mp3", false, list);
        EXPECT_TRUE(list.empty()) << c.label;
        EXPECT_FALSE(DirTools::FolderValid(c.folder)) << c.label;
    }
}

TEST_F(DirToolsTest, FolderWithoutPermissionListsNothing) {
    // The child runs as nobody, which must reach the folders: open the path up to them.
    ::chmod(base.c_str(), 0755);
    fs::create_directory(dir.Path() / "closed");
    MakeFile(dir, "closed/inside.mp3");
    fs::create_directory(dir.Path() / "closed" / "sub");
    ::chmod((dir.Path() / "closed").c_str(), 0);
    const std::string closed = base + "/closed";
    int result = TestUtil::WithoutRoot([&] {
        Strings list;
        DirTools::ListFiles(closed, "mp3", false, list);
        DirTools::ListSubfolders(closed, true, 1, list);
        if (!list.empty()) {
            return 1;
        }
        return DirTools::FolderValid(closed) ? 2 : 0;
    });
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody (needs root)";
    }
    EXPECT_EQ(result, 0) << "1: something was listed, 2: the folder counted as valid";
}

TEST_F(DirToolsTest, FolderValid) {
    EXPECT_TRUE(DirTools::FolderValid(base));
    EXPECT_TRUE(DirTools::FolderValid(base + "/"));
    EXPECT_TRUE(DirTools::FolderValid(base + "/a/a1"));
    EXPECT_TRUE(DirTools::FolderValid("/"));
}

TEST(DirTools, StripExtension) {
    struct Case {
        const char* name;
        const char* result;
    };
    const Case cases[] = {
        {"song.mp3", "song"},
        {"a.b.c", "a.b"},
        {"song.", "song"},
        {".mp3", ""},
        {"/music.old/song", "/music.old/song"},
        {"/music.old/song.mp3", "/music.old/song"},
        {"song", "song"},
        {"", ""},
        {"/music/.mp3", "/music/"},
        {"disc:1.mp3", "disc:1"},  // ":" is an ordinary character of a name here
        {"a.b:c", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirTools::StripExtension(c.name), c.result) << c.name;
    }
}

}  // namespace
