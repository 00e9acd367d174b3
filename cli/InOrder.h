// Work over many files on a few threads, handed on in argument order.
//
// The threads take up the files in order, in runs of a few consecutive files (a chunk), and
// each chunk's results wait in a ring of a few chunks until every earlier chunk has been
// handed on. So at most a fixed number of files are in flight and memory stays flat however
// many files are given, and the threads meet once per chunk, not once per file. The results
// are filled in place and the ring's slots are used again, so their texts keep their memory
// from one chunk to the next instead of being allocated on one thread and freed on another. Everything
// the caller does with a result (output, failures on standard error, the exit status) happens
// on the calling thread, in argument order: the bytes are the same with one thread or many.
//
// Without a number of threads the run finds its own: it starts with a few, and after each
// chunk the thread that did it looks at how often it gave its processor up to wait on the
// way (Platform::ThreadWaits). A chunk whose files mostly waited for the disk asks for half
// as many threads again, up to kMaxFoundThreads, so that more reads are queued at once (a
// chunk read from the disk takes long, so the width must rise in few steps); a chunk that
// did not wait gives one back, down to the few it started with, since threads that each keep
// a processor busy on files already in memory only add to the system's and the pool's own
// locking. Waiting for a processor on a busy machine is not such a wait and adds no thread.
// Where the system does not count the waits (Windows), the run stays at the few.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/File.h"
#include "platform/ThreadWaits.h"

namespace Cli {

// The jobs when --jobs is not given: kFindJobs, the run finds its own number of threads.
constexpr int kFindJobs = 0;
int DefaultJobs();

// The threads a run that finds its own starts with: one per core, at least 2 and at most 8.
inline std::size_t FirstFoundThreads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

// The most threads a run that finds its own goes up to while its files wait for the disk.
constexpr std::size_t kMaxFoundThreads = 32;

// Starts a thread that runs body. The run starts its threads through this, so that a test can
// make a start fail as the system does when it runs short of memory or processes.
using TStartThread = std::function<std::thread(std::function<void()> body)>;

inline std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

template <typename Result, typename Work>
class TInOrderRun {
public:
    // Works on files with work(path, result) on threads threads: the calling thread (while it
    // hands on, see HandOn) and threads - 1 started here by start. With find, threads is the
    // most and the run starts with first of them, taking more (started by start on the
    // calling thread) or fewer as the files wait for the disk or not. With sameFileInOrder, a
    // file named twice (by the same path or by two links) is worked on by one name after the
    // other, in argument order, so the second sees what the first did. A thread that cannot
    // be started (no memory for its stack, the process limit) is done without: the threads
    // that did start go on, and the calling thread alone gets through every file.
    TInOrderRun(const std::vector<std::string_view>& files, std::size_t threads, bool sameFileInOrder, Work& work,
                const TStartThread& start = StartThread, bool find = false, std::size_t first = 0)
        : files_(files),
          work_(work),
          sameFileInOrder_(sameFileInOrder),
          start_(start),
          chunkSize_(std::clamp<std::size_t>(files.size() / (threads * kChunksPerThread), 1, kMaxChunkSize)),
          chunkCount_((files.size() + chunkSize_ - 1) / chunkSize_),
          fewest_(find ? std::clamp<std::size_t>(first, 1, threads) : threads),
          steered_(find && Platform::ThreadWaits().has_value()),
          ring_(threads * kChunksPerThread),
          most_(threads),
          wanted_(fewest_) {
        // Every slot is sized here, on the calling thread, so a thread sets up a chunk without
        // memory of its own unless it looks up identities.
        for (TChunk& chunk : ring_) {
            chunk.results.resize(chunkSize_);
            chunk.errors.resize(chunkSize_);
        }
        workers_.reserve(threads - 1);
        StartWanted();
    }

    ~TInOrderRun() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        roomCue_.notify_all();
        nameCue_.notify_all();
        parkCue_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }
    TInOrderRun(const TInOrderRun&) = delete;
    TInOrderRun& operator=(const TInOrderRun&) = delete;

