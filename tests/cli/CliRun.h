// Runs the real tagvane-cli for the command-line tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "TestUtil.h"

namespace CliRun {

// The tagvane-cli that Cli and CliIn run: the one built, or the copy a TCliCopy made.
inline std::string& Program() {
    static std::string program = TAGVANE_CLI;
    return program;
}

// tagvane-cli with args; its exit status, standard output and error.
inline TestUtil::RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), Program());
    return TestUtil::Run(args);
}

#ifndef _WIN32
// A copy of tagvane-cli in folder (0755), run by Cli and CliIn while it lives: for tests that
// run it as the user nobody, who may not reach the build folder (a checkout in a private
// folder, as /root is).
class TCliCopy {
public:
    explicit TCliCopy(const std::filesystem::path& folder) : path_(folder / "tagvane-cli-copy") {
        std::filesystem::copy_file(TAGVANE_CLI, path_, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
        Program() = path_.string();
    }
    ~TCliCopy() { Program() = TAGVANE_CLI; }
    TCliCopy(const TCliCopy&) = delete;
    TCliCopy& operator=(const TCliCopy&) = delete;

    // The running user may start the copy (false on a file system mounted noexec).
    bool Runnable() const { return ::access(path_.c_str(), X_OK) == 0; }

    // What a check gives when Runnable() was false.
    static constexpr int kNotRunnable = 97;

private:
    std::filesystem::path path_;
};
#endif

// The same, run in folder, so names can be given relative to it (and read the same in
// every copy of a folder).
inline TestUtil::RunResult CliIn(const std::filesystem::path& folder, std::vector<std::string> args) {
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    TestUtil::RunResult result = Cli(std::move(args));
    std::filesystem::current_path(before);
    return result;
}

}  // namespace CliRun
