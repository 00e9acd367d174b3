// The command table of tagvane-cli: each command's options and usage, the parse, the help.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/FileList.h"
#include "cli/Journal.h"
#include "cli/Output.h"
#include "Version.h"

namespace Cli {

namespace {

// Printed by --version straight after the version line. Both literals join into one string that
// carries its own line breaks, so the caller adds none at the end.
constexpr const char* kLicence =
    "Copyright (c) 2026 the Tagvane developers\n"
    "MIT licence: free to use, copy, change and pass on, with no warranty.\n";

// The general help. It goes to out when asked for, and to standard error with the usage status
// when the program is started with no argument. Nothing here is generated from Commands(), so a
// new or changed option has to be written here, in the command's own usage text and in its valued
// or flags list.
constexpr const char* kUsage =
    "Usage:\n"
    "  tagvane-cli info  [--json | --format T] [FILES] FILE...\n"
    "                                          stream facts of each file\n"
    "  tagvane-cli tag   [--json | --csv | --format T] [--code-page NAME] [FILES]\n"
    "                    FILE...\n"
    "                                          the ID3v1 tag of each file, and its\n"
    "                                          ID3v2 tag beside it\n"
    "  tagvane-cli write [--title T] [--artist A] [--album B] [--year Y] [--comment C]\n"
    "                    [--genre G] [--track N] [--clear FIELD[,FIELD...]]\n"
    "                    [--number-tracks[=START]] [--from-name [PATTERN]]\n"
    "                    [--from-json TABLE | --from-csv TABLE]\n"
    "                    [--from-id3v2] [--id3v2] [--preserve-times] [--clear-read-only]\n"
    "                    [--force] [--strict] [--code-page NAME] [CHANGES] [FILES]\n"
    "                    FILE...\n"
    "                                          set the given fields; the others keep\n"
    "                                          each file's own values (--from-id3v2:\n"
    "                                          take them from its ID3v2 tag; --id3v2:\n"
    "                                          also change them in the ID3v2 tag)\n"
    "  tagvane-cli remove [--preserve-times] [--clear-read-only] [--force] [CHANGES]\n"
    "                     [FILES] FILE...\n"
    "                                          cut the ID3v1 tag off each file\n"
    "  tagvane-cli rename [--force] [CHANGES] [FILES] PATTERN FILE...\n"
    "                                          name each file from its tag, as\n"
    "                                          PATTERN (%{artist} - %{title}) says\n"
    "  tagvane-cli undo [--list] [RUN]         put the last (or that) run's files back\n"
    "  tagvane-cli genres                      list the genre names\n"
    "  tagvane-cli help COMMAND                the usage of one command\n"
    "  tagvane-cli COMMAND --help              the same\n"
    "FILES: [-r] [--files-from LIST|- [-0]] [--jobs N]\n"
    "CHANGES: [-n|--dry-run] [-v|--verbose] [--json] [--no-journal]\n"
    "\n"
    "Texts are UTF-8; tags store them in a code page (--code-page NAME, else the\n"
    "setting of the window's Options), other characters become \"?\".\n"
    "--track takes \"-\" (no track) or 1 to 255. Read-only files are left alone unless\n"
    "--clear-read-only is given; a file not named .mp3 only when MPEG audio is found\n"
    "in it, or with --force. A file whose name begins with \"-\" goes after \"--\"\n"
    "or as ./-name. -r (--recursive) takes a folder for the MP3 files the window lists\n"
    "in it and in its subfolders, in the window's order; --files-from LIST takes the\n"
    "names in LIST (\"-\": standard input) one a line, or NUL-separated with -0\n"
    "(--null). --jobs N works on N files at a time (default: a few, more while the\n"
    "files wait for the disk); the output is the same, in the order of the files.\n"
    "Exit status: 0 all files done, 1 some file failed, 2 usage error.\n";

// Ends the help of a command that takes files. The leading line break leaves an empty line after
// whatever text came before. The limit of 64 jobs is plain text here and has to agree with
// kMaxJobs in TakeJobs.
constexpr const char* kFilesNote =
    "\n"
    "-r, --recursive: a folder stands for the MP3 files the window lists in it, in\n"
    "the window's order, then for those of each subfolder, walked alike (hidden\n"
    "folders and links to folders are left out). --files-from LIST: the names in\n"
    "LIST (\"-\" for standard input) after the FILE arguments, one a line, or\n"
    "NUL-separated with -0 (--null), as find -print0 writes them.\n"
    "--jobs N works on N files at a time (1 to 64; default: up to 8, more while\n"
    "the files wait for the disk). The output is the same whatever N: in the order\n"
    "of the files, and a file named twice is done by one name after the other. A\n"
    "file whose name begins with \"-\" goes after \"--\" or as ./-name. Each failing\n"
    "file is named on standard error and the others are still done.\n"
    "Exit status: 0 all files done, 1 some file failed, 2 usage error.\n";

// One row of the command table. The rows are filled by position, so a new field belongs at the end
// with a default value; otherwise each row has to be changed with it. The two defaulted fields let
// a row stop after run when the command takes neither a PATTERN nor a RUN.
struct TCommand {
    const char* name;
    const char* usage;  // the lines before kFilesNote
    // Names of options that take a value, written without their dashes; ParseOptions puts what it
    // finds into line.values under the same name. A name may stand both here and in flags when its
    // value may be left out: write does so for number-tracks and from-name.
    std::vector<std::string> valued;
    // Options given without a value. They end up in line.values as well, where a command tests for
    // them by count, as RunRename does with "dry-run".
    std::vector<std::string> flags;
    // Handed to ParseOptions, and also decides whether kFilesNote is part of the help.
    bool takesFiles;
    // Called once the options, page, jobs and file list have been taken out of the arguments, and
    // not at all when help was asked for. What it returns is the exit status passed to
    // TOutput::Finish.
    int (*run)(const TCommandLine&, TOutput&);
    bool takesPattern = false;  // the first argument is a PATTERN, kept as the value "pattern"
    bool takesRun = false;      // no FILE, but at most one name of a run (undo), as line.files
};

// The table is built on the first call and then lives as long as the program, so the reference to
// a row that RunProgram hands to RunCommand stays valid. "help" and "--version" have no row
// because RunProgram answers them before it searches here; a row with either name would not be
// reached by that word.
const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"info",
         "Usage: tagvane-cli info [--json | --format TEMPLATE] [-r] [--files-from LIST [-0]]\n"
         "                        [--jobs N] FILE...\n"
         "The stream facts of each file, as rows, (--json) as one JSON array, or\n"
         "(--format) as TEMPLATE filled for each file: %{KEY} for a key of the JSON\n"
         "object (%{path}, %{FileName}, %{FileSize}, %{Bitrate}, ...), %% for %, \\t, \\n\n"
         "and \\\\ for a tab, a line break and a backslash.\n",
         {"jobs", "files-from", "format"}, {"json", "recursive", "null"}, true, RunInfo},
        {"tag",
         "Usage: tagvane-cli tag [--json | --csv | --format TEMPLATE] [--code-page NAME] [-r]\n"
         "                       [--files-from LIST [-0]] [--jobs N] FILE...\n"
         "The ID3v1 tag of each file, as rows, (--json) as one JSON array, or (--format)\n"
         "as TEMPLATE filled for each file: %{KEY} for a key of the JSON object\n"
         "(%{path}, %{FileName}, %{Title}, %{Track}, ...), %% for %, \\t, \\n and \\\\ for a\n"
         "tab, a line break and a backslash. Control characters show as U+FFFD. --csv\n"
         "prints the ID3v1 fields as a table with a header row, as write --from-csv\n"
         "takes it back.\n"
         "Beside the ID3v1 tag, the file's ID3v2 tag: its version, the whole texts of its\n"
         "title, artist, album and comment, its year, track and genre as the ID3v1 tag\n"
         "would hold them, and which ID3v1 fields differ from what the ID3v2 tag would\n"
         "give them. A file without an ID3v2 tag shows none (\"ID3v2\": null in JSON); a\n"
         "tag that cannot be read is marked unreadable.\n"
         "The tags' texts are read in the code page NAME (see below).\n",
         {"jobs", "files-from", "format", "code-page"}, {"json", "recursive", "null", "csv"}, true, RunTag},
        {"write",
         "Usage: tagvane-cli write [--title T] [--artist A] [--album B] [--year Y]\n"
         "                         [--comment C] [--genre G] [--track N]\n"
         "                         [--clear FIELD[,FIELD...]] [--number-tracks[=START]]\n"
         "                         [--from-name [PATTERN]] [--from-json TABLE]\n"
         "                         [--from-csv TABLE] [--from-id3v2] [--id3v2]\n"
         "                         [--preserve-times] [--clear-read-only] [--force]\n"
         "                         [--strict] [--code-page NAME] [-n] [-v] [--json]\n"
         "                         [--no-journal] [-r] [--files-from LIST [-0]]\n"
         "                         [--jobs N] FILE...\n"
         "Sets the given fields in each file's ID3v1 tag; a field not given, or given\n"
         "empty, keeps each file's own value. A file without a tag gets one; its own\n"
         "values are then those of its ID3v2 tag, when it has one that can be read.\n"
         "--clear empties the fields named (title, artist, album, year, comment, genre,\n"
         "track); a field may not be both given and cleared. At least one field must be\n"
         "set or cleared.\n"
         "--number-tracks numbers the files 1, 2, ... (=START: from START) in the order\n"
         "given. --from-name PATTERN takes fields from each file's name without its\n"
         "extension: %{title}, %{artist}, %{album}, %{year}, %{comment}, %{genre},\n"
         "%{track} and literal text (\"%{track} - %{title}\"); a name that does not match\n"
         "is named and left alone. --from-name alone splits \"Song - Artist\" as the\n"
         "window does. --from-json TABLE (\"-\": standard input) takes the array of\n"
         "'tag --json', --from-csv TABLE the table of 'tag --csv': each row's file gets\n"
         "the fields the row holds (an empty one is emptied, one left out is kept); a\n"
         "row with a missing file or a bad value is named, the others are written.\n"
         "--from-id3v2 takes every field not given from the file's ID3v2 tag (texts\n"
         "outside the code page as \"?\", cut to the ID3v1 widths); a file without a\n"
         "readable ID3v2 tag is left unchanged and fails. --preserve-times puts the\n"
         "file's access and modification times back after the write.\n"
         "--id3v2 also writes the fields this changes into the file's ID3v2 tag, in its\n"
         "place (other frames, the tag's size and version and the audio stay as they\n"
         "are); when that cannot be done, \"ID3v2 not updated: REASON\" is printed, the\n"
         "ID3v1 tag is still written and the file fails.\n"
         "Texts are UTF-8; tags store them in the code page NAME (see below), other\n"
         "characters become \"?\"; a value holding a control character is refused.\n"
         "--id3v2 also writes the fields this changes into the file's ID3v2 tag, in its\n"
         "place (other frames, the tag's size and version and the audio stay as they\n"
         "are); when that cannot be done, \"ID3v2 not updated: REASON\" is printed, the\n"
         "ID3v1 tag is still written and the file fails.\n"
         "--genre takes a name of 'tagvane-cli genres' in any letter case, or its\n"
         "number; --track takes \"-\" (no track) or 1 to 255. A read-only file is left\n"
         "alone and fails unless --clear-read-only is given. A file whose name does not\n"
         "end in \".mp3\" is changed only when MPEG audio is found in it, unless --force\n"
         "is given. A file that already holds the very tag is not written (its time\n"
         "stays). A value cut to its field's width, a character the code page cannot\n"
         "hold (stored as \"?\"), a comment shortened for the track and a year cut to\n"
         "four characters are each named as a warning; --strict makes each an error\n"
         "that writes nothing to that file.\n"
         "-n (--dry-run) writes nothing and shows each file's fields that would change,\n"
         "old and new; -v (--verbose) lists each file as written, unchanged or skipped;\n"
         "--json gives either as one array with an object per file.\n",
         {"title", "artist", "album", "year", "comment", "genre", "track", "clear", "jobs", "files-from",
          "number-tracks", "from-name", "code-page", "from-json", "from-csv"},
         {"clear-read-only", "from-id3v2", "id3v2", "preserve-times", "force", "recursive", "null", "dry-run", "verbose",
          "json", "strict", "number-tracks", "from-name", "no-journal"},
         true,
         RunWrite},
        {"remove",
         "Usage: tagvane-cli remove [--preserve-times] [--clear-read-only] [--force] [-n]\n"
         "                          [-v] [--json] [--no-journal] [-r]\n"
         "                          [--files-from LIST [-0]] [--jobs N] FILE...\n"
         "Cuts the ID3v1 tag off each file; a file without one is left as it is. The\n"
         "ID3v2 tag is never touched. --preserve-times puts the file's access and\n"
         "modification times back after the cut.\n"
         "A read-only file is left alone and fails unless --clear-read-only is given.\n"
         "A file whose name does not end in \".mp3\" is changed only when MPEG audio is\n"
         "found in it, unless --force is given. -n (--dry-run) removes nothing and shows\n"
         "the fields each file would lose; -v (--verbose) lists each file as removed,\n"
         "unchanged or skipped; --json gives either as one array.\n",
         {"jobs", "files-from", "code-page"},
         {"clear-read-only", "preserve-times", "force", "recursive", "null", "dry-run", "verbose", "json", "no-journal"}, true,
         RunRemove},
        {"rename",
         "Usage: tagvane-cli rename [--force] [--code-page NAME] [-n] [-v] [--json]\n"
         "                          [--no-journal] [-r] [--files-from LIST [-0]] [--jobs N]\n"
         "                          PATTERN FILE...\n"
         "Names each file from its ID3v1 tag by PATTERN, keeping its extension and its\n"
         "folder. PATTERN holds text and the keys %{title}, %{artist}, %{album}, %{year},\n"
         "%{track}, %{comment} and %{genre}; %{track:02} pads the track with zeros to two\n"
         "digits, and %% is a '%'. A \"/\" in PATTERN makes a folder part, relative to the\n"
         "file's folder (made when missing); in a value it becomes \"_\", as do the\n"
         "characters a name cannot hold on Windows (< > : \" \\ | ? *) and control\n"
         "characters. An existing file is never replaced: that file fails and the others\n"
         "are renamed; a name another file of the run leaves is free to take (files that\n"
         "swap names go by way of a temporary name). When two files would get the same\n"
         "name, nothing is renamed. A file without a tag is left alone; a file not named\n"
         ".mp3 is renamed only when MPEG audio is found in it, unless --force is given.\n"
         "-n (--dry-run) renames nothing and shows each old and new name; -v (--verbose)\n"
         "lists each file as renamed, unchanged or skipped; --json gives either as one\n"
         "array of {\"path\", \"result\", \"new\"}. --no-journal: 'undo' cannot put the\n"
         "run back.\n",
         {"jobs", "files-from", "code-page"}, {"force", "dry-run", "verbose", "json", "recursive", "null", "no-journal"}, true,
         RunRename, true},
        {"undo",
         "Usage: tagvane-cli undo [-v] [RUN]\n"
         "       tagvane-cli undo --list\n"
         "Puts the files of the last run of write, remove or rename (or of RUN) back as\n"
         "they were before it: their bytes, names and times. A file is put back only\n"
         "where it still holds what that run left; every other one is named and left\n"
         "alone. The folders a rename made go once they are empty again, and a file\n"
         "whose read-only attribute the run cleared is read-only again. The journal\n"
         "of the last 20 runs is kept in the user's state folder (tagvane/journal under\n"
         "$XDG_STATE_HOME, default ~/.local/state; on Windows under the local\n"
         "application data folder); a run undone leaves it. --list prints the runs\n"
         "kept, the last first: its name, command and number of files. -v (--verbose)\n"
         "names each file put back and each folder kept. A run given --no-journal (or\n"
         "-n) keeps no journal.\n",
         {}, {"list", "verbose"}, false, RunUndo, false, true},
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
        // The separator goes in before each name but the first, so two pages A and B give "A, B"
        // with nothing trailing.
        names += names.empty() ? "" : ", ";
        names += page->name;
    }
    return names;
}

