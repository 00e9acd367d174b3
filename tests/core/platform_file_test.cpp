// The file layer: errors carry the system's code and name the file; files are never created;
// the writers' lock.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "TestUtil.h"
#include "platform/File.h"

using Platform::EFileError;
using Platform::TFile;

TEST(PlatformFile, OpenErrorsCarryTheCodeAndNameTheFile) {
    TestUtil::TempDir dir;
    struct Case {
        std::string path;
        int code;
    } cases[] = {
#ifdef _WIN32
        // Windows rule: Win32 error codes; a folder is refused by the layer itself.
        {dir.File("missing"), 2},           // ERROR_FILE_NOT_FOUND
        {dir.Path().string(), 336},         // ERROR_DIRECTORY_NOT_SUPPORTED
        {dir.File("missing\\inside"), 3},  // ERROR_PATH_NOT_FOUND
#else
        {dir.File("missing"), ENOENT},
        {dir.Path().string(), EISDIR},
        {dir.File("missing/inside"), ENOENT},
#endif
    };
    for (const auto& c : cases) {
        try {
            TFile file(c.path, TFile::Access::Read);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const EFileError& error) {
            EXPECT_EQ(error.Code(), c.code) << c.path;
            EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << error.what();
            EXPECT_EQ(error.Path(), c.path);
            EXPECT_TRUE(error.NoFile()) << c.path;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

TEST(PlatformFile, ReadsAndWritesAtOffsets) {
    TestUtil::TempDir dir;
    std::string path = dir.File("f");
    TestUtil::WriteFile(path, TestUtil::TextBytes("0123456789"));
    TFile file(path, TFile::Access::ReadWrite);
    EXPECT_EQ(file.SizeAtOpen(), 10);
    char buffer[4] = {};
    EXPECT_EQ(file.ReadAt(8, buffer, 4), 2u);
    file.ReadExact(2, buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    try {
        file.ReadExact(8, buffer, 3);
        ADD_FAILURE() << "read past the end";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.Code(), Platform::kEndOfFileCode);
    }
    file.WriteExact(10, "ab", 2);
    file.Truncate(11);
    EXPECT_EQ(file.Size(), 11);
    file.Close();
    EXPECT_EQ(TestUtil::ReadFile(path), TestUtil::TextBytes("0123456789a"));
}

TEST(PlatformFile, Attributes) {
    TestUtil::TempDir dir;
    std::string path = dir.File("f");
    EXPECT_FALSE(Platform::ReadOnlyAttribute(path).has_value());
    EXPECT_FALSE(Platform::FileExists(path));
    EXPECT_FALSE(Platform::FileExists(dir.Path().string()));
    TestUtil::WriteFile(path, {});
    EXPECT_TRUE(Platform::FileExists(path));
#ifdef _WIN32
    TestUtil::MakeReadOnly(path);
    EXPECT_TRUE(*Platform::ReadOnlyAttribute(path));
    EXPECT_TRUE(Platform::ClearReadOnlyAttribute(path));
    EXPECT_FALSE(*Platform::ReadOnlyAttribute(path));
#else
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_TRUE(*Platform::ReadOnlyAttribute(path));
    EXPECT_TRUE(Platform::ClearReadOnlyAttribute(path));
    EXPECT_FALSE(*Platform::ReadOnlyAttribute(path));
    // Linux rule: only the owner's write bit is added.
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
#endif
}

// The writers' lock holds back only other takers of it: readers and writers without it go on
// (on Windows, whose locks are mandatory, too), a second taker waits and then gets the error
// that names the file, and closing the holder lets the next one in.
TEST(PlatformFile, WritersLockHoldsBackOnlyOtherTakers) {
    using namespace std::chrono_literals;
    TestUtil::TempDir dir;
    std::string path = dir.File("f");
    TestUtil::WriteFile(path, TestUtil::TextBytes("0123456789"));
    TFile holder(path, TFile::Access::ReadWrite);
    holder.Lock(0ms);

    TFile other(path, TFile::Access::ReadWrite);
    char buffer[3] = {};
    other.ReadExact(7, buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    other.WriteExact(0, "x", 1);
    try {
        other.Lock(100ms);
        ADD_FAILURE() << "took a lock that another handle holds";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.Code(), Platform::kLockBusyCode);
        EXPECT_EQ(error.Path(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        EXPECT_NE(error.Reason().find("another writer kept it locked"), std::string::npos) << error.Reason();
    }
    holder.Close();
    other.Lock(0ms);
    other.Close();
    EXPECT_EQ(TestUtil::ReadFile(path), TestUtil::TextBytes("x123456789"));
}
