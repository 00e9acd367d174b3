// The file layer: errors carry the system's code and name the file; files are never created;
// the writers' lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TestUtil.h"
#include "platform/File.h"

using Platform::EFileError;
using TestUtil::Bytes;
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

// Missing() says "nothing is there" on both systems: a missing file and a missing folder on
// the way (ERROR_PATH_NOT_FOUND on Windows, ENOENT on Linux); a folder and a file standing
// where a folder is named are something else.
TEST(PlatformFile, MissingMeansNothingAtThePath) {
    TestUtil::TempDir dir;
    TestUtil::WriteFile(dir.File("file"), {});
    const struct {
        const char* name;
        std::string path;
        bool missing;
    } cases[] = {
        {"missing file", dir.File("missing"), true},
        {"missing folder on the way", dir.File(TestUtil::Native("none/inside")), true},
        {"a folder", TestUtil::PathText(dir.Path()), false},
        {"a file", dir.File("file"), false},
    };
    for (const auto& c : cases) {
        bool missing = false;
        try {
            TFile file(c.path, TFile::Access::Read);
        } catch (const EFileError& error) {
            missing = error.Missing();
        }
        EXPECT_EQ(missing, c.missing) << c.name;
    }
}

// One identity per file, whatever the spelling; none for nothing at the path.
TEST(PlatformFile, FileIdentityIsTheFileNotItsName) {
    TestUtil::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    TestUtil::WriteFile(dir.File("a.mp3"), {1});
    TestUtil::WriteFile(dir.File("b.mp3"), {1});
    std::filesystem::create_hard_link(dir.Path() / "a.mp3", dir.Path() / "link.mp3");
    const std::optional<std::string> a = Platform::FileIdentity(dir.File("a.mp3"));
    ASSERT_TRUE(a.has_value());
    for (const std::string& same : {dir.File("link.mp3"), dir.File(TestUtil::Native("sub/../a.mp3")),
                                    dir.File(TestUtil::Native("./a.mp3"))}) {
        EXPECT_EQ(Platform::FileIdentity(same), a) << same;
    }
#ifdef _WIN32
    EXPECT_EQ(Platform::FileIdentity(dir.File("A.MP3")), a);  // Windows rule: letter case names one file
#endif
    EXPECT_NE(Platform::FileIdentity(dir.File("b.mp3")), a);
    EXPECT_FALSE(Platform::FileIdentity(dir.File("missing.mp3")).has_value());
}

