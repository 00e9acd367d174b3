// tagvane-cli: the tag and stream routines of Tagvane for scripts.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  tagvane-cli info  [--json] FILE...      stream facts of each file\n"
    "  tagvane-cli tag   [--json] FILE...      the ID3v1 tag of each file\n"
    "  tagvane-cli write [--title T] [--artist A] [--album B] [--year Y] [--comment C]\n"
    "                    [--genre G] [--track N] [--clear-read-only] FILE...\n"
    "                                          set the given fields; the others keep\n"
    "                                          each file's own values\n"
    "  tagvane-cli remove [--clear-read-only] FILE...\n"
    "                                          cut the ID3v1 tag off each file\n"
    "  tagvane-cli genres                      list the genre names\n"
    "\n"
    "Texts are UTF-8; tags store ISO-8859-1, other characters become \"?\".\n"
    "--track takes \"-\" (no track) or 1 to 255. Read-only files are left alone unless\n"
    "--clear-read-only is given.\n"
    "Exit status: 0 all files done, 1 some file failed, 2 usage error.\n";

}  // namespace

namespace Cli {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tagvane-cli: %s\nTry 'tagvane-cli --help'.\n", message.c_str());
    return kExitUsage;
}

}  // namespace Cli

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return Cli::kExitUsage;
    }
    std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return Cli::kExitOk;
    }
    if (command == "--version") {
        std::puts("tagvane-cli 1.0.0");
        return Cli::kExitOk;
    }
    try {
        if (command == "info") return Cli::RunInfo(args);
        if (command == "tag") return Cli::RunTag(args);
        if (command == "write") return Cli::RunWrite(args);
        if (command == "remove") return Cli::RunRemove(args);
        if (command == "genres") return Cli::RunGenres(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tagvane-cli: %s\n", error.what());
        return Cli::kExitFileFailed;
    }
    return Cli::UsageError("unknown command '" + command + "'");
}
