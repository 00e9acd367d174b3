// Times DirTools::ListFiles over a large folder against find(1) on the same folder, and the
// settings routines per call. Prints the figures; asserts nothing about speed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "services/DirTools.h"
#include "services/RegTools.h"

// Builds a folder of empty files, times listing it in-process and through a find child process,
// then times single settings calls, all below one work directory. The option parser fixes the
// counts and the directory before either benchmark starts, and the listing benchmark ends the
// program if its two counts disagree. Whole passes are timed in seconds and single calls in
// microseconds; both timers run their body once untimed, then reduce the collected times to a
// median and extremes.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// An empty work makes main create a temporary directory and remove it at the end. Parse rejects
// counts below 1, and the statistics depend on that because they index into the list of times.
struct TOptions {
    int entries = 100000;
    int runs = 11;
    int calls = 2000;
    std::string work;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes its list by value, so sorting leaves the caller's order alone. The list must not be empty.
// An even count gives the upper of the two middle values: with 4 times it is index 2, the third
// smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Rounds the rank down and does not interpolate: for 2000 times and p = 0.99, 0.99 * 1999 =
// 1979.01 picks index 1979. An empty list would make size() - 1 wrap around.
double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Half MP3 files (a quarter of those with the extension in capitals), half other files.
void MakeFolder(const std::string& folder, int entries) {
    fs::create_directories(folder);
    char name[64];
    for (int i = 0; i < entries; ++i) {
        if (i % 2 == 0) {
            // Of the numbers 0 to 7, 0 gets "MP3" and 2, 4 and 6 get "mp3", so both listings must
            // ignore case to agree.
            std::snprintf(name, sizeof name, "/%07d - Some Artist - A Song.%s", i, i % 8 == 0 ? "MP3" : "mp3");
        } else {
            std::snprintf(name, sizeof name, "/%07d - cover.%s", i, i % 4 == 1 ? "jpg" : "txt");
        }
        int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror("open");
            std::exit(1);
        }
        ::close(fd);
    }
}

// Runs find with its output read through a pipe (as a caller would take it); gives the
// number of lines it printed.
std::size_t RunFind(const std::string& folder) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // posix_spawnp wants pointers to writable characters, hence strings of our own instead of
    // literals; they must outlive the spawn call.
    std::string args[] = {"find", folder, "-maxdepth", "1", "-iname", "*.mp3"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), nullptr};
    pid_t pid = 0;
    // Failure comes back as the return value, not through errno, so perror would not fit here.
    if (::posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start find\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::size_t lines = 0;
    char buffer[65536];
    ssize_t n;
    // read gives 0 only when no write end is left open. The parent therefore closes its own copy
    // first; otherwise this loop would wait forever after find ends.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        // Counting newlines rather than names keeps the total right when a path is split between
        // two reads.
        lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
    }
    ::close(pipeFds[0]);
    // Waiting reaps the child, so repeated runs do not pile up zombies, and its exit falls inside
    // the measured time.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return lines;
}

// Median, fastest and slowest seconds of runs of body, after one warm-up run.
struct TRuns {
    double median, min, max;
};

TRuns TimeRuns(int runs, const std::function<void()>& body) {
    body();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        body();
        times.push_back(Seconds(Clock::now() - start));
    }
    return {Median(times), *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end())};
}

void BenchListing(const TOptions& options) {
    const std::string folder = options.work + "/music";
    auto start = Clock::now();
    MakeFolder(folder, options.entries);
    // Even numbers are the MP3 files and counting starts at 0, so an odd total rounds up: 5
    // entries give 0, 2 and 4, which is 3.
    std::printf("folder: %d entries, %d of them *.mp3 (made in %.2f s)\n", options.entries,
                (options.entries + 1) / 2, Seconds(Clock::now() - start));

    // Checked before timing: the listing and find agree on the folder's MP3 files.
    std::vector<std::string> once;
    DirTools::ListFiles(folder, "mp3", false, once);
    const std::size_t expected = once.size();
    // File 0 is an MP3 file and there is at least one entry, so zero means failure even when both
    // sides report it.
    if (expected != RunFind(folder) || expected == 0) {
        std::fprintf(stderr, "ListFiles lists %zu files, find another number: not timed\n", expected);
        std::exit(1);
    }

    std::size_t listed = 0;
    std::size_t visible = 0;
    std::size_t found = 0;
    const TRuns list = TimeRuns(options.runs, [&] {
        // A fresh vector in each run keeps its allocations in the measured time, as a first-time
        // caller would pay them.
        std::vector<std::string> entries;
        DirTools::ListFiles(folder, "mp3", false, entries);
        listed = entries.size();
    });
    const TRuns listVisible = TimeRuns(options.runs, [&] {
        std::vector<std::string> entries;
        DirTools::ListFiles(folder, "mp3", true, entries);
        visible = entries.size();
    });
    const TRuns find = TimeRuns(options.runs, [&] { found = RunFind(folder); });
    std::printf("median (min-max) of %d runs, warm cache:\n", options.runs);
    // The last column divides medians, so 20 ms against 40 ms for find prints 0.50x, and below 1
    // is faster than find.
    std::printf("  ListFiles(\"mp3\", VisibleFilesOnly=false)  %8.2f ms (%.2f-%.2f)  (%zu entries)  %.2fx find\n",
                list.median * 1e3, list.min * 1e3, list.max * 1e3, listed, list.median / find.median);
    std::printf("  ListFiles(\"mp3\", VisibleFilesOnly=true)   %8.2f ms (%.2f-%.2f)  (%zu entries)  %.2fx find\n",
                listVisible.median * 1e3, listVisible.min * 1e3, listVisible.max * 1e3, visible,
                listVisible.median / find.median);
    std::printf("  find DIR -maxdepth 1 -iname '*.mp3'        %8.2f ms (%.2f-%.2f)  (%zu lines)\n",
                find.median * 1e3, find.min * 1e3, find.max * 1e3, found);
    fs::remove_all(folder);
}

