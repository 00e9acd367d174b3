// tagvane-cli's argument errors, help, the reasons it gives for paths that are no file, and
// failing writes to standard output, run as the real program.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "CliRun.h"
#include "TestUtil.h"

namespace {

using CliRun::Cli;
using CliRun::CliIn;
using TestUtil::Bytes;
using TestUtil::TempDir;

Bytes Audio() { return Bytes(600, 0x55); }

#ifndef _WIN32
// Linux rule: standard output as a file descriptor, closed or limited in size.
// Runs tagvane-cli with standard output sent to outPath (closed when empty), its size
// limited to sizeLimit bytes when given (a write past it comes back short, then fails).
// Gives the exit status and standard error.
TestUtil::RunResult CliWithOutput(const std::vector<std::string>& args, const std::string& outPath,
                                  rlim_t sizeLimit = RLIM_INFINITY) {
    char errName[] = "/tmp/tagvane-cli-err-XXXXXX";
    int errFd = ::mkstemp(errName);
    ::unlink(errName);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(1);
        if (!outPath.empty() && ::open(outPath.c_str(), O_WRONLY | O_TRUNC) != 1) {
            ::_exit(126);
        }
        ::dup2(errFd, 2);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{sizeLimit, sizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char*> argv{const_cast<char*>(TAGVANE_CLI)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    TestUtil::RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(errFd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(errFd, buffer, sizeof buffer)) > 0) {
        result.err.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errFd);
    return result;
}
#endif

}  // namespace

// An argument that begins with "-" and is no option of the command is a usage error, and
// no file is written, whatever comes before or after it.
TEST(CliArguments, UnknownOptionsAreUsageErrorsAndNothingIsWritten) {
    TempDir dir;
    std::string a = dir.File("a.mp3");
    std::string b = dir.File("b.mp3");
    TestUtil::WriteFile(a, Audio());
    TestUtil::WriteFile(b, Audio());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* named;  // the argument the message must name
    };
    const Case cases[] = {
        {"short option of write", {"write", "-t", "New Title", a, b}, "'-t'"},
        {"short option after a file", {"write", "--title", "T", a, "-x", b}, "'-x'"},
        {"a lone dash", {"write", "--title", "T", "-", a}, "'-'"},
        {"short option of remove", {"remove", "-f", a, b}, "'-f'"},
        {"long option of another command", {"remove", "--json", a}, "'--json'"},
        {"flag given a value", {"tag", "--json=yes", a}, "'--json=yes'"},
        {"short option of tag", {"tag", "-j", a}, "'-j'"},
        {"short option of info", {"info", "-v", a}, "'-v'"},
        {"option of genres", {"genres", "-x"}, "'-x'"},
    };
    for (const Case& c : cases) {
        auto result = Cli(c.args);
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(result.err.rfind("tagvane-cli: unknown option ", 0), 0u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("Try 'tagvane-cli " + c.args[0] + " --help'."), std::string::npos) << c.name;
    }
    EXPECT_EQ(TestUtil::ReadFile(a), Audio());
    EXPECT_EQ(TestUtil::ReadFile(b), Audio());
}

