#include "cli/InOrder.h"

namespace Cli {

int DefaultJobs() { return kFindJobs; }

}  // namespace Cli
