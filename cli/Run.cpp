// The command table of tagvane-cli: each command's options and usage, the parse, the help.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "Version.h"

namespace Cli {

namespace {

constexpr const char* kLicence =
    "Copyright (c) 2026 the Tagvane developers\n"
    "MIT licence: free to use, copy, change and pass on, with no warranty.\n";

constexpr const char* kUsage =
    "Usage:\n"
    "  tagvane-cli info  [--json] [--jobs N] FILE...\n"
    "                                          stream facts of each file\n"
    "  tagvane-cli tag   [--json] [--code-page NAME] [--jobs N] FILE...\n"
    "                                          the ID3v1 tag of each file, and its\n"
    "                                          ID3v2 tag beside it\n"
    "  tagvane-cli write [--title T] [--artist A] [--album B] [--year Y] [--comment C]\n"
    "                    [--genre G] [--track N] [--from-id3v2] [--id3v2]\n"
    "                    [--preserve-times] [--clear-read-only] [--code-page NAME]\n"
    "                    [--jobs N] FILE...\n"
    "                                          set the given fields; the others keep\n"
    "                                          each file's own values (--from-id3v2:\n"
    "                                          take them from its ID3v2 tag; --id3v2:\n"
    "                                          also change them in the ID3v2 tag)\n"
    "  tagvane-cli remove [--preserve-times] [--clear-read-only] [--jobs N] FILE...\n"
    "                                          cut the ID3v1 tag off each file\n"
    "  tagvane-cli genres                      list the genre names\n"
    "  tagvane-cli COMMAND --help              the usage of one command\n"
    "\n"
    "Texts are UTF-8; tags store them in a code page (--code-page NAME, else the\n"
    "setting of the window's Options), other characters become \"?\".\n"
    "--track takes \"-\" (no track) or 1 to 255. Read-only files are left alone unless\n"
    "--clear-read-only is given. A file whose name begins with \"-\" goes after \"--\"\n"
    "or as ./-name. --jobs N works on N files at a time (default: a few, more while\n"
    "the files wait for the disk); the output is the same, in the order of the files.\n"
    "Exit status: 0 all files done, 1 some file failed, 2 usage error.\n";

constexpr const char* kFilesNote =
    "\n"
    "--jobs N works on N files at a time (1 to 64; default: up to 8, more while\n"
    "the files wait for the disk). The output is the same whatever N: in the order\n"
    "of the files, and a file named twice is done by one name after the other. A\n"
    "file whose name begins with \"-\" goes after \"--\" or as ./-name. Each failing\n"
    "file is named on standard error and the others are still done.\n"
    "Exit status: 0 all files done, 1 some file failed, 2 usage error.\n";

struct TCommand {
    const char* name;
    const char* usage;  // the lines before kFilesNote
    std::vector<std::string> valued;
    std::vector<std::string> flags;
    bool takesFiles;
    int (*run)(const TCommandLine&, TOutput&);
};

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"info",
         "Usage: tagvane-cli info [--json] [--jobs N] FILE...\n"
         "The stream facts of each file, as rows or (--json) as one JSON array.\n",
         {"jobs"}, {"json"}, true, RunInfo},
        {"tag",
         "Usage: tagvane-cli tag [--json] [--code-page NAME] [--jobs N] FILE...\n"
         "The ID3v1 tag of each file, as rows or (--json) as one JSON array, and beside\n"
         "it the file's ID3v2 tag: its version, the whole texts of its title, artist,\n"
         "album and comment, its year, track and genre as the ID3v1 tag would hold them,\n"
         "and which ID3v1 fields differ from what the ID3v2 tag would give them. A file\n"
         "without an ID3v2 tag shows none (\"ID3v2\": null in JSON); a tag that cannot be\n"
         "read is marked unreadable.\n"
         "The tags' texts are read in the code page NAME (see below).\n",
         {"jobs", "code-page"}, {"json"}, true, RunTag},
        {"write",
         "Usage: tagvane-cli write [--title T] [--artist A] [--album B] [--year Y]\n"
         "                         [--comment C] [--genre G] [--track N] [--from-id3v2]\n"
         "                         [--id3v2] [--preserve-times] [--clear-read-only]\n"
         "                         [--code-page NAME] [--jobs N] FILE...\n"
         "Sets the given fields in each file's ID3v1 tag; a field not given, or given\n"
         "empty, keeps each file's own value. A file without a tag gets one; its own\n"
         "values are then those of its ID3v2 tag, when it has one that can be read.\n"
         "--from-id3v2 takes every field not given from the file's ID3v2 tag (texts\n"
         "outside the code page as \"?\", cut to the ID3v1 widths); a file without a\n"
         "readable ID3v2 tag is left unchanged and fails. --preserve-times puts the\n"
         "file's access and modification times back after the write.\n"
         "--id3v2 also writes the fields this changes into the file's ID3v2 tag, in its\n"
         "place (other frames, the tag's size and version and the audio stay as they\n"
         "are); when that cannot be done, \"ID3v2 not updated: REASON\" is printed, the\n"
         "ID3v1 tag is still written and the file fails.\n"
         "Texts are UTF-8; tags store them in the code page NAME (see below), other\n"
         "characters become \"?\".\n"
         "--genre takes a name of 'tagvane-cli genres' in any letter case; --track takes\n"
         "\"-\" (no track) or 1 to 255. A read-only file is left alone and fails unless\n"
         "--clear-read-only is given.\n",
         {"title", "artist", "album", "year", "comment", "genre", "track", "jobs", "code-page"},
         {"clear-read-only", "from-id3v2", "id3v2", "preserve-times"},
         true,
         RunWrite},
        {"remove",
         "Usage: tagvane-cli remove [--preserve-times] [--clear-read-only] [--jobs N] FILE...\n"
         "Cuts the ID3v1 tag off each file; a file without one is left as it is. The\n"
         "ID3v2 tag is never touched. --preserve-times puts the file's access and\n"
         "modification times back after the cut.\n"
         "A read-only file is left alone and fails unless --clear-read-only is given.\n",
         {"jobs"}, {"clear-read-only", "preserve-times"}, true, RunRemove},
        {"genres",
         "Usage: tagvane-cli genres\n"
         "The genre table, one genre a line: its genre byte, a tab and its name.\n",
         {}, {}, false, RunGenres},
    };
    return commands;
}

