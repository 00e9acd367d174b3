// How often a thread has waited: what a pool of threads reads to tell work that waits for
// the disk from work that keeps its processor busy.
#pragma once

#include <cstdint>
#include <optional>

namespace Platform {

// The number of times the calling thread gave its processor up to wait (for a read from the
// disk, a lock, a sleep) since it started. The times the system took the processor from it
// to run another thread are not counted: those mean a busy machine, not a slow disk. None
// where the system does not count this per thread (Windows).
std::optional<std::uint64_t> ThreadWaits() noexcept;

}  // namespace Platform