// The note of the commands that take --code-page.
std::string CodePageNote() {
    // Built from the page table at each call, so a page added to Text::kCodePages shows up here
    // and in TakeCodePage's error without a change to either text. The names stand on one line,
    // which is not wrapped however long it gets.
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
        // Not given: line.codePage stays as it was. RunRename takes a null page to mean the one
        // from the stored setting.
        return std::nullopt;
    }
    // A copy, not a reference: the erase below destroys the map's string, while the name is still
    // needed for the search and the error text.
    const std::string name = it->second;
    // From here on the page is found in line.codePage alone; the option's text is no longer among
    // the values a command sees.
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
    // The digit test below accepts two characters at most, which is enough only while this limit
    // is below 100. The help texts state the limit too.
    constexpr int kMaxJobs = 64;
    // Set before the option is looked for, so line.jobs holds a usable number for a command that
    // has no --jobs option as well.
    line.jobs = DefaultJobs();
    auto it = line.values.find("jobs");
    if (it == line.values.end()) {
        return std::nullopt;
    }
    const std::string text = it->second;
    line.values.erase(it);
    // Tested before std::stoi, which throws on text that is no number or is too large, and which
    // would accept a sign or leading spaces. "08" passes and gives 8; "", "-1", "4x" and "100" do
    // not pass.
    bool digits = !text.empty() && text.size() <= 2 &&
                  std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
    // Text that failed the test becomes 0, which the range check refuses together with a real 0.
    // So "64" is taken, while "65", "0" and "abc" all end in the same message.
    int jobs = digits ? std::stoi(text) : 0;
    if (jobs < 1 || jobs > kMaxJobs) {
        return "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not '" + text + "'";
    }
    line.jobs = jobs;
    return std::nullopt;
}

