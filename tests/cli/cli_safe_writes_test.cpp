// tagvane-cli on places a tag must never go and on files that cannot grow: each such file
// fails with the reason and keeps its bytes, the other files are still done.
// Linux rule: FIFOs, sockets, devices, mounts and the file size limit are this system's.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "NonRegularFiles.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

using TestUtil::Bytes;
using TestUtil::TempDir;

namespace {

TestUtil::RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), TAGVANE_CLI);
    return TestUtil::Run(args);
}

Bytes Audio(std::size_t size) { return Bytes(size, 0x55); }

std::string TitleOf(const std::string& path) {
    MP3Tools::TTagData tag;
    MP3Tools::ReadTag(tag, path);
    return tag.Title;
}

// The commands that open files, each given the refused path and a regular file after it.
std::vector<std::vector<std::string>> CommandsOn(const std::string& refused, const std::string& fine) {
    return {
        {"tag", refused, fine},
        {"tag", "--json", refused, fine},
        {"info", refused, fine},
        {"info", "--json", refused, fine},
        {"write", "--title", "T", refused, fine},
        {"write", "--clear-read-only", "--album", "A", refused, fine},
        {"remove", "--clear-read-only", refused},
    };
}

// Every command fails on refused with "Not a regular file" and does the regular file.
void ExpectRefusedByEveryCommand(const std::string& refused, const std::string& fine, const std::string& label) {
    for (const auto& command : CommandsOn(refused, fine)) {
        std::string call = label + ", " + command[0] + (command[1] == "--json" ? " --json" : "");
        auto result = Cli(command);
        EXPECT_EQ(result.status, 1) << call << ": " << result.err;
        bool json = command[1] == "--json";
        const std::string& report = json ? result.out : result.err;
        std::string expected = json ? "\"error\": \"Cannot open: Not a regular file\""
                                    : refused + ": Cannot open: Not a regular file";
        EXPECT_NE(report.find(expected), std::string::npos) << call << ": " << report;
    }
    EXPECT_EQ(TitleOf(fine), "T") << label;
}

}  // namespace

TEST(CliSafeWrites, FifosSocketsAndCharacterDevicesAreRefused) {
    TempDir dir;
    SpecialFiles::TFifo fifo(dir.File("fifo.mp3"));
    SpecialFiles::TSocket socket(dir.File("socket.mp3"));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(socket.Made());
    ASSERT_EQ(::symlink("/dev/null", dir.File("null.mp3").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.File("zero.mp3").c_str()), 0);
    const char* names[] = {"fifo.mp3", "socket.mp3", "null.mp3", "zero.mp3"};
    for (const char* name : names) {
        std::string fine = dir.File(std::string("fine-") + name);
        TestUtil::WriteFile(fine, Audio(600));
        ExpectRefusedByEveryCommand(dir.File(name), fine, name);
        EXPECT_EQ(fifo.Drain(), "") << name << ": bytes reached the FIFO";
    }
}

// The link of the report that started this: a song name leading to a block device, which
// took a "tag" at its offset 0 and exited 0.
TEST(CliSafeWrites, BlockDeviceIsRefusedAndKeepsItsBytes) {
    TempDir dir;
    std::string backing = dir.File("disk.img");
    const Bytes disk = Audio(64 * 1024);
    TestUtil::WriteFile(backing, disk);
    SpecialFiles::TLoopDevice loop(backing);
    if (loop.Device().empty()) {
        GTEST_SKIP() << loop.Problem();
    }
    std::string link = dir.File("d.mp3");
    ASSERT_EQ(::symlink(loop.Device().c_str(), link.c_str()), 0);
    std::string fine = dir.File("fine.mp3");
    TestUtil::WriteFile(fine, Audio(600));
    ExpectRefusedByEveryCommand(link, fine, "link to " + loop.Device());
    EXPECT_EQ(SpecialFiles::Head(loop.Device(), disk.size()), disk);
}

// A file that may not grow (the file size limit, ulimit -f, inherited by the program): the
// write fails with the reason, the file keeps its bytes and the program is not ended by
// SIGXFSZ; a tagged file is still overwritten in place.
TEST(CliSafeWrites, FileThatMayNotGrowFailsAndKeepsItsBytes) {
    TempDir dir;
    std::string untagged = dir.File("untagged.mp3");
    std::string tagged = dir.File("tagged.mp3");
    TestUtil::WriteFile(untagged, Audio(600));
    TestUtil::WriteFile(tagged, Audio(600 - MP3Tools::kTagSize));
    MP3Tools::WriteTag(MP3Tools::TTagData{}, tagged, false);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 600;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto result = Cli({"write", "--title", "T", untagged, tagged});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result.status, 1) << "ended by a signal when -1: " << result.err;
    EXPECT_NE(result.err.find(untagged + ": Cannot write: File too large"), std::string::npos) << result.err;
    EXPECT_TRUE(TestUtil::ReadFile(untagged) == Audio(600));
    EXPECT_EQ(TitleOf(tagged), "T");
    EXPECT_EQ(TestUtil::ReadFile(tagged).size(), 600u);
}

// A full disk (a tmpfs of our own, as root): the file whose last page has no room for the
// block fails and keeps its bytes, the one with room left is written.
TEST(CliSafeWrites, FullDiskWriteFailsAndLeavesTheFileAsItWas) {
    SpecialFiles::TSmallFileSystem fs("tmpfs", 64);
    if (fs.Path().empty()) {
        GTEST_SKIP() << fs.Problem();
    }
    std::string full = fs.File("full.mp3");
    std::string room = fs.File("room.mp3");
    const Bytes fullBytes = Audio(4096 - 50);
    TestUtil::WriteFile(full, fullBytes);
    TestUtil::WriteFile(room, Audio(4096 - 200));
    ASSERT_TRUE(fs.Fill());
    auto result = Cli({"write", "--title", "T", full, room});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(full + ": Cannot write: No space left on device"), std::string::npos) << result.err;
    EXPECT_TRUE(TestUtil::ReadFile(full) == fullBytes);
    EXPECT_EQ(TitleOf(room), "T");
}

// A state folder that fills up part way through a run (a tmpfs of our own, as root, far
// smaller than the journal of 300 files): every file is still written, the run says it keeps
// no journal, and none is left behind for undo to take as the last run.
TEST(CliSafeWrites, JournalOnAFullDiskLeavesNoneAndEveryFileWritten) {
    SpecialFiles::TSmallFileSystem fs("tmpfs", 64);
    if (fs.Path().empty()) {
        GTEST_SKIP() << fs.Problem();
    }
    TempDir dir;
    std::vector<std::string> args = {"write", "--title", "T"};
    for (int i = 0; i < 300; ++i) {
        args.push_back(dir.File("song" + std::to_string(i) + ".mp3"));
        TestUtil::WriteFile(args.back(), Audio(1000));
    }
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string kept = old != nullptr ? old : "";
    ::setenv("XDG_STATE_HOME", fs.Path().c_str(), 1);
    const TestUtil::RunResult result = Cli(args);
    const TestUtil::RunResult undo = Cli({"undo"});
    old != nullptr ? ::setenv("XDG_STATE_HOME", kept.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: no journal of this run, undo cannot put it back"), std::string::npos)
        << result.err;
    for (std::size_t i = 3; i < args.size(); ++i) {
        EXPECT_EQ(TitleOf(args[i]), "T") << args[i];
    }
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(fs.Path() + "/tagvane/journal", error)) << error.message();
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("no run to undo"), std::string::npos) << undo.err;
}

#endif  // _WIN32
