// tagvane-cli --jobs: the same output, errors, exit status and files with one thread or many,
// and a file named twice done by one name after the other. Run as the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "CliRun.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace fs = std::filesystem;

namespace {

using CliRun::Cli;
using CliRun::CliIn;
using TestUtil::Bytes;
using TestUtil::TempDir;

#ifndef _WIN32
// Linux rule: the mixes hold permission bits, symbolic and hard links.

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& files) {
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// The bytes of every file below folder, by relative name.
std::map<std::string, Bytes> Contents(const fs::path& folder) {
    std::map<std::string, Bytes> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::error_code ec;
        if (!entry.is_symlink() && entry.is_regular_file(ec) && ::access(entry.path().c_str(), R_OK) == 0) {
            contents[fs::relative(entry.path(), folder).string()] = TestUtil::ReadFile(entry.path().string());
        }
    }
    return contents;
}

// The commands compared: readers and writers, with and without --json, a writer after another.
const std::vector<std::vector<std::string>>& Commands() {
    static const std::vector<std::vector<std::string>> commands = {
        {"info"},
        {"info", "--json"},
        {"tag"},
        {"tag", "--json"},
        {"write", "--title", "One", "--track", "7"},
        {"tag", "--json"},
        {"remove"},
        {"write", "--clear-read-only", "--artist", "Two", "--genre", "rock"},
        {"remove", "--clear-read-only"},
        {"tag"},
    };
    return commands;
}

// Runs every command over files, with --jobs 1 in the folder one and --jobs 8 in the folder
// many (copies of one another), and counts the differences in output, standard error, exit
// status and the files' bytes after each command; each is described on standard error.
int CountDifferences(const fs::path& one, const fs::path& many, const std::vector<std::string>& files) {
    int differences = 0;
    for (const auto& command : Commands()) {
        std::vector<std::string> serial = command;
        serial.insert(serial.begin() + 1, {"--jobs", "1"});
        std::vector<std::string> parallel = command;
        parallel.insert(parallel.begin() + 1, {"--jobs=8"});
        TestUtil::RunResult a = CliIn(one, With(serial, files));
        TestUtil::RunResult b = CliIn(many, With(parallel, files));
        auto differ = [&](bool same, const char* what) {
            if (!same) {
                ++differences;
                std::cerr << command[0] << " " << (command.size() > 1 ? command[1] : "") << ": " << what
                          << " differs\n--- jobs 1:\n" << a.err << "--- jobs 8:\n" << b.err;
            }
        };
        differ(a.status == b.status, "exit status");
        differ(a.out == b.out, "standard output");
        differ(a.err == b.err, "standard error");
        differ(Contents(one) == Contents(many), "the files");
    }
    return differences;
}

// The bytes of a small file: silence, with an ID3v1 tag when tagged.
Bytes Song(int number, bool tagged) {
    Bytes bytes(700 + number, 0x55);
    if (tagged) {
        const std::string title = "Song " + std::to_string(number);
        Bytes tag(128, 0);
        std::copy_n("TAG", 3, tag.begin());
        std::copy(title.begin(), title.end(), tag.begin() + 3);
        tag[127] = 17;
        bytes.insert(bytes.end(), tag.begin(), tag.end());
    }
    return bytes;
}

// Writes into folder a mix of good, missing, unreadable, read-only and duplicate files and
// gives the arguments that name them, in an order that puts names of one file far apart.
std::vector<std::string> MakeMix(const fs::path& folder) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        std::string name = "song" + std::to_string(i) + ".mp3";
        TestUtil::WriteFile((folder / name).string(), Song(i, i % 2 == 0));
        names.push_back(name);
    }
    ::chmod((folder / "song3.mp3").c_str(), 0444);   // read-only
    ::chmod((folder / "song4.mp3").c_str(), 0444);
    ::chmod((folder / "song5.mp3").c_str(), 0000);   // unreadable (except for root)
    ::chmod((folder / "song6.mp3").c_str(), 0200);   // writable, unreadable (except for root)
    fs::create_directory(folder / "folder.mp3");
    fs::create_symlink("loop.mp3", folder / "loop.mp3");
    fs::create_symlink("song8.mp3", folder / "link8.mp3");
    fs::create_hard_link(folder / "song9.mp3", folder / "hard9.mp3");
    fs::create_symlink("song3.mp3", folder / "link3.mp3");  // to a read-only file

    std::vector<std::string> args = names;
    for (const char* odd : {"missing.mp3", "folder.mp3", "loop.mp3", "none/x.mp3", "song1.mp3/x"}) {
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(args.size() / 2), odd);
    }
    for (const std::string& name : names) {
        args.push_back("./" + name);  // every file a second time
    }
    for (const char* again : {"link8.mp3", "hard9.mp3", "link3.mp3", "song8.mp3", "song9.mp3", "song0.mp3"}) {
        args.push_back(again);
    }
    return args;
}

