// The shell completion of tagvane-cli, run in bash (and checked by zsh) against the real
// program: commands, options as each command's --help names them, fields, genres, pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestUtil.h"

#ifndef _WIN32
namespace {

const std::string kSource = TAGVANE_SOURCE_DIR;

// What bash completes for the words of line (the last one being completed).
std::string Completed(const std::string& line) {
    const std::string folder = std::filesystem::path(TAGVANE_CLI).parent_path().string();
    const std::string script = "PATH='" + folder + "':$PATH; source '" + kSource +
                               "/data/completion/tagvane-cli.bash'; read -ra COMP_WORDS <<< \"$1\"; "
                               "[[ $1 == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                               "_tagvane_cli; (( ${#COMPREPLY[@]} )) && printf '%s\\n' \"${COMPREPLY[@]}\"; true";
    TestUtil::RunResult result = TestUtil::Run({"bash", "-c", script, "bash", line});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

}  // namespace

TEST(CliCompletion, BashCompletesCommandsOptionsAndValues) {
    if (TestUtil::Run({"bash", "-c", "true"}).status != 0) {
        GTEST_SKIP() << "no bash";
    }
    struct Case {
        const char* line;
        const char* completed;
    };
    const Case cases[] = {
        {"tagvane-cli wr", "write\n"},
        {"tagvane-cli re", "remove\nrename\n"},
        {"tagvane-cli help ge", "genres\n"},
        {"tagvane-cli write --cl", "--clear\n--clear-read-only\n"},
        {"tagvane-cli write --number", "--number-tracks\n"},
        {"tagvane-cli tag --fo", "--format\n"},
        {"tagvane-cli write --clear title,ar", "title,artist\n"},
        {"tagvane-cli write --genre Death", "Death\\ Metal\n"},
        {"tagvane-cli tag --code-page windows-1251", "windows-1251\n"},
        {"tagvane-cli info --cl", ""},  // info has no --clear
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Completed(c.line), c.completed) << c.line;
    }
}

TEST(CliCompletion, ZshReadsItsScript) {
    if (TestUtil::Run({"zsh", "-c", "true"}).status != 0) {
        GTEST_SKIP() << "zsh is absent: its completion is not checked";
    }
    TestUtil::RunResult result = TestUtil::Run({"zsh", "-n", kSource + "/data/completion/_tagvane-cli"});
    EXPECT_EQ(result.status, 0) << result.err;
}
#endif
