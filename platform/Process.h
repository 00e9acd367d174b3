// What a console program gets from its system: its arguments and its standard output.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// The arguments after the program's name, as UTF-8 on Windows (taken from the UTF-16
// command line, so names outside the code page arrive whole) and as given on Linux.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes standard output and error carry the program's bytes unchanged: on Windows no "\r"
// is added before "\n", and a console shows UTF-8. Nothing to do on Linux.
void PrepareStandardStreams() noexcept;

}  // namespace Platform