#endif

}  // namespace

#ifndef _WIN32
// Linux rule: permission bits, symbolic and hard links.
TEST(CliJobs, SameResultsWithOneThreadOrManyOverAMixOfFiles) {
    TempDir dir;
    fs::create_directory(dir.Path() / "one");
    fs::create_directory(dir.Path() / "many");
    std::vector<std::string> args = MakeMix(dir.Path() / "one");
    MakeMix(dir.Path() / "many");
    EXPECT_EQ(CountDifferences(dir.Path() / "one", dir.Path() / "many", args), 0);
    // The run failed on what it should have: the mix is not all good files.
    auto result = CliIn(dir.Path() / "one", With({"write", "--title", "x"}, args));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("folder.mp3: Cannot open: Is a directory"), std::string::npos) << result.err;
}

TEST(CliJobs, SameResultsWithOneThreadOrManyForAUserWithoutRootsPowers) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);  // nobody makes the mix here
    CliRun::TCliCopy cli(dir.Path());
    int result = TestUtil::WithoutRoot([&] {
        if (!cli.Runnable()) {
            return CliRun::TCliCopy::kNotRunnable;
        }
        fs::create_directory(dir.Path() / "one");
        fs::create_directory(dir.Path() / "many");
        std::vector<std::string> args = MakeMix(dir.Path() / "one");
        MakeMix(dir.Path() / "many");
        int differences = CountDifferences(dir.Path() / "one", dir.Path() / "many", args);
        // The unreadable file really was: its failure is named.
        auto run = CliIn(dir.Path() / "one", With({"tag"}, args));
        bool unreadable = run.err.find("song5.mp3: Cannot open: Permission denied") != std::string::npos;
        return differences + (unreadable ? 0 : 100);
    });
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody";
    }
    if (result == CliRun::TCliCopy::kNotRunnable) {
        GTEST_SKIP() << "the user nobody cannot run tagvane-cli, not even a copy in " << dir.Path();
    }
    EXPECT_EQ(result, 0) << "differences (100: the unreadable file was read)";
}

TEST(CliJobs, SameResultsWithOneThreadOrManyOverTheCorpus) {
    std::vector<std::string> corpus = TestUtil::CorpusFiles();
    if (corpus.empty()) {
        GTEST_SKIP() << "no corpus beside the checkout (../shared/corpus)";
    }
    TempDir dir;
    std::vector<std::string> args;
    for (const char* copy : {"one", "many"}) {
        fs::create_directory(dir.Path() / copy);
        for (std::size_t i = 0; i < corpus.size(); ++i) {
            std::string name = std::to_string(i) + "-" + fs::path(corpus[i]).filename().string();
            fs::copy_file(corpus[i], dir.Path() / copy / name);
            if (std::string(copy) == "one") {
                args.push_back(name);
            }
        }
    }
    EXPECT_EQ(CountDifferences(dir.Path() / "one", dir.Path() / "many", args), 0);
}

// Every name of one file is done after the one before it: the second write overwrites the
// tag the first appended, the second remove finds no tag left to cut.
TEST(CliJobs, AFileNamedTwiceIsDoneOneNameAfterTheOther) {
    TempDir dir;
    std::vector<std::string> first, second, third;
    const Bytes audio(1000, 0x55);
    for (int i = 0; i < 60; ++i) {
        std::string name = "s" + std::to_string(i) + ".mp3";
        TestUtil::WriteFile(dir.File(name), audio);
        fs::create_symlink(name, dir.Path() / ("sym" + name));
        fs::create_hard_link(dir.Path() / name, dir.Path() / ("hard" + name));
        first.push_back(dir.File(name));
        second.push_back(dir.File("sym" + name));
        third.push_back(dir.File("hard" + name));
    }
    std::vector<std::string> args = first;
    args.insert(args.end(), second.begin(), second.end());
    args.insert(args.end(), third.begin(), third.end());
    args.insert(args.end(), first.begin(), first.end());

    for (int round = 0; round < 3; ++round) {
        auto result = Cli(With({"write", "--jobs", "8", "--title", "T"}, args));
        EXPECT_EQ(result.status, 0) << result.err;
        for (const std::string& path : first) {
            ASSERT_EQ(fs::file_size(path), audio.size() + 128) << path;
        }
        result = Cli(With({"remove", "--jobs", "8"}, args));
        EXPECT_EQ(result.status, 0) << result.err;
        for (const std::string& path : first) {
            ASSERT_EQ(TestUtil::ReadFile(path), audio) << path;
        }
    }
}

