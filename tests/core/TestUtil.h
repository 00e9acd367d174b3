// Small helpers for tests: temporary folders, files written byte by byte, the corpus.
#pragma once

#include <cstdint>
#include <filesystem>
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

// Runs a program with arguments (no shell); collects its standard output and error.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult Run(const std::vector<std::string>& argv, const std::string& input = "");

}  // namespace TestUtil
