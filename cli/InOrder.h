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
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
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

namespace Cli {

// The number of threads when --jobs is not given: one per core, at most 16.
int DefaultJobs();

// Starts a thread that runs body. The run starts its threads through this, so that a test can
// make a start fail as the system does when it runs short of memory or processes.
using TStartThread = std::function<std::thread(std::function<void()> body)>;

inline std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

template <typename Result, typename Work>
class TInOrderRun {
public:
    // Works on files with work(path, result) on threads threads: the calling thread (while it
    // hands on, see HandOn) and threads - 1 started here by start. With sameFileInOrder, a
    // file named twice (by the same path or by two links) is worked on by one name after the
    // other, in argument order, so the second sees what the first did. A thread that cannot
    // be started (no memory for its stack, the process limit) is done without: the threads
    // that did start go on, and the calling thread alone gets through every file.
    TInOrderRun(const std::vector<std::string_view>& files, std::size_t threads, bool sameFileInOrder, Work& work,
                const TStartThread& start = StartThread)
        : files_(files),
          work_(work),
          sameFileInOrder_(sameFileInOrder),
          chunkSize_(std::clamp<std::size_t>(files.size() / (threads * kChunksPerThread), 1, kMaxChunkSize)),
          chunkCount_((files.size() + chunkSize_ - 1) / chunkSize_),
          ring_(threads * kChunksPerThread) {
        // Every slot is sized here, on the calling thread, so a thread sets up a chunk without
        // memory of its own unless it looks up identities.
        for (TChunk& chunk : ring_) {
            chunk.results.resize(chunkSize_);
            chunk.errors.resize(chunkSize_);
        }
        workers_.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                workers_.push_back(start([this] { WorkOn(); }));
            } catch (const std::exception&) {
                break;  // a later start would fail the same way
            }
        }
    }

    ~TInOrderRun() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        workerCue_.notify_all();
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
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    if (chunk.done) {
                        break;
                    }
                    if (!Claim(later)) {
                        headCue_.wait(lock, [&] { return chunk.done; });
                        break;
                    }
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
                wake = waiters_ > 0;
            }
            if (wake) {
                workerCue_.notify_all();  // there is room for another chunk
            }
        }
    }

private:
    static constexpr std::size_t kChunksPerThread = 4;  // chunks in flight per thread
    static constexpr std::size_t kMaxChunkSize = 32;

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

    template <typename Predicate>
    void Wait(std::unique_lock<std::mutex>& lock, Predicate ready) {
        ++waiters_;
        workerCue_.wait(lock, [&] { return stopping_ || ready(); });
        --waiters_;
    }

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
        if (waiters_ > 0) {
            workerCue_.notify_all();
        }
    }

    // Waits until every earlier name of file i's file was worked on; false when the run
    // stops first.
    bool WaitForEarlierNames(std::size_t c, std::size_t i, const std::string& identity) {
        std::unique_lock<std::mutex> lock(mutex_);
        Wait(lock, [&] { return registeredUpTo_ > c && *pending_[identity].begin() == i; });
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
        if (waiters_ > 0) {
            workerCue_.notify_all();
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

    // A started thread's loop. Under a memory limit a thread may start and then get no memory
    // of its own (the system cannot make it a heap): such a thread takes up no file. One that
    // runs short while it sets up a chunk marks the chunk failed, to be raised in its turn.
    void WorkOn() {
        std::vector<std::optional<std::string>> identities;
        try {
            identities.reserve(chunkSize_);
        } catch (const std::exception&) {
            return;
        }
        for (;;) {
            std::size_t c = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                Wait(lock, [&] { return next_ == chunkCount_ || next_ < handedOn_ + ring_.size(); });
                if (stopping_ || !Claim(c)) {
                    return;
                }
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
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = chunk.first + k;
            const bool tracked = sameFileInOrder_ && identities[k];
            if (stopping_ || (tracked && !WaitForEarlierNames(c, i, *identities[k]))) {
                return false;  // the caller gave up: no later file is worked on
            }
            chunk.errors[k] = nullptr;
            try {
                work_(std::string(files_[i]), chunk.results[k]);
            } catch (...) {
                chunk.errors[k] = std::current_exception();
            }
            if (tracked) {
                Unregister(i, *identities[k]);
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        chunk.done = true;
        if (c == handedOn_) {
            headCue_.notify_one();
        }
        return true;
    }

    const std::vector<std::string_view>& files_;
    Work& work_;
    const bool sameFileInOrder_;
    const std::size_t chunkSize_;
    const std::size_t chunkCount_;
    std::mutex mutex_;
    std::condition_variable workerCue_;  // room in the ring, identities entered, a file done
    std::condition_variable headCue_;    // the next chunk to hand on is done
    std::vector<TChunk> ring_;
    std::map<std::string, std::set<std::size_t>> pending_;  // identity to the files not yet done
    std::size_t next_ = 0;            // the next chunk to take up
    std::size_t handedOn_ = 0;        // the chunks before this one were handed on
    std::size_t registeredUpTo_ = 0;  // the chunks before this one entered their identities
    std::size_t waiters_ = 0;         // workers waiting on workerCue_
    std::atomic<bool> stopping_{false};  // the caller gave up (read without the lock too)
    std::vector<std::thread> workers_;
};

// Runs work(path, result) for each file, which fills in a result that may hold an earlier
// file's, and hands the results to emit(path, result) in argument order, on jobs threads.
// With one job (or one file) everything happens on the calling thread, one file after the
// other, and no other thread is started.
template <typename Result, typename Work, typename Emit>
void ForEachInOrder(const std::vector<std::string_view>& files, int jobs, bool sameFileInOrder, Work work,
                    Emit emit, const TStartThread& start = StartThread) {
    std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), files.size());
    if (threads <= 1) {
        Result result{};
        for (std::string_view name : files) {
            const std::string path(name);
            work(path, result);
            emit(path, result);
        }
        return;
    }
    TInOrderRun<Result, Work> run(files, threads, sameFileInOrder, work, start);
    run.HandOn(emit);
}

}  // namespace Cli
