// The subcommands of tagvane-cli. Each takes its parsed command line and the run's standard
// output and gives the exit status: 0 all done, 1 some file failed, 2 usage error.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text/Text.h"

namespace Cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailed = 1;
inline constexpr int kExitUsage = 2;

class TOutput;

// A subcommand's arguments: options by name without "--" (flags have an empty value) and
// the files in the order given (views of the program's arguments: a few bytes per file).
struct TCommandLine {
    std::map<std::string, std::string> values;
    std::vector<std::string_view> files;
    bool help = false;  // --help or -h was given
    int jobs = 1;       // the threads to work on the files with (--jobs)
    const Text::TCodePage* codePage = nullptr;  // --code-page; none given: the stored setting
};

int RunInfo(const TCommandLine& line, TOutput& out);    // info [--json] [--jobs N] FILE...
int RunTag(const TCommandLine& line, TOutput& out);     // tag [--json] [--jobs N] FILE...
int RunWrite(const TCommandLine& line, TOutput& out);   // write [options] FILE...
int RunRemove(const TCommandLine& line, TOutput& out);  // remove [--clear-read-only] [--jobs N] FILE...
int RunGenres(const TCommandLine& line, TOutput& out);  // genres

// The whole program: the arguments after the program's name, which must outlive the call;
// gives the exit status.
int Run(std::vector<std::string_view> args);

// Prints "tagvane-cli: MESSAGE" and the hint to COMMAND's usage on standard error; gives
// kExitUsage.
int UsageError(const std::string& command, const std::string& message);

}  // namespace Cli