TEST(CliArguments, NamesBeginningWithADashAfterDoubleDashOrAsDotSlash) {
    TempDir dir;
    TestUtil::WriteFile(dir.File("-t.mp3"), Audio());
    TestUtil::WriteFile(dir.File("--json"), Audio());

    auto result = CliIn(dir.Path(), {"write", "--title", "One", "--", "-t.mp3", "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    result = CliIn(dir.Path(), {"tag", "./-t.mp3"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("./-t.mp3\n  Title:   One\n", 0), 0u) << result.out;

    result = CliIn(dir.Path(), {"write", "--artist", "Two", "./-t.mp3"});
    EXPECT_EQ(result.status, 0) << result.err;
    result = CliIn(dir.Path(), {"tag", "--json", "--", "-t.mp3", "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    nlohmann::json array = nlohmann::json::parse(result.out);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0]["Title"], "One");
    EXPECT_EQ(array[0]["Artist"], "Two");
    EXPECT_EQ(array[1]["Title"], "One");
}

TEST(CliArguments, HelpOfEachCommand) {
    TempDir dir;
    std::string a = dir.File("a.mp3");
    TestUtil::WriteFile(a, Audio());
    const std::vector<std::vector<std::string>> calls = {
        {"info", "--help"}, {"info", "-h"},   {"tag", "--help"},    {"tag", "--json", "-h", a},
        {"write", "-h"},    {"write", "--title", "T", "--help", a}, {"remove", "--help", a},
        {"remove", "-h"},   {"genres", "--help"},                   {"genres", "-h"},
    };
    for (const auto& call : calls) {
        auto result = Cli(call);
        EXPECT_EQ(result.status, 0) << call[0] << " " << call[1];
        EXPECT_EQ(result.err, "") << call[0];
        EXPECT_EQ(result.out.rfind("Usage: tagvane-cli " + call[0], 0), 0u) << result.out;
    }
    EXPECT_NE(Cli({"write", "-h"}).out.find("--clear-read-only"), std::string::npos);
    EXPECT_EQ(TestUtil::ReadFile(a), Audio());  // help writes no file
    // "--help" after "--" names a file.
    auto result = Cli({"tag", "--", "--help"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tagvane-cli: --help: No such file\n");
}

// Nothing at the path reads "No such file" on every system, a missing folder on the way too
// (Windows reports that one as another error than a missing file).
TEST(CliReasons, NothingAtThePathIsNoSuchFileEverywhere) {
    TempDir dir;
    for (const std::string& path : {dir.File("missing.mp3"), dir.File(TestUtil::Native("none/a.mp3"))}) {
        for (std::vector<std::string> command :
             std::vector<std::vector<std::string>>{{"info"}, {"tag"}, {"write", "--title", "X"}, {"remove"}}) {
            command.push_back(path);
            auto result = Cli(command);
            EXPECT_EQ(result.status, 1) << command[0] << " " << path;
            EXPECT_EQ(result.err, "tagvane-cli: " + path + ": No such file\n") << command[0];
        }
    }
}

#ifndef _WIN32
// Linux rule: the reasons are the texts of errno (symbolic links, permission bits).
// Every command gives the same reason for the same path that names no file it can work on:
// the reason of the system's own open.
TEST(CliReasons, EveryCommandGivesTheSystemsReason) {
    TempDir dir;
    std::string file = dir.File("file.mp3");
    TestUtil::WriteFile(file, Audio());
    std::string folder = dir.File("x.mp3");
    std::filesystem::create_directory(folder);
    std::string loop = dir.File("loop.mp3");
    std::filesystem::create_symlink("loop.mp3", loop);
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"missing", dir.File("missing.mp3"), "No such file"},
        {"folder named x.mp3", folder, "Cannot open: Is a directory"},
        {"link loop", loop, "Cannot open: Too many levels of symbolic links"},
        {"5,000-byte path", dir.File(std::string(5000, 'a')), "Cannot open: File name too long"},
        {"below a file", file + "/a.mp3", "Cannot open: Not a directory"},
        {"missing folder on the way", dir.File("none/a.mp3"), "No such file"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"info"}, {"tag"}, {"write", "--title", "X"}, {"remove"}, {"write", "--clear-read-only", "--year", "1"},
        {"remove", "--clear-read-only"},
    };
    for (const Case& c : cases) {
        for (std::vector<std::string> command : commands) {
            command.push_back(c.path);
            auto result = Cli(command);
            EXPECT_EQ(result.status, 1) << c.name << ", " << command[0];
            EXPECT_EQ(result.err, "tagvane-cli: " + c.path + ": " + c.reason + "\n") << c.name << ", " << command[0];
        }
        for (const char* command : {"info", "tag"}) {
            auto result = Cli({command, "--json", c.path});
            nlohmann::json array = nlohmann::json::parse(result.out);
            EXPECT_EQ(array, nlohmann::json::array({{{"path", c.path}, {"error", c.reason}}})) << c.name;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(TestUtil::ReadFile(file), Audio());
}

TEST(CliReasons, AFileThatMayBeWrittenButNotReadFailsAlikeEverywhere) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);  // the way to the file is open to others
    std::string path = dir.File("a.mp3");
    TestUtil::WriteFile(path, Audio());
    ::chmod(path.c_str(), 0200);
    CliRun::TCliCopy cli(dir.Path());
    int result = TestUtil::WithoutRoot([&] {
        if (!cli.Runnable()) {
            return CliRun::TCliCopy::kNotRunnable;
        }
        int failures = 0;
        for (std::vector<std::string> command :
             std::vector<std::vector<std::string>>{{"info"}, {"tag"}, {"write", "--title", "X"}, {"remove"}}) {
            command.push_back(path);
            auto run = Cli(command);
            failures += run.status != 1 || run.err != "tagvane-cli: " + path + ": Cannot open: Permission denied\n";
        }
        return failures;
    });
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody";
    }
    if (result == CliRun::TCliCopy::kNotRunnable) {
        GTEST_SKIP() << "the user nobody cannot run tagvane-cli, not even a copy in " << dir.Path();
    }
    EXPECT_EQ(result, 0) << "commands that did not say \"Cannot open: Permission denied\"";
}
#endif

#ifndef _WIN32
// Linux rule: /dev/full and a file size limit make the writes fail.
// A failed or short write to standard output, however late, is named and gives exit 1.
TEST(CliOutput, FailedWritesToStandardOutputAreReported) {
    TempDir dir;
    std::string a = dir.File("a.mp3");
    TestUtil::WriteFile(a, Audio());
    std::string file = dir.File("out.txt");
    TestUtil::WriteFile(file, {});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;  // "" closes standard output
        rlim_t limit;
        const char* reason;
    };
    const rlim_t none = RLIM_INFINITY;
    const Case cases[] = {
        {"tag --json to a full device", {"tag", "--json", a}, "/dev/full", none, "No space left on device"},
        {"tag to a full device", {"tag", a, a}, "/dev/full", none, "No space left on device"},
        {"info to a full device", {"info", a}, "/dev/full", none, "No space left on device"},
        {"info --json to a full device", {"info", "--json", a}, "/dev/full", none, "No space left on device"},
        {"genres to a full device", {"genres"}, "/dev/full", none, "No space left on device"},
        {"help to a full device", {"tag", "--help"}, "/dev/full", none, "No space left on device"},
        {"version to a full device", {"--version"}, "/dev/full", none, "No space left on device"},
        {"genres, short write", {"genres"}, file, 1000, "File too large"},
        {"tag, short write", {"tag", a, a, a, a, a, a, a, a, a, a}, file, 300, "File too large"},
        {"tag, closed output", {"tag", a}, "", none, "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        auto result = CliWithOutput(c.args, c.out, c.limit);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, std::string("tagvane-cli: cannot write to standard output: ") + c.reason + "\n")
            << c.name;
    }
    // A failing file and a failing output: both are named, the status stays 1.
    auto result = CliWithOutput({"tag", dir.File("missing.mp3"), a}, "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tagvane-cli: " + dir.File("missing.mp3") +
                              ": No such file\n"
                              "tagvane-cli: cannot write to standard output: No space left on device\n");
    // write and remove print nothing: a full device does not fail them.
    EXPECT_EQ(CliWithOutput({"write", "--title", "T", a}, "/dev/full").status, 0);
    EXPECT_EQ(CliWithOutput({"remove", a}, "/dev/full").status, 0);
    EXPECT_EQ(TestUtil::ReadFile(a), Audio());
}
#endif
