/*
 * Gives tests the parts shared by every system, such as path text, whole-file reads and writes and
 * the corpus list, together with the POSIX versions of temporary folders and child processes. Code
 * that names a file goes through PathOf, and Separator is the one place the shared part learns the
 * system's separator. WithoutRoot and Run both fork and wait for the child, then turn its wait
 * status into a plain number, with -1 for a child that did not exit by itself.
 */
#include "TestUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace TestUtil {

std::string TempDir::File(const std::string& name) const { return PathText(path_) + Separator() + name; }

fs::path PathOf(const std::string& path) {
    // The char8_t string makes the path class read the bytes as UTF-8 on Windows, where a plain
    // string would be read in the system's code page. On POSIX the bytes pass unchanged.
    return fs::path(std::u8string(path.begin(), path.end()));
}

#ifndef _WIN32

std::string Separator() { return "/"; }

std::string PathText(const fs::path& path) { return path.string(); }

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tagvane-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so pattern holds the real folder
    // name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads keep the file system calls from throwing out of a destructor.
    std::error_code ec;
    // Give back write permission first, so read-only test files and folders go too; never
    // through a link, which may lead out of the folder (to /dev/null, say).
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it); it.increment(ec)) {
        // The iterator enters a folder only on the next increment, so a folder closed by a test is
        // opened here just in time to be walked.
        if (!it->is_symlink(ec)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    fs::remove_all(path_, ec);
}

void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

void MakeHidden(const std::string&) {}

#endif

std::string Native(const std::string& relative) {
    std::string native = relative;
    std::replace(native.begin(), native.end(), '/', Separator()[0]);
    return native;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string CorpusDir() {
    const char* env = std::getenv("TAGVANE_CORPUS_DIR");
    std::string dir = env != nullptr ? env : TAGVANE_CORPUS_DIR;
    std::error_code ec;
    // A missing folder, or a variable set to nothing, gives an empty string rather than an
    // exception.
    return fs::is_directory(dir, ec) ? dir : std::string();
}

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    std::string dir = CorpusDir();
    if (dir.empty()) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // The two names are skipped at every depth, as they describe the samples and are not
        // samples.
        if (entry.is_regular_file() && name != "PROVENANCE.md" && name != "SHA256SUMS") {
            files.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified, so sorting keeps runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

#ifndef _WIN32

// Through the child, the result travels as an exit status, which keeps the low 8 bits: 256 would
// arrive as 0. A check should also stay clear of 98 and 99, which have meanings of their own.
int WithoutRoot(const std::function<int()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, because once the user is no longer root the process may not change
        // its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::chdir("/") != 0) {
            ::_exit(kNoSwitch);
        }
        // Nothing may leave the child but its status: an exception would run the rest of
        // the tests a second time, in this process.
        try {
            ::_exit(check());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "as nobody: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "as nobody: an exception\n");
        }
        ::_exit(kThrew);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Reads from the current offset to the end, so the caller rewinds first.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

// The child finds argv[0] through PATH, and status 127 means it could not be started. The files
// lose their names at once and live on only through their descriptors, so nothing stays behind
// after a crash.
RunResult Run(const std::vector<std::string>& argv, const std::string& input) {
    // Output goes to temporary files, so large outputs cannot fill a pipe and stall.
    char outName[] = "/tmp/tagvane-run-out-XXXXXX";
    char errName[] = "/tmp/tagvane-run-err-XXXXXX";
    char inName[] = "/tmp/tagvane-run-in-XXXXXX";
    int outFd = ::mkstemp(outName);
    int errFd = ::mkstemp(errName);
    int inFd = ::mkstemp(inName);
    ::unlink(outName);
    ::unlink(errName);
    ::unlink(inName);
    if (::write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        throw std::runtime_error("cannot stage input");
    }
    ::lseek(inFd, 0, SEEK_SET);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Parent and child share one offset per file, left where the child stopped writing, hence the
    // rewinds before draining.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(outFd, 0, SEEK_SET);
    ::lseek(errFd, 0, SEEK_SET);
    result.out = Drain(outFd);
    result.err = Drain(errFd);
    ::close(outFd);
    ::close(errFd);
    ::close(inFd);
    return result;
}

#endif

}  // namespace TestUtil