// The read-only attribute as the open found it, on both systems.
TEST(PlatformFile, ReadOnlyAtOpenIsTheAttributeAtTheOpen) {
    TestUtil::TempDir dir;
    const std::string path = dir.File("f");
    TestUtil::WriteFile(path, {});
    EXPECT_FALSE(TFile(path, TFile::Access::Read).ReadOnlyAtOpen());
    TestUtil::MakeReadOnly(path);
    TFile file(path, TFile::Access::Read);
    EXPECT_TRUE(file.ReadOnlyAtOpen());
    ASSERT_TRUE(file.AddOwnerWrite());
    EXPECT_FALSE(file.ReadOnlyAtOpen());
    EXPECT_FALSE(*Platform::ReadOnlyAttribute(path));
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

TEST(PlatformFile, RenameNeverReplacesAFile) {
    TestUtil::TempDir dir;
    const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3"), c = dir.File("Grüße.mp3");
    TestUtil::WriteFile(a, TestUtil::TextBytes("first"));
    TestUtil::WriteFile(b, TestUtil::TextBytes("second"));

    // A taken name: both files stay as they were.
    EXPECT_FALSE(Platform::RenameFileNoReplace(a, b));
    EXPECT_EQ(TestUtil::ReadFile(a), TestUtil::TextBytes("first"));
    EXPECT_EQ(TestUtil::ReadFile(b), TestUtil::TextBytes("second"));

    // A free name, non-ASCII: the file moves, its bytes kept.
    EXPECT_TRUE(Platform::RenameFileNoReplace(a, c));
    EXPECT_FALSE(Platform::FileExists(a));
    EXPECT_EQ(TestUtil::ReadFile(c), TestUtil::TextBytes("first"));

    // Only the letter case changes: a rename of the file itself on every file system.
    const std::string upper = dir.File("B.MP3");
    EXPECT_TRUE(Platform::RenameFileNoReplace(b, upper));
    EXPECT_EQ(TestUtil::ReadFile(upper), TestUtil::TextBytes("second"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.MP3", "Grüße.mp3"}));

    // A missing file or folder is an error that names the file.
    EXPECT_THROW(Platform::RenameFileNoReplace(dir.File("none.mp3"), dir.File("x.mp3")), EFileError);
    EXPECT_THROW(Platform::RenameFileNoReplace(c, dir.File("no folder") + TestUtil::Separator() + "x.mp3"),
                 EFileError);
    EXPECT_EQ(TestUtil::ReadFile(c), TestUtil::TextBytes("first"));
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAGVANE_HAS_ASAN 1
#endif
#endif
#ifndef TAGVANE_HAS_ASAN
#define TAGVANE_HAS_ASAN 0
#endif

namespace {

// Writes lines from many threads into a new file with AppendWhole, each at the range it
// took, closed (or only destroyed) at the end; with huge, one line is larger than the
// address space a writer maps, so the lines go past it. Gives the file's bytes and the
// bytes the lines make.
std::pair<Bytes, Bytes> AppendFromThreads(const std::string& path, bool close, bool huge) {
    constexpr int kThreads = 8, kLines = 3000;
    std::atomic<std::int64_t> end{0};
    std::vector<std::pair<std::int64_t, std::string>> taken[kThreads];
    {
        TFile file(path, TFile::Access::Create);
        auto write = [&](int thread) {
            for (int i = 0; i < kLines; ++i) {
                // Lines of 20 to 620 bytes; one of 65 MiB at the start of thread 0's second half.
                const std::size_t size =
                    huge && thread == 0 && i == kLines / 2 ? std::size_t{65} << 20 : 20 + (i * 37 + thread) % 600;
                std::string line(size, static_cast<char>('a' + (i + thread) % 26));
                line.back() = '\n';
                const auto n = static_cast<std::int64_t>(line.size());
                const std::int64_t at = end.fetch_add(n) + n;
                file.AppendWhole(line.data(), line.size(), at);
                taken[thread].emplace_back(at - n, std::move(line));
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(write, t);
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        if (close) {
            file.Close();
        }
    }
    Bytes expected(static_cast<std::size_t>(end.load()), 0);
    for (const auto& lines : taken) {
        for (const auto& [at, line] : lines) {
            std::copy(line.begin(), line.end(), expected.begin() + at);
        }
    }
    return {TestUtil::ReadFile(path), expected};
}

}  // namespace

// Every line lands whole at its range, and the file ends where the last range does: closed
// or only destroyed, through the mapped window or (with the address space limited, Linux)
// with plain writes.
TEST(PlatformFile, AppendWholeFromManyThreadsKeepsEveryLine) {
    TestUtil::TempDir dir;
    const struct {
        const char* label;
        bool close, huge;
    } cases[] = {{"closed", true, false}, {"destroyed", false, false}, {"past the window", true, true}};
    for (const auto& c : cases) {
        const auto [bytes, expected] = AppendFromThreads(dir.File(std::string(c.label) + ".json"), c.close, c.huge);
        EXPECT_EQ(bytes.size(), expected.size()) << c.label;
        EXPECT_TRUE(bytes == expected) << c.label;
    }
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !TAGVANE_HAS_ASAN
    // (Not under the address sanitizer, whose shadow memory needs the address space.)
    const std::string path = dir.File("limited.json");
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit limit{std::size_t{4} << 30, std::size_t{4} << 30};
        ::setrlimit(RLIMIT_AS, &limit);
        const auto [bytes, expected] = AppendFromThreads(path, true, false);
        ::_exit(bytes == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "with the address space limited";
#endif
}