    // Hands each result to emit(path, result) in argument order. While the next chunk to
    // hand on is not done, the calling thread works on a later one, so the run does not hang
    // on a thread the system keeps waiting. An exception that a file's work raised is raised
    // here, in its turn, and so is a failure to get memory for the run's own work.
    template <typename Emit>
    void HandOn(Emit& emit) {
        std::vector<std::optional<std::string>> identities;
        for (std::size_t c = 0; c < chunkCount_; ++c) {
            TChunk& chunk = Chunk(c);
            for (;;) {
                std::size_t later = 0;
                bool grow = false;
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    if (chunk.done) {
                        break;
                    }
                    grow = GrowthDue();
                    if (!grow && !Claim(later)) {
                        headCue_.wait(lock, [&] { return chunk.done || GrowthDue(); });
                        if (chunk.done) {
                            break;
                        }
                        continue;
                    }
                }
                if (grow) {
                    StartWanted();
                    continue;
                }
                Prepare(later, identities);
                WorkOnChunk(later, identities);
            }
            // Done and not yet handed on: no thread touches the chunk now.
            if (chunk.failure) {
                std::rethrow_exception(chunk.failure);
            }
            for (std::size_t k = 0; k < chunk.count; ++k) {
                if (chunk.errors[k]) {
                    std::rethrow_exception(chunk.errors[k]);
                }
                emit(std::string(files_[chunk.first + k]), chunk.results[k]);
            }
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                chunk.done = false;
                chunk.registered = false;
                chunk.failure = nullptr;
                handedOn_ = c + 1;
                wake = roomWaiters_ > 0;
            }
            if (wake) {
                roomCue_.notify_one();  // there is room for one more chunk: one thread takes it
            }
        }
    }

