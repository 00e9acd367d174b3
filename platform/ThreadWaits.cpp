// The calling thread's waits on Linux: the voluntary context switches that getrusage counts
// per thread (the involuntary ones are the scheduler's).
#include "platform/ThreadWaits.h"

#include <sys/resource.h>

namespace Platform {

std::optional<std::uint64_t> ThreadWaits() noexcept {
#ifdef RUSAGE_THREAD
    struct rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0) {
        return static_cast<std::uint64_t>(usage.ru_nvcsw);
    }
#endif
    return std::nullopt;
}

}  // namespace Platform