#endif

// The spellings of one file t.mp3 in a folder that also holds sub/ and the hard link h.mp3:
// relative, with "." and "..", the whole path, a hard link, and what else names the same file
// on the system (letter case on Windows; a symbolic link and a doubled separator on Linux).
std::vector<std::string> SpellingsOfOneFile(const TempDir& dir) {
    std::vector<std::string> spellings = {"t.mp3", TestUtil::Native("./t.mp3"), TestUtil::Native("sub/../t.mp3"),
                                          dir.File("t.mp3"), "h.mp3"};
#ifdef _WIN32
    spellings.insert(spellings.end(), {"T.MP3", "t.MP3"});
#else
    fs::create_symlink("t.mp3", dir.Path() / "s.mp3");
    spellings.insert(spellings.end(), {"s.mp3", ".//t.mp3"});
#endif
    return spellings;
}

// Every spelling of one file is one file: the names are done one after the other, so each
// remove cuts one of the stacked blocks and the writes append one block between them.
TEST(CliJobs, EverySpellingOfOneFileIsOneFile) {
    TempDir dir;
    const Bytes audio(1000, 0x55);
    fs::create_directory(dir.Path() / "sub");
    TestUtil::WriteFile(dir.File("t.mp3"), audio);
    fs::create_hard_link(dir.Path() / "t.mp3", dir.Path() / "h.mp3");
    const std::vector<std::string> spellings = SpellingsOfOneFile(dir);
    std::vector<std::string> names;  // three rounds of the spellings, with other files between
    for (int round = 0; round < 3; ++round) {
        for (const std::string& spelling : spellings) {
            names.push_back(spelling);
            const std::string other = "o" + std::to_string(names.size()) + ".mp3";
            TestUtil::WriteFile(dir.File(other), audio);
            names.push_back(other);
        }
    }
    Bytes stacked = audio;
    for (std::size_t block = 0; block < spellings.size() * 3; ++block) {
        Bytes tag(128, 0);
        std::copy_n("TAG", 3, tag.begin());
        tag[3] = static_cast<std::uint8_t>('a' + block % 26);
        stacked.insert(stacked.end(), tag.begin(), tag.end());
    }
    for (int round = 0; round < 8; ++round) {  // a race shows in most rounds, not in each
        TestUtil::WriteFile(dir.File("t.mp3"), stacked);
        std::vector<std::string> remove = {"remove", "--jobs", "16"};
        remove.insert(remove.end(), names.begin(), names.end());
        auto result = CliIn(dir.Path(), remove);
        EXPECT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(TestUtil::ReadFile(dir.File("t.mp3")), audio) << "round " << round << ": one block per name";

        std::vector<std::string> write = {"write", "--jobs", "16", "--title", "T"};
        write.insert(write.end(), names.begin(), names.end());
        result = CliIn(dir.Path(), write);
        EXPECT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(fs::file_size(dir.Path() / "t.mp3"), audio.size() + 128) << "round " << round << ": one tag";
    }
}

TEST(CliJobs, JobsMustBeANumberFromOneUp) {
    TempDir dir;
    std::string a = dir.File("a.mp3");
    TestUtil::WriteFile(a, Bytes(600, 0x55));
    for (const char* jobs : {"0", "-1", "-8", "x", "2x", "", "1.5", "65", "100000000000000000000"}) {
        for (const char* command : {"info", "tag", "write", "remove"}) {
            auto result = Cli({command, "--jobs", jobs, "--", a});
            EXPECT_EQ(result.status, 2) << command << " --jobs '" << jobs << "'";
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find("--jobs takes a number from 1 to 64"), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(Cli({"write", "--jobs=0", "--title", "x", a}).status, 2);
    EXPECT_EQ(Cli({"tag", "--jobs"}).status, 2);
    EXPECT_EQ(Cli({"genres", "--jobs", "2"}).status, 2);
    EXPECT_EQ(TestUtil::ReadFile(a), Bytes(600, 0x55));
    for (const char* jobs : {"1", "3", "64"}) {
        EXPECT_EQ(Cli({"write", "--jobs", jobs, "--title", "x", a}).status, 0) << jobs;
    }
}