private:
    static constexpr std::size_t kChunksPerThread = 4;  // chunks in flight per thread
    static constexpr std::size_t kMaxChunkSize = 32;
    // A chunk asks for more threads when at least one file in this many waited.
    static constexpr std::uint64_t kWaitsPerFileDivisor = 4;

    struct TChunk {
        std::size_t first = 0;
        std::size_t count = 0;
        std::vector<Result> results;  // chunkSize_ of them, kept from one use of the slot to the next
        std::vector<std::exception_ptr> errors;
        std::exception_ptr failure;  // the chunk could not be set up (no memory): none of it was done
        bool registered = false;  // its files' identities are in pending_
        bool done = false;
    };

    TChunk& Chunk(std::size_t c) { return ring_[c % ring_.size()]; }

    // Starts threads until there are as many as wanted; on the calling thread, which alone
    // starts threads and owns workers_. After a start fails none is tried again.
    void StartWanted() {
        for (;;) {
            std::size_t index = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (started_ >= wanted_) {
                    return;
                }
                index = started_;
            }
            try {
                workers_.push_back(start_([this, index] { WorkOn(index); }));  // reserved: no allocation
            } catch (const std::exception&) {
                std::lock_guard<std::mutex> lock(mutex_);
                most_ = started_;  // a later start would fail the same way
                wanted_ = std::min(wanted_, most_);
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            ++started_;
        }
    }

    // More threads are wanted than were started; with the lock.
    bool GrowthDue() const { return wanted_ > started_; }

    // Takes half as many threads again or one fewer after a chunk of count files on which the
    // thread that did them waited waits times; with the lock.
    void Steer(std::uint64_t waits, std::size_t count) {
        if (waits * kWaitsPerFileDivisor >= count) {
            if (wanted_ < most_) {
                wanted_ = std::min(most_, wanted_ + std::max<std::size_t>(1, wanted_ / 2));
                if (GrowthDue()) {
                    headCue_.notify_one();  // the calling thread starts it
                } else if (parked_ > 0) {
                    parkCue_.notify_all();
                }
            }
        } else if (wanted_ > fewest_) {
            --wanted_;
        }
    }

    template <typename Predicate>
    void WaitForNames(std::unique_lock<std::mutex>& lock, Predicate ready) {
        ++nameWaiters_;
        nameCue_.wait(lock, [&] { return stopping_ || ready(); });
        --nameWaiters_;
    }

    // The time a thread spends on its files' own work, in which it counts its waits. The
    // pool's own waits (for a lock, for an earlier name of a file) are left out.
    struct TWaitMeter {
        bool on;
        bool running = false;
        std::uint64_t from = 0;
        std::uint64_t waits = 0;

        void Start() {
            if (on && !running) {
                from = Platform::ThreadWaits().value_or(0);
                running = true;
            }
        }
        void Stop() {
            if (running) {
                waits += Platform::ThreadWaits().value_or(from) - from;
                running = false;
            }
        }
    };

    // Looks up the identities of chunk c's files into identities and enters them in pending_.
    // When memory runs out, nothing stays entered.
    void Register(std::size_t c, std::size_t first, std::size_t count,
                  std::vector<std::optional<std::string>>& identities) {
        identities.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            identities[k] = Platform::FileIdentity(std::string(files_[first + k]));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t entered = 0;
        try {
            for (; entered < count; ++entered) {
                if (identities[entered]) {
                    pending_[*identities[entered]].insert(first + entered);
                }
            }
        } catch (...) {
            for (std::size_t k = 0; k < entered; ++k) {
                if (identities[k]) {
                    Forget(first + k, *identities[k]);
                }
            }
            if (auto it = pending_.find(*identities[entered]); it != pending_.end() && it->second.empty()) {
                pending_.erase(it);  // made for the file whose entry failed
            }
            throw;
        }
        MarkRegistered(c);
    }

    // Chunk c's identities are entered (or it has none); with the lock.
    void MarkRegistered(std::size_t c) {
        Chunk(c).registered = true;
        while (registeredUpTo_ < chunkCount_ && registeredUpTo_ < handedOn_ + ring_.size() &&
               Chunk(registeredUpTo_).registered) {
            ++registeredUpTo_;
        }
        if (nameWaiters_ > 0) {
            nameCue_.notify_all();
        }
    }

    // Waits until every earlier name of file i's file was worked on; false when the run
    // stops first.
    bool WaitForEarlierNames(std::size_t c, std::size_t i, const std::string& identity) {
        std::unique_lock<std::mutex> lock(mutex_);
        WaitForNames(lock, [&] { return registeredUpTo_ > c && *pending_[identity].begin() == i; });
        return !stopping_;
    }

    // Takes file i out of pending_; with the lock.
    void Forget(std::size_t i, const std::string& identity) {
        auto it = pending_.find(identity);
        it->second.erase(i);
        if (it->second.empty()) {
            pending_.erase(it);
        }
    }

    void Unregister(std::size_t i, const std::string& identity) {
        std::lock_guard<std::mutex> lock(mutex_);
        Forget(i, identity);
        if (nameWaiters_ > 0) {
            nameCue_.notify_all();
        }
    }

    // Takes up the next chunk when there is one and room for it in the ring; with the lock.
    bool Claim(std::size_t& c) {
        if (next_ == chunkCount_ || next_ >= handedOn_ + ring_.size()) {
            return false;
        }
        c = next_++;
        return true;
    }

    // Waits until thread index may take up a chunk and takes it; false when there is none left
    // or the run stops. A thread beyond the number wanted parks until more are wanted.
    bool TakeChunk(std::size_t index, std::size_t& c) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (stopping_ || next_ == chunkCount_) {
                return false;
            }
            if (index >= wanted_) {
                if (roomWaiters_ > 0 && next_ < handedOn_ + ring_.size()) {
                    roomCue_.notify_one();  // a wake-up for room this thread will not use
                }
                ++parked_;
                parkCue_.wait(lock);
                --parked_;
                continue;
            }
            if (Claim(c)) {
                return true;
            }
            ++roomWaiters_;
            roomCue_.wait(lock);
            --roomWaiters_;
        }
    }

    // A started thread's loop. Under a memory limit a thread may start and then get no memory
    // of its own (the system cannot make it a heap): such a thread takes up no file. One that
    // runs short while it sets up a chunk marks the chunk failed, to be raised in its turn.
    void WorkOn(std::size_t index) {
        std::vector<std::optional<std::string>> identities;
        try {
            identities.reserve(chunkSize_);
        } catch (const std::exception&) {
            return;
        }
        for (;;) {
            std::size_t c = 0;
            if (!TakeChunk(index, c)) {
                return;
            }
            try {
                Prepare(c, identities);
            } catch (...) {
                FailChunk(c, std::current_exception());
                return;
            }
            if (!WorkOnChunk(c, identities)) {
                return;
            }
        }
    }

    // Sets up chunk c, which this thread took up: its files and, with sameFileInOrder, their
    // identities. On an exception (no memory) no identity stays entered.
    void Prepare(std::size_t c, std::vector<std::optional<std::string>>& identities) {
        // Until it is marked done, the chunk's slot in the ring is this thread's alone.
        TChunk& chunk = Chunk(c);
        chunk.first = c * chunkSize_;
        const std::size_t count = std::min(chunkSize_, files_.size() - chunk.first);
        chunk.count = count;
        if (sameFileInOrder_) {
            Register(c, chunk.first, count, identities);
        }
    }

    // Marks chunk c, which this thread took up and could not set up, done with failure, so
    // that no later name of its files waits for it.
    void FailChunk(std::size_t c, std::exception_ptr failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        TChunk& chunk = Chunk(c);
        chunk.failure = failure;
        if (sameFileInOrder_) {
            MarkRegistered(c);
        }
        chunk.done = true;
        if (c == handedOn_) {
            headCue_.notify_one();
        }
    }

    // Works on chunk c, which this thread took up and set up; false when the run stops first.
    bool WorkOnChunk(std::size_t c, const std::vector<std::optional<std::string>>& identities) {
        TChunk& chunk = Chunk(c);
        const std::size_t count = chunk.count;
        TWaitMeter meter{steered_};
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = chunk.first + k;
            const bool tracked = sameFileInOrder_ && identities[k];
            if (tracked) {
                meter.Stop();
            }
            if (stopping_ || (tracked && !WaitForEarlierNames(c, i, *identities[k]))) {
                return false;  // the caller gave up: no later file is worked on
            }
            meter.Start();
            chunk.errors[k] = nullptr;
            try {
                work_(std::string(files_[i]), chunk.results[k]);
            } catch (...) {
                chunk.errors[k] = std::current_exception();
            }
            if (tracked) {
                meter.Stop();
                Unregister(i, *identities[k]);
            }
        }
        meter.Stop();
        std::lock_guard<std::mutex> lock(mutex_);
        if (steered_) {
            Steer(meter.waits, count);
        }
        chunk.done = true;
        if (c == handedOn_) {
            headCue_.notify_one();
        }
        return true;
    }

    const std::vector<std::string_view>& files_;
    Work& work_;
    const bool sameFileInOrder_;
    const TStartThread start_;
    const std::size_t chunkSize_;
    const std::size_t chunkCount_;
    const std::size_t fewest_;  // the threads the run starts with and keeps at least
    const bool steered_;        // the number of threads follows the waits
    std::mutex mutex_;
    std::condition_variable roomCue_;  // room in the ring for a chunk
    std::condition_variable nameCue_;  // identities entered, a file done
    std::condition_variable parkCue_;  // more threads wanted
    std::condition_variable headCue_;  // the next chunk to hand on is done, or a thread is to start
    std::vector<TChunk> ring_;
    std::map<std::string, std::set<std::size_t>> pending_;  // identity to the files not yet done
    std::size_t next_ = 0;            // the next chunk to take up
    std::size_t handedOn_ = 0;        // the chunks before this one were handed on
    std::size_t registeredUpTo_ = 0;  // the chunks before this one entered their identities
    std::size_t most_;                // the most threads (fewer once a start failed)
    std::size_t wanted_;              // the threads that take up chunks now, the calling one too
    std::size_t started_ = 1;         // the threads started, the calling one too
    std::size_t roomWaiters_ = 0;     // workers waiting on roomCue_
    std::size_t nameWaiters_ = 0;     // workers waiting on nameCue_
    std::size_t parked_ = 0;          // workers waiting on parkCue_
    std::atomic<bool> stopping_{false};  // the caller gave up (read without the lock too)
    std::vector<std::thread> workers_;
};

// Runs work(path, result) for each file, which fills in a result that may hold an earlier
// file's, and hands the results to emit(path, result) in argument order, on jobs threads, or
// with kFindJobs on as many as the run finds (see above). With one job (or one file)
// everything happens on the calling thread, one file after the other, and no other thread is
// started.
template <typename Result, typename Work, typename Emit>
void ForEachInOrder(const std::vector<std::string_view>& files, int jobs, bool sameFileInOrder, Work work,
                    Emit emit, const TStartThread& start = StartThread) {
    const bool find = jobs == kFindJobs;
    const std::size_t asked = find ? kMaxFoundThreads : static_cast<std::size_t>(std::max(jobs, 1));
    const std::size_t threads = std::min<std::size_t>(asked, files.size());
    if (threads <= 1) {
        Result result{};
        for (std::string_view name : files) {
            const std::string path(name);
            work(path, result);
            emit(path, result);
        }
        return;
    }
    TInOrderRun<Result, Work> run(files, threads, sameFileInOrder, work, start, find, FirstFoundThreads());
    run.HandOn(emit);
}

}  // namespace Cli
