// Folder and file listing (DirTools): subfolders to a depth, hidden entries, files by
// extension in any letter case, links and loops, unusable folders, the folder test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TestUtil.h"
#include "services/DirTools.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using TestUtil::Native;  // "/" in a relative path becomes the system's separator

namespace {

// Works on its own copy. The system returns folder entries in no fixed order, so lists are
// compared sorted, by byte value: capitals come before small letters.
Strings Sorted(Strings list) {
    std::sort(list.begin(), list.end());
    return list;
}

// The name may contain folders, as in closed/inside.mp3, but they must exist already.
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
        // Parents stand before their children because create_directory makes one level only.
        for (const char* folder : {"a", "a/a1", "a/a1/a1x", "a/a2", "b", ".hidden", ".hidden/inner",
                                   "folder.mp3"}) {
            fs::create_directory(dir.Path() / folder);
        }
        // The last three must never match mp3: another extension, mp3 not in last place, and a
        // name without a dot.
        for (const char* file : {"song.mp3", "LOUD.MP3", ".secret.mp3", "notes.txt", "song.mp3.bak", "mp3"}) {
            MakeFile(dir, file);
        }
        // Hidden by name on Linux; on Windows by the attribute.
        TestUtil::MakeHidden(dir.File(".hidden"));
        TestUtil::MakeHidden(dir.File(".secret.mp3"));
        base = TestUtil::PathText(dir.Path());
    }

    TestUtil::TempDir dir;
    std::string base;
};

TEST_F(DirToolsTest, SubfolderDepthCountsLevels) {
    Strings list;
    // Depth 0 means no level at all, not even the direct subfolders.
    DirTools::ListSubfolders(base, false, 0, list);
    EXPECT_TRUE(list.empty());

    DirTools::ListSubfolders(base, false, 1, list);
    // The name folder.mp3 does not keep a folder out of this list, while .hidden is left out
    // because the second argument is false.
    EXPECT_EQ(Sorted(list), (Strings{base + Native("/a"), base + Native("/b"), base + Native("/folder.mp3")}));

    list.clear();
    DirTools::ListSubfolders(base, false, 2, list);
    // The second level adds a/a1 and a/a2; a/a1/a1x lies on the third and stays out.
    EXPECT_EQ(Sorted(list), (Strings{base + Native("/a"), base + Native("/a/a1"), base + Native("/a/a2"), base + Native("/b"),
                                     base + Native("/folder.mp3")}));
}

TEST_F(DirToolsTest, EachSubfolderIsDirectlyFollowedByItsOwn) {
    Strings list;
    DirTools::ListSubfolders(base, false, 3, list);
    // The six are a, a/a1, a/a1/a1x, a/a2, b and folder.mp3. The order among siblings is left
    // open.
    ASSERT_EQ(list.size(), 6u);
    // Depth first, parent before children: every entry's parent is the entry before it,
    // or the parent of an earlier entry's subtree that has ended.
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string parent = fs::path(list[i]).parent_path().string();
        if (parent == base) {
            continue;
        }
        // Searches only the entries before this one, so a parent listed later counts as not found.
        auto at = std::find(list.begin(), list.begin() + static_cast<long>(i), parent);
        ASSERT_NE(at, list.begin() + static_cast<long>(i)) << list[i] << " comes before its parent";
        for (auto between = at + 1; between != list.begin() + static_cast<long>(i); ++between) {
            // All entries between a parent and its child must lie below that parent: for a/a2
            // these can be a/a1 and a/a1/a1x. The separator after the parent keeps a folder such
            // as ab from passing as part of a.
            EXPECT_EQ(between->rfind(parent + TestUtil::Separator(), 0), 0u) << *between << " splits " << parent;
        }
    }
}

TEST_F(DirToolsTest, FinalSlashGivesTheSameEntries) {
    Strings without, with;
    DirTools::ListSubfolders(base, true, 2, without);
    DirTools::ListSubfolders(base + Native("/"), true, 2, with);
    // Compared unsorted, so the order has to agree too, not just the set of names.
    EXPECT_EQ(without, with);
    Strings files, filesSlash;
    DirTools::ListFiles(base, "mp3", false, files);
    DirTools::ListFiles(base + Native("/"), "mp3", false, filesSlash);
    EXPECT_EQ(files, filesSlash);
    // A separator added without a look at the end of the folder text would show up here as a
    // double one.
    EXPECT_EQ(files.front().find(Native("//")), std::string::npos);
}

