// Runs the real tagvane-cli for the command-line tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace CliRun {

// tagvane-cli with args; its exit status, standard output and error.
inline TestUtil::RunResult Cli(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), TAGVANE_CLI);
    return TestUtil::Run(args, input);
}

// The same, run in folder, so names can be given relative to it (and read the same in
// every copy of a folder); input is its standard input.
inline TestUtil::RunResult CliIn(const std::filesystem::path& folder, std::vector<std::string> args,
                                 const std::string& input = "") {
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    TestUtil::RunResult result = Cli(std::move(args), input);
    std::filesystem::current_path(before);
    return result;
}

}  // namespace CliRun
