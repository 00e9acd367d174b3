// The wait for the writers' lock, the same on every system: each system's TFile::Lock says
// how one try went, this loop decides when to try again.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace Platform {

// How one try for the lock went.
enum class TLockTry {
    Taken,
    Busy,         // another writer holds it
    Unsupported,  // the file system has no locks: the write goes on unlocked
};

// Tries until the lock is taken or found unsupported, or until wait has passed while it was
// busy (then Busy). A lock is held for a few system calls: short pauses first, then at most
// 50 ms.
template <class TryOnce>
TLockTry WaitForLock(TryOnce tryOnce, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause(1);
    for (;;) {
        const TLockTry result = tryOnce();
        if (result != TLockTry::Busy) {
            return result;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return TLockTry::Busy;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

}  // namespace Platform