int RunCommand(const TCommand& command, std::vector<std::string_view> args, TOutput& out) {
    TCommandLine line;
    std::vector<std::string_view> named;
    // ParseOptions is told that undo takes no files, so a run's name has to be out of args before
    // it is called.
    if (command.takesRun) {
        // The command's options are all flags: any other argument names a run.
        std::erase_if(args, [&](std::string_view arg) {
            // The emptiness test comes first because arg[0] may not be read in an empty view; an
            // empty argument therefore counts as a name.
            const bool option = !arg.empty() && arg[0] == '-';
            if (!option) {
                named.push_back(arg);
            }
            // True removes the argument from args. "undo -v X" leaves "-v" for the parser and puts
            // "X" into named, and several names keep the order they were given in.
            return !option;
        });
    }
    // args is moved from here and must not be read again. The views kept in line still point into
    // the caller's argument strings, which have to outlive the command.
    if (auto problem = ParseOptions(std::move(args), command.valued, command.flags, command.takesFiles, line)) {
        return UsageError(command.name, *problem);
    }
    // This step and the code page step run for each command and come before the help branch, so a
    // bad value left in line.values is reported even when line.help is set.
    if (auto problem = TakeJobs(line)) {
        return UsageError(command.name, *problem);
    }
    if (auto problem = TakeCodePage(line)) {
        return UsageError(command.name, *problem);
    }
    // Done after the parse, which fills line itself. How many names there are is not checked here;
    // the command gets them all.
    if (command.takesRun) {
        line.files = std::move(named);
    }
    // rename "%{artist} - %{title}" a.mp3 b.mp3 arrives as three files; this makes the first one
    // the pattern and leaves a.mp3 and b.mp3. It has to happen before TakeFileList, which would
    // otherwise treat the pattern as the name of a file. Help needs no pattern, so it skips the
    // check.
    if (command.takesPattern && !line.help) {
        // ParseOptions found at least one argument, or a --files-from list.
        if (line.files.empty()) {
            // Reached when --files-from was given with no other argument: the list supplies files
            // but cannot supply the pattern.
            return UsageError(command.name, "no PATTERN given");
        }
        // Copied into the map before the erase below shifts the next argument into the front
        // place.
        line.values["pattern"] = std::string(line.files.front());
        line.files.erase(line.files.begin());
        // An empty list of files is accepted when --files-from is there, since its names are added
        // by TakeFileList just below.
        if (line.files.empty() && line.values.count("files-from") == 0) {
            return UsageError(command.name, "no FILE given");
        }
    }
    // Skipped for help, so that asking for it neither reads a list from standard input nor walks a
    // folder.
    if (!line.help) {
        if (auto problem = TakeFileList(line)) {
            return UsageError(command.name, *problem);
        }
    }
    if (line.help) {
        out.Add(command.usage);
        // The page note depends on the option list itself, so adding "code-page" to a command's
        // valued list also adds the note to its help.
        if (std::find(command.valued.begin(), command.valued.end(), "code-page") != command.valued.end()) {
            out.Add(CodePageNote());
        }
        if (command.takesFiles) {
            out.Add(kFilesNote);
        }
        return kExitOk;
    }
    // Takes what a command lets through, beyond the failures it handles file by file. Because the
    // exception ends here, control returns normally to Run, which still finishes the output added
    // so far, and the status is that of a failed file.
    try {
        return command.run(line, out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tagvane-cli: %s\n", error.what());
        return kExitFileFailed;
    }
}

// Picks what to do from the first argument, which is the command's name and not the program's. It
// answers help and version itself and leaves the rest to RunCommand. The result is the exit
// status.
int RunProgram(std::vector<std::string_view> args, TOutput& out) {
    // Has to come before args.front(), which may not be called on an empty vector.
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Keeps the word as typed. args is replaced further down for "help COMMAND", which is why the
    // search through the table compares args.front() and not this.
    const std::string name(args.front());
    if ((name == "--help" || name == "-h" || name == "help") && args.size() == 1) {
        out.Add(kUsage);
        return kExitOk;
    }
    // A lone "help" has returned above, so there are at least two arguments here and args[1]
    // exists.
    if (name == "help") {
        // "help COMMAND" is "COMMAND --help".
        if (args.size() > 2) {
            return UsageError("", "help takes one COMMAND");
        }
        // "help help" gives the general usage; neither word has a row in the table to look up.
        if (args[1] == "help" || args[1] == "--help") {
            out.Add(kUsage);
            return kExitOk;
        }
        // "help write" becomes "write --help" and goes on through the normal search, so an unknown
        // name gets the same error as an unknown command. The list on the right is complete before
        // args is overwritten, so reading args[1] in it is sound.
        args = {args[1], "--help"};
    }
    if (name == "--version") {
        // The version is wrapped in a std::string because two plain character pointers cannot be
        // joined with +.
        out.Add("tagvane-cli " + std::string(kTagvaneVersion) + "\n" + kLicence);
        return kExitOk;
    }
    for (const TCommand& command : Commands()) {
        // An exact comparison: letter case counts, and a shortened name is not accepted.
        if (args.front() == command.name) {
            // RunCommand expects the command's own arguments only; left in, the name would be
            // parsed as one of them.
            args.erase(args.begin());
            return RunCommand(command, std::move(args), out);
        }
    }
    // No command is known at this point, so the empty name makes the hint point to the general
    // help.
    return UsageError("", "unknown command '" + std::string(args.front()) + "'");
}

}  // namespace

// Reports a mistake in the arguments and gives back kExitUsage, so a caller can return the call
// directly. UsageError("rename", "no FILE given") prints that message and then the hint "Try
// 'tagvane-cli rename --help'."; an empty command gives "tagvane-cli --help".
int UsageError(const std::string& command, const std::string& message) {
    std::string hint = command.empty() ? "tagvane-cli --help" : "tagvane-cli " + command + " --help";
    // The message is passed as an argument and never as the format itself: it can hold the user's
    // text or keys such as %{title}, whose percent signs printf would try to interpret.
    std::fprintf(stderr, "tagvane-cli: %s\nTry '%s'.\n", message.c_str(), hint.c_str());
    return kExitUsage;
}

// One TOutput serves the whole run. Errors go directly to standard error, the rest is added to
// out.
int Run(std::vector<std::string_view> args) {
    TOutput out;
    // RunProgram has returned before Finish starts, so Finish sees the complete output along with
    // the status. The program's exit status is what Finish returns, not RunProgram's own result.
    return out.Finish(RunProgram(std::move(args), out));
}

}  // namespace Cli
