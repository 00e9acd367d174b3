/*
 * Keeps one process-wide write fault: FailNextWrites arms it for a number of writes, and each
 * successful TakeWriteFault uses one up.
 */
#include "platform/WriteFault.h"

#include <atomic>
#include <mutex>

#include "platform/File.h"

namespace Platform {

namespace {

struct TWriteFaults {
    std::mutex mutex;
    std::atomic<int> writes{0};  // read without the mutex on every write: almost always 0
    std::size_t stored = 0;
    int code = 0;
};

TWriteFaults& Faults() {
    static TWriteFaults faults;
    return faults;
}

}  // namespace

void FailNextWrites(int writes, std::size_t stored, int code) noexcept {
    TWriteFaults& faults = Faults();
    std::lock_guard<std::mutex> hold(faults.mutex);
    faults.stored = stored;
    faults.code = code;
    // Replaces any count left over; zero or less disarms.
    faults.writes = writes > 0 ? writes : 0;
}

namespace Detail {

bool TakeWriteFault(std::size_t& stored, int& code) noexcept {
    TWriteFaults& faults = Faults();
    if (faults.writes.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    std::lock_guard<std::mutex> hold(faults.mutex);
    // Another thread may have taken the last fault since the unlocked check; counting down from 0
    // to -1 would keep later writes failing.
    if (faults.writes == 0) {
        return false;
    }
    --faults.writes;
    stored = faults.stored;
    code = faults.code;
    return true;
}

}  // namespace Detail

}  // namespace Platform
