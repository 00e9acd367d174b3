// What a console program gets from its system: its arguments and its standard streams.
#pragma once

#include <string_view>
#include <vector>

namespace Platform {

// The arguments after the program's name. On Linux views of argv, the system's bytes as
// they are (50,000 names cost the views alone); on Windows the UTF-8 form of the UTF-16
// command line, so names outside the code page arrive whole, held until the program ends.
std::vector<std::string_view> ProgramArguments(int argc, char** argv);

// Makes standard output and error carry the program's bytes unchanged; call it first, before
// any file is opened. On Linux a standard stream that was closed before the start is taken
// by /dev/null opened for reading: otherwise the next file opened would get its number, and
// the output meant for standard output would land in that file (writes to it fail, and are
// reported as such). On Windows no "\r" is added before "\n", and a console shows UTF-8.
void PrepareStandardStreams() noexcept;

}  // namespace Platform
