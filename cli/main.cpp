// tagvane-cli: the tag and stream routines of Tagvane for scripts.
#include "cli/Commands.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
    Platform::PrepareStandardStreams();
    return Cli::Run(Platform::ProgramArguments(argc, argv));
}
