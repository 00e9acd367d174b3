// tagvane-cli writers at once: several write and remove runs with --jobs over one set of
// files take turns through the writers' lock and leave every file whole, and a reader among
// them fails on none; a lock that another holds past the wait fails the file, named, and
// leaves it as it was. Run as the real program.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestUtil.h"
#include "platform/File.h"

namespace {

using CliRun::Cli;
using TestUtil::Bytes;
using TestUtil::TempDir;

// The audio of file number i: bytes that hold no "TAG" anywhere.
Bytes Audio(int i) { return Bytes(300 + 37 * i, static_cast<std::uint8_t>(0x41 + i % 7)); }

// Whole: the audio, then nothing or one block that begins with "TAG".
std::string Damage(const Bytes& audio, const Bytes& file) {
    if (file.size() != audio.size() && file.size() != audio.size() + 128) {
        return std::to_string(file.size()) + " bytes, audio " + std::to_string(audio.size());
    }
    if (!std::equal(audio.begin(), audio.end(), file.begin())) {
        return "audio changed";
    }
    if (file.size() > audio.size() && std::string(file.begin() + audio.size(), file.begin() + audio.size() + 3) != "TAG") {
        return "128 bytes that are no block";
    }
    return "";
}

}  // namespace

TEST(CliWriters, ManyWritersAtOnceLeaveEveryFileWhole) {
    TempDir dir;
    constexpr int kFiles = 200;
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(dir.File("song" + std::to_string(i) + ".mp3"));
        TestUtil::WriteFile(files.back(), Audio(i));
    }
    const std::vector<std::vector<std::string>> commands = {
        {"write", "--jobs", "8", "--title", "One"},
        {"write", "--jobs", "8", "--artist", "Two", "--track", "4"},
        {"remove", "--jobs", "8"},
        {"write", "--jobs", "3", "--album", "Three", "--genre", "rock"},
        {"remove", "--jobs", "2"},
        {"tag", "--jobs", "8"},  // a reader sees each file before a change or after it
    };
    for (int round = 0; round < 5; ++round) {
        std::vector<std::future<TestUtil::RunResult>> runs;
        for (std::vector<std::string> args : commands) {
            args.insert(args.end(), files.begin(), files.end());
            runs.push_back(std::async(std::launch::async, [args] { return Cli(args); }));
        }
        for (std::size_t k = 0; k < runs.size(); ++k) {
            TestUtil::RunResult result = runs[k].get();
            EXPECT_EQ(result.status, 0) << "round " << round << ", " << commands[k][0] << ": " << result.err;
        }
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_EQ(Damage(Audio(i), TestUtil::ReadFile(files[i])), "") << "round " << round << ", " << files[i];
        }
    }
}

// Another writer holds the lock of one file for longer than the wait: write and remove name
// that file with the reason, leave it as it was, and do the others.
TEST(CliWriters, ALockHeldPastTheWaitFailsThatFileNamed) {
    TempDir dir;
    const std::string held = dir.File("held.mp3");
    const std::string toWrite = dir.File("write.mp3");
    const std::string toRemove = dir.File("remove.mp3");
    const Bytes tagged = [] {
        Bytes bytes = Audio(1);
        Bytes block(128, 0);
        std::copy_n("TAGOld", 6, block.begin());
        bytes.insert(bytes.end(), block.begin(), block.end());
        return bytes;
    }();
    TestUtil::WriteFile(held, tagged);
    TestUtil::WriteFile(toWrite, tagged);
    TestUtil::WriteFile(toRemove, tagged);
    Platform::TFile holder(held, Platform::TFile::Access::ReadWrite);
    holder.Lock(std::chrono::milliseconds(0));

    const std::vector<std::string> commands[] = {
        {"write", "--title", "New", held, toWrite},
        {"remove", held, toRemove},
    };
    std::vector<std::future<TestUtil::RunResult>> runs;
    for (const auto& args : commands) {
        runs.push_back(std::async(std::launch::async, [args] { return Cli(args); }));
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
        TestUtil::RunResult result = runs[k].get();
        EXPECT_EQ(result.status, 1) << commands[k][0];
        EXPECT_EQ(result.err, "tagvane-cli: " + held + ": Cannot lock: another writer kept it locked\n")
            << commands[k][0];
    }
    holder.Close();
    EXPECT_EQ(TestUtil::ReadFile(held), tagged);
    const Bytes written = TestUtil::ReadFile(toWrite);
    EXPECT_EQ(std::string(written.end() - 128, written.end() - 122), "TAGNew");
    EXPECT_EQ(TestUtil::ReadFile(toRemove), Audio(1));
}
