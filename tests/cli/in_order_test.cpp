// The ordered pool of tagvane-cli (cli/InOrder.h), driven directly: results in argument order
// whatever the threads, a raised exception in its turn, threads that cannot be started, and
// the names of one file worked on one after the other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "TestUtil.h"
#include "cli/InOrder.h"
#include "platform/ThreadWaits.h"

namespace {

using TestUtil::TempDir;

// Distinct names with the index in them, so a name tells its place in the arguments. No such files
// are made; the works given these names never open them.
std::vector<std::string> Names(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back("file" + std::to_string(i));
    }
    return names;
}

// The views point into the strings of names, so that vector must stay alive and unchanged until
// the run over them has ended.
std::vector<std::string_view> Views(const std::vector<std::string>& names) {
    return std::vector<std::string_view>(names.begin(), names.end());
}

// Starts threads as the system does until `starts` have started, then fails as it does when
// it runs short of memory or processes (EAGAIN).
struct TFailingStarts {
    // How many threads may start before each further call is refused.
    std::size_t starts;
    std::atomic<std::size_t> started{0};
    // Counted apart from the starts, so a test can tell whether the pool asked again after it was
    // turned down.
    std::atomic<std::size_t> refused{0};

    // The function holds a pointer to this object, which must therefore outlive the run it is
    // given to. With starts at 2, the first two calls return running threads and the third throws.
    Cli::TStartThread Starter() {
        return [this](std::function<void()> body) {
            if (started >= starts) {
                ++refused;
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            ++started;
            return std::thread(std::move(body));
        };
    }
};

// The largest size_t: as a limit of starts it is not reached, and as a file's index it is beyond
// every list here.
constexpr std::size_t kAll = static_cast<std::size_t>(-1);

struct TCase {
    const char* name;
    std::size_t files;
    // The calling thread counts as one of them, so 8 jobs ask for seven more threads; kFindJobs
    // leaves the number to the pool.
    int jobs;
    std::size_t throwAt;  // the file whose work raises; kAll for none
    std::size_t starts;   // threads that may start; kAll for every one
};

// The rows cover both ends of the list (nothing to do, the first or the last file raising) and
// each kind of width with threads refused, where the calling thread and those that did start must
// finish the work.
const TCase kCases[] = {
    {"one job", 50, 1, kAll, kAll},
    {"more jobs than files", 3, 16, kAll, kAll},
    {"many files, many jobs", 3000, 8, kAll, kAll},
    {"one file", 1, 8, kAll, kAll},
    {"no file", 0, 8, kAll, kAll},
    {"first file raises", 200, 8, 0, kAll},
    {"a middle file raises", 3000, 8, 1234, kAll},
    {"last file raises", 300, 8, 299, kAll},
    {"a file raises with one job", 50, 1, 20, kAll},
    {"no thread can start", 500, 8, kAll, 0},
    {"two of seven threads start", 2000, 8, kAll, 2},
    {"no thread can start and a file raises", 500, 8, 321, 0},
    {"found width", 3000, Cli::kFindJobs, kAll, kAll},
    {"found width, a middle file raises", 3000, Cli::kFindJobs, 1234, kAll},
    {"found width, more than files", 3, Cli::kFindJobs, kAll, kAll},
    {"found width, no thread can start", 500, Cli::kFindJobs, kAll, 0},
    {"found width, one thread starts", 2000, Cli::kFindJobs, kAll, 1},
};

TEST(ForEachInOrder, HandsOnEveryResultInArgumentOrderOrRaisesInItsTurn) {
    for (const TCase& c : kCases) {
        const std::vector<std::string> names = Names(c.files);
        // Only the limit is given; both counters begin at zero, afresh for each case.
        TFailingStarts starts{c.starts};
        std::mutex mutex;
        // One entry for each work that ran. The works run on several threads at once, so adding to
        // it needs the mutex; handedOn below needs none, as emit is checked to run on the calling
        // thread alone.
        std::vector<std::thread::id> workers;
        auto work = [&](const std::string& path, std::string& result) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                workers.push_back(std::this_thread::get_id());
            }
            // Chosen by name and not by a count of calls, so the same file raises whichever thread
            // gets it and however the works interleave.
            if (c.throwAt != kAll && path == names[c.throwAt]) {
                throw std::runtime_error("bad " + path);
            }
            result = "done " + path;  // over whatever an earlier file left in the slot
        };
        std::vector<std::string> handedOn;
        const std::thread::id caller = std::this_thread::get_id();
        auto emit = [&](const std::string& path, const std::string& result) {
            EXPECT_EQ(result, "done " + path) << c.name;
            EXPECT_EQ(std::this_thread::get_id(), caller) << c.name << ": handed on by the calling thread";
            handedOn.push_back(path);
        };
        std::optional<std::string> raised;
        try {
            // These names stand for no files on disk, so the argument that the test of one file's
            // names sets to true is false here.
            Cli::ForEachInOrder<std::string>(Views(names), c.jobs, false, work, emit, starts.Starter());
        } catch (const std::runtime_error& error) {
            // std::system_error is a runtime_error too, so a refused start that escaped from the
            // pool would land here and fail the check that nothing was raised.
            raised = error.what();
        }