// The names --code-page takes, one line for the usage.
std::string CodePageNames() {
    std::string names;
    for (const Text::TCodePage* page : Text::kCodePages) {
        names += names.empty() ? "" : ", ";
        names += page->name;
    }
    return names;
}

// The note of the commands that take --code-page.
std::string CodePageNote() {
    return "\n"
           "--code-page NAME: the code page of the tags' texts, letter case ignored:\n  " +
           CodePageNames() +
           ".\n"
           "Without it, the page set in the window's Options, else the system's\n"
           "(ISO-8859-1 on Linux; on Windows the system's ANSI code page when it is one of\n"
           "these, else windows-1252). An unknown name is a usage error.\n";
}

// Moves --code-page from the options into line.codePage. Gives the problem when it names
// no page.
std::optional<std::string> TakeCodePage(TCommandLine& line) {
    auto it = line.values.find("code-page");
    if (it == line.values.end()) {
        return std::nullopt;
    }
    const std::string name = it->second;
    line.values.erase(it);
    line.codePage = Text::FindCodePage(name);
    if (line.codePage == nullptr) {
        return "unknown code page '" + Text::PathText(name) + "' (one of " + CodePageNames() + ")";
    }
    return std::nullopt;
}

// Moves --jobs from the options into line.jobs (the default when not given). Gives the
// problem when its value is not a number from 1 to kMaxJobs.
std::optional<std::string> TakeJobs(TCommandLine& line) {
    constexpr int kMaxJobs = 64;
    line.jobs = DefaultJobs();
    auto it = line.values.find("jobs");
    if (it == line.values.end()) {
        return std::nullopt;
    }
    const std::string text = it->second;
    line.values.erase(it);
    bool digits = !text.empty() && text.size() <= 2 &&
                  std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
    int jobs = digits ? std::stoi(text) : 0;
    if (jobs < 1 || jobs > kMaxJobs) {
        return "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not '" + text + "'";
    }
    line.jobs = jobs;
    return std::nullopt;
}

int RunCommand(const TCommand& command, std::vector<std::string_view> args, TOutput& out) {
    TCommandLine line;
    if (auto problem = ParseOptions(std::move(args), command.valued, command.flags, command.takesFiles, line)) {
        return UsageError(command.name, *problem);
    }
    if (auto problem = TakeJobs(line)) {
        return UsageError(command.name, *problem);
    }
    if (auto problem = TakeCodePage(line)) {
        return UsageError(command.name, *problem);
    }
    if (line.help) {
        out.Add(command.usage);
        if (std::find(command.valued.begin(), command.valued.end(), "code-page") != command.valued.end()) {
            out.Add(CodePageNote());
        }
        if (command.takesFiles) {
            out.Add(kFilesNote);
        }
        return kExitOk;
    }
    try {
        return command.run(line, out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tagvane-cli: %s\n", error.what());
        return kExitFileFailed;
    }
}

int RunProgram(std::vector<std::string_view> args, TOutput& out) {
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string name(args.front());
    if (name == "--help" || name == "-h" || name == "help") {
        out.Add(kUsage);
        return kExitOk;
    }
    if (name == "--version") {
        out.Add("tagvane-cli " + std::string(kTagvaneVersion) + "\n" + kLicence);
        return kExitOk;
    }
    for (const TCommand& command : Commands()) {
        if (name == command.name) {
            args.erase(args.begin());
            return RunCommand(command, std::move(args), out);
        }
    }
    return UsageError("", "unknown command '" + name + "'");
}

}  // namespace

int UsageError(const std::string& command, const std::string& message) {
    std::string hint = command.empty() ? "tagvane-cli --help" : "tagvane-cli " + command + " --help";
    std::fprintf(stderr, "tagvane-cli: %s\nTry '%s'.\n", message.c_str(), hint.c_str());
    return kExitUsage;
}

int Run(std::vector<std::string_view> args) {
    TOutput out;
    return out.Finish(RunProgram(std::move(args), out));
}

}  // namespace Cli