TEST_F(DirToolsTest, HiddenSubfoldersOnlyWhenAsked) {
    Strings list;
    DirTools::ListSubfolders(base, true, 2, list);
    EXPECT_NE(std::find(list.begin(), list.end(), base + Native("/.hidden")), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), base + Native("/.hidden/inner")), list.end());
    // The system's own entries for the folder and its parent also begin with a dot, but must not
    // pass as hidden subfolders; following them would lead back up the tree.
    EXPECT_EQ(std::find(list.begin(), list.end(), base + Native("/.")), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), base + Native("/..")), list.end());
}

TEST_F(DirToolsTest, FilesByExtensionIgnoringCase) {
    // The entry already there must survive: ListFiles adds to the list and does not clear it.
    Strings list{"earlier entry"};
    DirTools::ListFiles(base, "mp3", true, list);
    EXPECT_EQ(Sorted(list), (Strings{base + Native("/LOUD.MP3"), base + Native("/song.mp3"), "earlier entry"}));

    // The flag is now false, which lets in hidden files and folders, and the extension is given in
    // capitals, so case is ignored on both sides.
    list.clear();
    DirTools::ListFiles(base, "MP3", false, list);
    // Everything so named: also the hidden file and the folder.
    EXPECT_EQ(Sorted(list), (Strings{base + Native("/.secret.mp3"), base + Native("/LOUD.MP3"), base + Native("/folder.mp3"),
                                     base + Native("/song.mp3")}));
}

TEST_F(DirToolsTest, NoMatchKeepsTheList) {
    Strings list{"one", "two"};
    DirTools::ListFiles(base, "wav", false, list);
    EXPECT_EQ(list, (Strings{"one", "two"}));
}

#ifndef _WIN32
// Linux rule: symbolic links, which Windows gives to administrators only.
TEST_F(DirToolsTest, LinkToFolderCountsAsFolder) {
    // The target decides, not the link: linked.mp3 leads to a folder and is left out of the plain
    // files, file-link.mp3 leads to a file and is listed. A link without a target is no folder.
    fs::create_directory_symlink(dir.Path() / "a", dir.Path() / "link");
    fs::create_directory_symlink(dir.Path() / "b", dir.Path() / "linked.mp3");
    fs::create_symlink(dir.Path() / "song.mp3", dir.Path() / "file-link.mp3");
    fs::create_symlink(dir.Path() / "missing", dir.Path() / "dangling");
    Strings folders;
    DirTools::ListSubfolders(base, false, 1, folders);
    EXPECT_NE(std::find(folders.begin(), folders.end(), base + Native("/link")), folders.end());
    EXPECT_EQ(std::find(folders.begin(), folders.end(), base + Native("/dangling")), folders.end());
    Strings files;
    DirTools::ListFiles(base, "mp3", true, files);
    EXPECT_NE(std::find(files.begin(), files.end(), base + Native("/file-link.mp3")), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), base + Native("/linked.mp3")), files.end());
}

TEST_F(DirToolsTest, LinkLoopIsBoundedByDepth) {
    // b/loop points back at b: each level finds loop again, until the depth runs out.
    fs::create_directory_symlink(dir.Path() / "b", dir.Path() / "b" / "loop");
    Strings list;
    DirTools::ListSubfolders(base + Native("/b"), false, 5, list);
    // One entry per level, from b/loop down to five loops in a row. The paths keep the link's name
    // and are not resolved to b.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.back(), base + Native("/b/loop/loop/loop/loop/loop"));
}
#endif

#ifndef _WIN32
// Linux rule: names are bytes, not necessarily UTF-8.
TEST_F(DirToolsTest, OddNamesAreListedAsTheyAre) {
    const std::string newline = "two\nlines.mp3";
    // The dot ends the hex escape; a hex digit in its place would be read as part of it.
    const std::string latin1 = "caf\xE9.mp3";  // ISO-8859-1 e acute: not UTF-8
    MakeFile(dir, newline);
    MakeFile(dir, latin1);
    Strings list;
    DirTools::ListFiles(base, "mp3", true, list);
    EXPECT_NE(std::find(list.begin(), list.end(), base + Native("/") + newline), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), base + Native("/") + latin1), list.end());
    fs::create_directory(dir.Path() / "dir\xff\n");
    Strings folders;
    DirTools::ListSubfolders(base, false, 1, folders);
    EXPECT_NE(std::find(folders.begin(), folders.end(), base + Native("/dir\xff\n")), folders.end());
}
#endif