        // With file 1234 raising, files 0 to 1233 are handed on, 1234 names, and nothing after
        // them, even if later files had already been worked on. With file 0 raising the list is
        // empty.
        const std::size_t expected = c.throwAt == kAll ? c.files : c.throwAt;
        EXPECT_EQ(handedOn, std::vector<std::string>(names.begin(), names.begin() + expected)) << c.name;
        if (c.throwAt == kAll) {
            EXPECT_FALSE(raised) << c.name << ": " << *raised;
            // Checked only when no file raises: otherwise the number of works depends on how far
            // the other threads had come.
            EXPECT_EQ(workers.size(), c.files) << c.name << ": every file worked on once";
        } else {
            // An empty optional equals no string, so a lost exception fails here as well.
            EXPECT_EQ(raised, "bad " + names[c.throwAt]) << c.name;
        }
        if (c.starts == 0) {
            for (std::thread::id id : workers) {
                // ASSERT ends the test at the first wrong thread instead of reporting it for
                // hundreds of works.
                ASSERT_EQ(id, caller) << c.name << ": the calling thread does it all";
            }
        }
        // The width the run begins with, the calling thread included.
        const std::size_t first = c.jobs == Cli::kFindJobs ? Cli::FirstFoundThreads()
                                                           : static_cast<std::size_t>(c.jobs);
        // More threads than files would have nothing to do: 16 jobs over 3 files want 3.
        const std::size_t wanted = std::min(first, c.files);
        // With a width of one the calling thread is enough and no start is tried, so there would
        // be no refusal to count.
        if (c.starts != kAll && wanted > 1) {
            EXPECT_EQ(starts.started, c.starts) << c.name;
            // With 8 jobs and two starts allowed, the third request is refused and the remaining
            // four are not made.
            EXPECT_EQ(starts.refused, 1u) << c.name << ": no second try after a refusal";
        }
    }
}

// The names of one file (another spelling of its path, a hard link) are worked on one after
// the other, in argument order, while other files go on meanwhile.
TEST(ForEachInOrder, TheNamesOfOneFileAreWorkedOnOneAfterTheOther) {
    TempDir dir;
    std::vector<std::string> names;
    for (int f = 0; f < 4; ++f) {
        names.push_back(dir.File("f" + std::to_string(f) + ".mp3"));
        TestUtil::WriteFile(names.back(), {1, 2, 3});
    }
    // Has to exist for the path through "sub/.." below to lead to f1.
    std::filesystem::create_directory(dir.Path() / "sub");
    // A second name in the directory for the same file: no tidying of path texts could show that
    // the two belong together, only the file's identity does.
    std::filesystem::create_hard_link(TestUtil::PathOf(names[0]), TestUtil::PathOf(dir.File("hard0.mp3")));
    const std::vector<std::string> spellings = {dir.File("hard0.mp3"),
                                                TestUtil::PathText(dir.Path() / "." / "f0.mp3"),
                                                TestUtil::PathText(dir.Path() / "sub" / ".." / "f1.mp3")};
    std::vector<std::string> args;
    // Five names a round make 300 arguments, and each extra spelling comes up 20 times. f0 is thus
    // named 60 + 40 = 100 times, f1 60 + 20 = 80 times, and the other two 60 times each.
    for (std::size_t round = 0; round < 60; ++round) {
        args.insert(args.end(), names.begin(), names.end());
        args.push_back(spellings[round % spellings.size()]);
    }
    // Each file's names in argument order: what its works must follow.
    std::map<std::string, std::vector<std::string>> expected;
    for (const std::string& arg : args) {
        expected[Platform::FileIdentity(arg).value()].push_back(arg);
    }
    // If a spelling led to a file of its own, there would be more than four identities and the
    // checks below would prove less than they seem to.
    ASSERT_EQ(expected.size(), names.size()) << "the spellings name the files they should";

    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> worked;  // identity to the names worked on, in turn
    std::map<std::string, int> busy;                          // identity to the works running on it
    int overlaps = 0;
    auto work = [&](const std::string& path, std::size_t& result) {
        const std::string identity = Platform::FileIdentity(path).value();
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The count is read before it is raised, so this adds 1 exactly when another work on
            // the same file is still running.
            overlaps += busy[identity]++ > 0;
            worked[identity].push_back(path);
        }
        // The mutex is released before the sleep; held through it, it would itself keep the works
        // apart and no overlap could ever be seen.
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // room for another to come in
        std::lock_guard<std::mutex> lock(mutex);
        --busy[identity];
        result = path.size();
    };
    std::vector<std::string> handedOn;
    auto emit = [&](const std::string& path, std::size_t size) {
        EXPECT_EQ(size, path.size());
        handedOn.push_back(path);
    };
    Cli::ForEachInOrder<std::size_t>(Views(args), 8, true, work, emit);
    EXPECT_EQ(handedOn, args);
    EXPECT_EQ(overlaps, 0) << "two names of one file were worked on at once";
    // Compares the order within each file only; how works on different files interleave is left
    // free.
    EXPECT_EQ(worked, expected) << "the names of a file were worked on out of argument order";
}

