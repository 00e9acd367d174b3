// The files a command works on: its arguments, the folders among them walked with -r, and
// the names a --files-from list holds.
#pragma once

#include <optional>
#include <string>

#include "cli/Commands.h"

namespace Cli {

// Replaces line.files by the files to work on, in order: each argument, then each name of
// the --files-from list (one a line, or NUL-separated with -0; empty names are skipped).
// With -r a folder stands for the MP3 files the window lists in it, in the window's order,
// and then for those of each of its subfolders, walked alike; links to folders are not
// followed. Without -r a folder stays as it is (and fails as a file). Takes the options
// "recursive", "files-from" and "null" out of line.values. Gives the problem to report as
// a usage error.
std::optional<std::string> TakeFileList(TCommandLine& line);

// The bytes of the file name, or of standard input for "-", into text. Gives the problem.
std::optional<std::string> ReadWhole(const std::string& name, std::string& text);

}  // namespace Cli