TEST_F(DirToolsTest, UnusableFoldersListNothing) {
    struct Case {
        const char* label;
        std::string folder;
    };
    const Case cases[] = {
        {"missing folder", base + Native("/nothing-here")},
        {"file given as folder", base + Native("/song.mp3")},
        {"file given with a final slash", base + Native("/song.mp3/")},
        {"empty text", ""},
    };
    for (const Case& c : cases) {
        Strings list;
        // Both calls fill the same list, so one check covers them. The empty text must not be
        // taken for the current folder or the root.
        DirTools::ListSubfolders(c.folder, true, 2, list);
        DirTools::ListFiles(c.folder, "mp3", false, list);
        EXPECT_TRUE(list.empty()) << c.label;
        EXPECT_FALSE(DirTools::FolderValid(c.folder)) << c.label;
    }
}

#ifndef _WIN32
// Linux rule: permission bits.
TEST_F(DirToolsTest, FolderWithoutPermissionListsNothing) {
    // The child runs as nobody, which must reach the folders: open the path up to them.
    ::chmod(base.c_str(), 0755);
    fs::create_directory(dir.Path() / "closed");
    // The contents are made before the folder is closed, since an ordinary user could not add them
    // afterwards.
    MakeFile(dir, "closed/inside.mp3");
    fs::create_directory(dir.Path() / "closed" / "sub");
    ::chmod((dir.Path() / "closed").c_str(), 0);
    const std::string closed = base + Native("/closed");
    // Root passes over permission bits and would see the contents. The lambda reports by number,
    // and the checks on it are made out here.
    int result = TestUtil::WithoutRoot([&] {
        Strings list;
        DirTools::ListFiles(closed, "mp3", false, list);
        DirTools::ListSubfolders(closed, true, 1, list);
        if (!list.empty()) {
            return 1;
        }
        // The closed folder exists, yet must not count as valid: the test is whether it can be
        // used.
        return DirTools::FolderValid(closed) ? 2 : 0;
    });
    // Has to be asked first, as this value says nothing about the listing.
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody (needs root)";
    }
    EXPECT_EQ(result, 0) << "1: something was listed, 2: the folder counted as valid";
}
#endif

TEST_F(DirToolsTest, FolderValid) {
    EXPECT_TRUE(DirTools::FolderValid(base));
    EXPECT_TRUE(DirTools::FolderValid(base + Native("/")));
    EXPECT_TRUE(DirTools::FolderValid(base + Native("/a/a1")));
#ifdef _WIN32
    EXPECT_TRUE(DirTools::FolderValid("C:\\"));  // Windows rule: a drive's root is the top
#else
    EXPECT_TRUE(DirTools::FolderValid("/"));
#endif
}

TEST(DirTools, StripExtension) {
    struct Case {
        const char* name;
        const char* result;
    };
    // Only the last dot of the name part counts: a.b.c gives a.b, and .mp3 gives an empty name. A
    // dot in a folder name is left alone. The cases outside the conditions give the same on both
    // systems: in disc:1.mp3 the dot follows the colon, so it does not matter whether the colon
    // ends the folder part; in a.b:c it does.
    const Case cases[] = {
        {"song.mp3", "song"},
        {"a.b.c", "a.b"},
        {"song.", "song"},
        {".mp3", ""},
#ifndef _WIN32
        {"/music.old/song", "/music.old/song"},
        {"/music.old/song.mp3", "/music.old/song"},
#endif
        {"song", "song"},
        {"", ""},
        {"/music/.mp3", "/music/"},
        {"disc:1.mp3", "disc:1"},
#ifdef _WIN32
        // Windows rule: "\" and ":" end the folder part, "/" does not.
        {"D:\\music.old\\song", "D:\\music.old\\song"},
        {"D:\\music\\.mp3", "D:\\music\\"},
        {"a.b:c", "a.b:c"},
#else
        {"a.b:c", "a"},  // Linux rule: ":" is an ordinary character of a name
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirTools::StripExtension(c.name), c.result) << c.name;
    }
}

}  // namespace
