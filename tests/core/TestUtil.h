// Small helpers for tests: temporary folders, files written byte by byte, the corpus.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TestUtil {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Path of a name inside the folder, as text.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
Bytes TextBytes(const std::string& text);

// The folder of third-party sample files beside the checkout; empty when absent.
std::string CorpusDir();
// Every file of the corpus (recursively), sorted; empty when the corpus is absent.
std::vector<std::string> CorpusFiles();

// Runs check without root's powers over permission bits: as it is for a normal user, in a
// child process as the user "nobody" for root. Gives check's result; kNoSwitch when root
// could not switch. The folders on the way to a test's files must be open to others.
inline constexpr int kNoSwitch = 99;
int WithoutRoot(const std::function<int()>& check);

// Runs a program with arguments (no shell); collects its standard output and error.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult Run(const std::vector<std::string>& argv, const std::string& input = "");

}  // namespace TestUtil
