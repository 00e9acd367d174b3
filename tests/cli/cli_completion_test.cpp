// The shell completion of tagvane-cli, run in bash and in an interactive zsh against the real
// program: commands, options as each command's --help names them, fields, genres, pages, runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "MpegFixtures.h"
#include "TestUtil.h"

#ifndef _WIN32
namespace {

const std::string kSource = TAGVANE_SOURCE_DIR;

std::string CliFolder() { return std::filesystem::path(TAGVANE_CLI).parent_path().string(); }

// The lines of text in byte order, each ending in a line break: the shells list matches in
// an order of their own.
std::string Sorted(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& line : lines) {
        sorted += line + "\n";
    }
    return sorted;
}

// What bash completes for the words of line (the last one being completed), sorted.
std::string BashCompleted(const std::string& line) {
    const std::string script = "PATH='" + CliFolder() + "':$PATH; source '" + kSource +
                               "/data/completion/tagvane-cli.bash'; read -ra COMP_WORDS <<< \"$1\"; "
                               "[[ $1 == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                               "_tagvane_cli; (( ${#COMPREPLY[@]} )) && printf '%s\\n' \"${COMPREPLY[@]}\"; true";
    TestUtil::RunResult result = TestUtil::Run({"bash", "-c", script, "bash", line});
    EXPECT_EQ(result.status, 0) << result.err;
    return Sorted(result.out);
}

// Read by the interactive zsh: compinit over the completion folder, and a compadd that
// records each match it is given instead of adding it (zsh's own calls that only filter,
// with -O, -A or -D, go through). Tab runs the completion, then prints the mark the driver
// waits for.
constexpr const char* kZshInit = R"zsh(PS1='' RPROMPT='' PS2=''
fpath=("$TV_COMPLETIONS" $fpath)
autoload -Uz compinit && compinit -u -D
compadd() {
    local -a options=("${@[1,${@[(i)(-|--)]}]}")
    if (( ${options[(I)-[OAD]*]} )); then
        builtin compadd "$@"
        return
    fi
    local -a hits
    builtin compadd -O hits "$@"
    (( $#hits )) || return 1
    print -rl -- $hits >>| $TV_CAPTURE
}
tv-complete() {
    zle complete-word
    print -n -- '<<captured''>>'
}
zle -N tv-complete
bindkey '^I' tv-complete
)zsh";

// Types LINE and Tab into an interactive zsh on a terminal of zsh's zpty, in FOLDER with
// tagvane-cli on PATH; prints the matches recorded, once each.
constexpr const char* kZshDriver = R"zsh(zmodload zsh/zpty || exit 3
export TV_COMPLETIONS=$4 TV_CAPTURE=$3/matches PATH=$2:$PATH
: >| $TV_CAPTURE
cd $3 || exit 3
zpty tv zsh -f -i
zpty -w tv "source ${(q)3}/init.zsh"
zpty -w -n tv "$1"$'\t'
local out chunk
integer deadline=$(( SECONDS + 30 ))
while [[ $out != *'<<captured>>'* ]] && (( SECONDS < deadline )); do
    if zpty -r -t tv chunk; then out+=$chunk; else sleep 0.05; fi
done
zpty -d tv
[[ $out == *'<<captured>>'* ]] || { print -u2 -r -- "no completion ran: $out"; exit 4 }
local -a hits=(${(u)${(f)"$(<$TV_CAPTURE)"}})
(( $#hits )) && print -rl -- $hits
true
)zsh";

bool HasZsh() { return TestUtil::Run({"zsh", "-f", "-c", "zmodload zsh/zpty"}).status == 0; }

// What zsh completes for line, as its user meets it: each match once, sorted.
std::string ZshCompleted(const std::string& line) {
    static const TestUtil::TempDir folder;
    static const bool written = [] {
        TestUtil::WriteFile(folder.File("init.zsh"), TestUtil::TextBytes(kZshInit));
        TestUtil::WriteFile(folder.File("drive.zsh"), TestUtil::TextBytes(kZshDriver));
        return true;
    }();
    (void)written;
    TestUtil::RunResult result =
        TestUtil::Run({"zsh", "-f", folder.File("drive.zsh"), line, CliFolder(), TestUtil::PathText(folder.Path()),
                       kSource + "/data/completion"});
    EXPECT_EQ(result.status, 0) << result.err;
    return Sorted(result.out);
}

// Sets XDG_STATE_HOME while it lives, so undo --list reads the test's journal folder.
class TStateHome {
public:
    TStateHome() {
        if (const char* old = std::getenv("XDG_STATE_HOME")) {
            old_ = old;
        }
        ::setenv("XDG_STATE_HOME", TestUtil::PathText(dir_.Path()).c_str(), 1);
    }
    ~TStateHome() {
        if (old_) {
            ::setenv("XDG_STATE_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
    }
    TStateHome(const TStateHome&) = delete;
    TStateHome& operator=(const TStateHome&) = delete;

private:
    TestUtil::TempDir dir_;
    std::optional<std::string> old_;
};

// What each shell completes for a line: bash quotes a match for the shell itself and gives
// the whole word; zsh's matches are the words before its own quoting, a list's item without
// the items before it.
struct TCase {
    const char* line;
    const char* bash;
    const char* zsh;
};
const TCase kCases[] = {
    {"tagvane-cli wr", "write\n", "write\n"},
    {"tagvane-cli re", "remove\nrename\n", "remove\nrename\n"},
    {"tagvane-cli help ge", "genres\n", "genres\n"},
    {"tagvane-cli help re", "remove\nrename\n", "remove\nrename\n"},
    {"tagvane-cli help he", "help\n", "help\n"},
    {"tagvane-cli help write ", "", ""},  // one command only
    {"tagvane-cli write --cl", "--clear\n--clear-read-only\n", "--clear\n--clear-read-only\n"},
    {"tagvane-cli write --number", "--number-tracks\n", "--number-tracks\n"},
    {"tagvane-cli tag --fo", "--format\n", "--format\n"},
    {"tagvane-cli write --clear title,ar", "title,artist\n", "artist\n"},
    {"tagvane-cli write --clear ", "album\nartist\ncomment\ngenre\ntitle\ntrack\nyear\n",
     "album\nartist\ncomment\ngenre\ntitle\ntrack\nyear\n"},
    {"tagvane-cli write --genre Death", "Death\\ Metal\n", "Death Metal\n"},
    {"tagvane-cli write --genre Classic", "Classic\\ Rock\nClassical\n", "Classic Rock\nClassical\n"},
    {"tagvane-cli tag --code-page windows-1251", "windows-1251\n", "windows-1251\n"},
    {"tagvane-cli remove --code-page KOI", "KOI8-R\nKOI8-U\n", "KOI8-R\nKOI8-U\n"},
    {"tagvane-cli info --cl", "", ""},  // info has no --clear
    {"tagvane-cli info --c", "", ""},   // nor --csv or --code-page
    {"tagvane-cli undo --l", "--list\n", "--list\n"},
    {"tagvane-cli write --track 2", "2\n20\n21\n22\n23\n24\n25\n26\n27\n28\n29\n",
     "2\n20\n21\n22\n23\n24\n25\n26\n27\n28\n29\n"},
};

}  // namespace

TEST(CliCompletion, BashCompletesCommandsOptionsAndValues) {
    if (TestUtil::Run({"bash", "-c", "true"}).status != 0) {
        GTEST_SKIP() << "no bash";
    }
    for (const TCase& c : kCases) {
        EXPECT_EQ(BashCompleted(c.line), c.bash) << c.line;
    }
}

TEST(CliCompletion, ZshCompletesCommandsOptionsAndValues) {
    if (!HasZsh()) {
        GTEST_SKIP() << "zsh (with its zpty module) is absent: its completion is not checked";
    }
    for (const TCase& c : kCases) {
        EXPECT_EQ(ZshCompleted(c.line), c.zsh) << c.line;
    }
}

// Each command's options are the same in both shells (zsh offers -h beside --help).
TEST(CliCompletion, BothShellsOfferEachCommandsOptions) {
    if (!HasZsh()) {
        GTEST_SKIP() << "zsh (with its zpty module) is absent: its completion is not checked";
    }
    for (const char* command : {"info", "tag", "write", "remove", "rename", "undo"}) {
        const std::string line = std::string("tagvane-cli ") + command + " -";
        std::string zsh = ZshCompleted(line);
        if (const std::size_t at = zsh.find("-h\n"); at != std::string::npos && (at == 0 || zsh[at - 1] == '\n')) {
            zsh.erase(at, 3);
        }
        EXPECT_NE(zsh, "") << line;
        EXPECT_EQ(zsh, BashCompleted(line)) << line;
    }
}

// undo completes the names of the runs kept, as undo --list prints them.
TEST(CliCompletion, UndoCompletesTheRunsKept) {
    const bool zsh = HasZsh();
    const TStateHome state;
    const TestUtil::TempDir dir;
    const std::string song = dir.File("song.mp3");
    TestUtil::WriteFile(song, MpegFixtures::CbrFile(2000));
    ASSERT_EQ(CliRun::Cli({"write", "--title", "T", song}).status, 0);
    const TestUtil::RunResult list = CliRun::Cli({"undo", "--list"});
    const std::string run = list.out.substr(0, list.out.find('\t'));
    ASSERT_EQ(run.size(), std::string("20261226-101500-000").size()) << list.out;

    EXPECT_EQ(BashCompleted("tagvane-cli undo "), run + "\n");
    EXPECT_EQ(BashCompleted("tagvane-cli undo " + run.substr(0, 4)), run + "\n");
    EXPECT_EQ(BashCompleted("tagvane-cli undo --list ").find(run), std::string::npos) << "--list takes no run";
    if (!zsh) {
        GTEST_SKIP() << "zsh (with its zpty module) is absent: its completion is not checked";
    }
    EXPECT_EQ(ZshCompleted("tagvane-cli undo "), run + "\n");
    EXPECT_EQ(ZshCompleted("tagvane-cli undo " + run.substr(0, 4)), run + "\n");
    EXPECT_EQ(ZshCompleted("tagvane-cli undo --list ").find(run), std::string::npos) << "--list takes no run";
}

TEST(CliCompletion, ZshReadsItsScript) {
    if (TestUtil::Run({"zsh", "-c", "true"}).status != 0) {
        GTEST_SKIP() << "zsh is absent: its completion is not checked";
    }
    TestUtil::RunResult result = TestUtil::Run({"zsh", "-n", kSource + "/data/completion/_tagvane-cli"});
    EXPECT_EQ(result.status, 0) << result.err;
}
#endif
