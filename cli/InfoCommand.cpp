#include "cli/Commands.h"

namespace Cli {

int RunInfo(const std::vector<std::string>&) { return UsageError("info is not available yet"); }

}  // namespace Cli
