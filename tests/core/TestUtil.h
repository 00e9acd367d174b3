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
    // Path of a name inside the folder, as text (UTF-8 on Windows); "/" in name stays as given.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The folder separator of the system as text, and a relative path with "/" written in it.
std::string Separator();
std::string Native(const std::string& relative);

// A path given as UTF-8 text (as the program takes paths on Windows), and back.
std::filesystem::path PathOf(const std::string& path);
std::string PathText(const std::filesystem::path& path);

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
Bytes TextBytes(const std::string& text);

// The read-only attribute: the owner's write permission on Linux (chmod 0444), the
// FILE_ATTRIBUTE_READONLY attribute on Windows.
void MakeReadOnly(const std::string& path);
// The hidden attribute on Windows; on Linux a name that begins with "." is hidden already.
void MakeHidden(const std::string& path);

// The folder of third-party sample files beside the checkout; empty when absent.
std::string CorpusDir();
// Every file of the corpus (recursively), sorted; empty when the corpus is absent.
std::vector<std::string> CorpusFiles();

// Runs check without root's powers over permission bits: as it is for a normal user, in a
// child process as the user "nobody" for root. Gives check's result; kNoSwitch when root
// could not switch; kThrew when check raised an exception (its text goes to standard
// error). The folders on the way to a test's files must be open to others; the child works
// in the folder "/", since the test's own may be closed to nobody (a checkout in /root).
inline constexpr int kNoSwitch = 99;
inline constexpr int kThrew = 98;
int WithoutRoot(const std::function<int()>& check);

// Runs a program with arguments (no shell); collects its standard output and error.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult Run(const std::vector<std::string>& argv, const std::string& input = "");

}  // namespace TestUtil
