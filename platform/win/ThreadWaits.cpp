// Windows counts a thread's context switches without telling the ones it asked for (a wait
// for a read) from the ones the scheduler made, and its per-thread times are coarser than a
// run of files takes: no count is given.
#include "platform/ThreadWaits.h"

namespace Platform {

std::optional<std::uint64_t> ThreadWaits() noexcept { return std::nullopt; }

}  // namespace Platform
