// tagvane-cli: the tag and stream routines of Tagvane for scripts.
#include <string>
#include <vector>

#include "cli/Commands.h"

int main(int argc, char** argv) { return Cli::Run(std::vector<std::string>(argv + 1, argv + argc)); }
