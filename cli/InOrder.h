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
    // here, in its turn.
    template <typename Emit>
    void HandOn(Emit& emit) {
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
                WorkOnChunk(later);
            }
            // Done and not yet handed on: no thread touches the chunk now.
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
        std::vector<Result> results;  // kept from one use of the slot to the next
        std::vector<std::exception_ptr> errors;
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

    // Looks up the identities of chunk c's files and enters them in pending_. Gives them.
    std::vector<std::optional<std::string>> Register(std::size_t c, std::size_t first, std::size_t count) {
        std::vector<std::optional<std::string>> identities(count);
        for (std::size_t k = 0; k < count; ++k) {
            identities[k] = Platform::FileIdentity(std::string(files_[first + k]));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t k = 0; k < count; ++k) {
            if (identities[k]) {
                pending_[*identities[k]].insert(first + k);
            }
        }
        Chunk(c).registered = true;
        while (registeredUpTo_ < chunkCount_ && registeredUpTo_ < handedOn_ + ring_.size() &&
               Chunk(registeredUpTo_).registered) {
            ++registeredUpTo_;
        }
        if (waiters_ > 0) {
            workerCue_.notify_all();
        }
        return identities;
    }

    // Waits until every earlier name of file i's file was worked on; false when the run
    // stops first.
    bool WaitForEarlierNames(std::size_t c, std::size_t i, const std::string& identity) {
        std::unique_lock<std::mutex> lock(mutex_);
        Wait(lock, [&] { return registeredUpTo_ > c && *pending_[identity].begin() == i; });
        return !stopping_;
    }

    void Unregister(std::size_t i, const std::string& identity) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pending_.find(identity);
        it->second.erase(i);
        if (it->second.empty()) {
            pending_.erase(it);
        }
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

    void WorkOn() {
        for (;;) {
            std::size_t c = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                Wait(lock, [&] { return next_ == chunkCount_ || next_ < handedOn_ + ring_.size(); });
                if (stopping_ || !Claim(c)) {
                    return;
                }
            }
            if (!WorkOnChunk(c)) {
                return;
            }
        }
    }

    // Works on chunk c, which this thread took up; false when the run stops first.
    bool WorkOnChunk(std::size_t c) {
        // Until it is marked done, the chunk's slot in the ring is this thread's alone.
        TChunk& chunk = Chunk(c);
        chunk.first = c * chunkSize_;
        const std::size_t count = std::min(chunkSize_, files_.size() - chunk.first);
        chunk.count = count;
        if (chunk.results.size() < count) {
            chunk.results.resize(count);
            chunk.errors.resize(count);
        }
        std::vector<std::optional<std::string>> identities;
        if (sameFileInOrder_) {
            identities = Register(c, chunk.first, count);
        }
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
