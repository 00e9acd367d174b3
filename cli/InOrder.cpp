#include "cli/InOrder.h"

namespace Cli {

int DefaultJobs() {
    unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 16u));
}

}  // namespace Cli