void TimeCalls(const char* label, int calls, const std::function<void(int)>& body) {
    // The untimed call gets -1, an index the timed loop does not use. For the bool writer, -1 % 2
    // is -1, so it stores false and the first timed call stores true.
    body(-1);
    std::vector<double> times;
    for (int i = 0; i < calls; ++i) {
        auto start = Clock::now();
        body(i);
        times.push_back(Seconds(Clock::now() - start) * 1e6);
    }
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    std::printf("  %-22s mean %7.1f us  median %7.1f us  min %7.1f us  max %8.1f us  p99 %7.1f us\n", label,
                sum / static_cast<double>(times.size()), Median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), Percentile(times, 0.99));
}

void BenchSettings(const TOptions& options) {
    // A store of its own, never the user's.
    const std::string config = options.work + "/config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (options.work + "/data").c_str(), 1);
    // Both variables are set before the first RegTools call, so that no call here runs with the
    // user's own paths in the environment.
    const std::string vendor = "quillfen";
    const std::string product = "Tagvane";
    std::printf("settings store %s/tagvane/registry.sqlite3, %d calls each:\n", config.c_str(), options.calls);
    // The index in the path makes each write differ from the one before. The writes also precede
    // the reads, which then ask for a name already written.
    TimeCalls("WriteSettingString", options.calls, [&](int i) {
        RegTools::WriteSettingString(vendor, product, "DefaultDir", "/home/user/Music/" + std::to_string(i));
    });
    TimeCalls("ReadSettingString", options.calls,
              [&](int) { (void)RegTools::ReadSettingString(vendor, product, "DefaultDir"); });
    TimeCalls("WriteSettingBool", options.calls,
              [&](int i) { RegTools::WriteSettingBool(vendor, product, "AutoTag", i % 2 == 0); });
    TimeCalls("ReadSettingBool", options.calls,
              [&](int) { (void)RegTools::ReadSettingBool(vendor, product, "AutoTag"); });
    // Asks for a name that this function does not write, unlike the two reads above.
    TimeCalls("SettingExists", options.calls,
              [&](int) { (void)RegTools::SettingExists(vendor, product, "ShellExt"); });
    TimeCalls("SettingsKeyExists", options.calls,
              [&](int) { (void)RegTools::SettingsKeyExists(vendor, product); });
}

TOptions Parse(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--entries") {
            options.entries = std::atoi(argv[i + 1]);
        } else if (flag == "--runs") {
            options.runs = std::atoi(argv[i + 1]);
        } else if (flag == "--calls") {
            options.calls = std::atoi(argv[i + 1]);
        } else if (flag == "--work") {
            options.work = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown argument %s\n", flag.c_str());
            std::exit(2);
        }
    }
    // atoi gives 0 for text that is not a number, so "--runs abc" ends here too.
    if (options.entries < 1 || options.runs < 1 || options.calls < 1) {
        std::fprintf(stderr, "--entries, --runs and --calls take positive numbers\n");
        std::exit(2);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions options = Parse(argc, argv);
    // Must be noted before work is filled in below, because the final cleanup applies only to a
    // directory made here, not to one given with --work.
    bool temporary = options.work.empty();
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "tagvane-listbench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real path
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        options.work = pattern;
    }
    BenchListing(options);
    BenchSettings(options);
    if (temporary) {
        fs::remove_all(options.work);
    }
    return 0;
}
