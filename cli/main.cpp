// tagvane-cli: the tag and stream routines of Tagvane for scripts.
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
    Platform::PrepareStandardStreams();
#if defined(_WIN32)
    // The UTF-8 form of the UTF-16 command line, held for the whole run.
    const std::vector<std::string> arguments = Platform::ProgramArguments(argc, argv);
    return Cli::Run(std::vector<std::string_view>(arguments.begin(), arguments.end()));
#else
    // The system's bytes as they are: views of them hold 50,000 names in under a megabyte.
    return Cli::Run(std::vector<std::string_view>(argv + 1, argv + argc));
#endif
}