// The threads a run starts over files whose work waits (as a read from the disk does) or keeps
// its processor busy (as work on files already in memory does).
TEST(ForEachInOrder, AFoundWidthGrowsWhileTheFilesWaitAndAGivenOneNever) {
    // Growth rests on counting the waits of threads, so without that count the expectations below
    // would not hold.
    if (!Platform::ThreadWaits()) {
        GTEST_SKIP() << "this system does not count a thread's waits: the found width stays as it starts";
    }
    auto waiting = [](const std::string&, std::size_t& result) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        result = 1;
    };
    // Pure arithmetic that never sleeps. The sum goes into the result so that the loop has a use,
    // and "| 1" keeps the result from being 0, which emit would not count.
    auto busy = [](const std::string& path, std::size_t& result) {
        std::size_t sum = 0;
        for (std::size_t n = 0; n < 20000; ++n) {
            sum = sum * 31 + path[n % path.size()];
        }
        result = sum | 1;
    };
    struct TRun {
        const char* name;
        int jobs;
        bool waits;
    };
    const std::size_t first = Cli::FirstFoundThreads();
    const TRun runs[] = {{"found, waiting", Cli::kFindJobs, true},
                         {"found, busy", Cli::kFindJobs, false},
                         {"given, waiting", 6, true}};
    for (const TRun& run : runs) {
        // 600 waits of 300 microseconds are 180 milliseconds of waiting in all, time for the pool
        // to notice and add threads.
        const std::vector<std::string> names = Names(run.waits ? 600 : 4000);
        TFailingStarts starts{kAll};
        std::size_t handedOn = 0;
        auto emit = [&](const std::string&, std::size_t result) { handedOn += result != 0; };
        // Each lambda has a type of its own, so the choice between them needs two calls.
        if (run.waits) {
            Cli::ForEachInOrder<std::size_t>(Views(names), run.jobs, false, waiting, emit, starts.Starter());
        } else {
            Cli::ForEachInOrder<std::size_t>(Views(names), run.jobs, false, busy, emit, starts.Starter());
        }
        EXPECT_EQ(handedOn, names.size()) << run.name;
        if (run.jobs != Cli::kFindJobs) {
            // 6 jobs are the calling thread and 5 started ones, however long the files wait.
            EXPECT_EQ(starts.started, static_cast<std::size_t>(run.jobs) - 1)
                << run.name << ": exactly as many as given";
        } else if (run.waits) {
            // first - 1 threads are what the run begins with beside the caller, so one more
            // already shows growth; the upper limit counts the caller in the same way.
            EXPECT_GT(starts.started, first - 1) << run.name << ": more threads while the files wait";
            EXPECT_LE(starts.started, Cli::kMaxFoundThreads - 1) << run.name;
        } else {
            EXPECT_EQ(starts.started, first - 1) << run.name << ": no thread more for files that do not wait";
        }
    }
}

}  // namespace
