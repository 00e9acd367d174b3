// Output helpers of tagvane-cli: buffered standard output, streamed JSON arrays, options.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"

namespace Cli {

// "tagvane-cli: PATH: REASON" on standard error.
void ReportFailure(const std::string& path, const std::string& reason);

// Collects standard output and writes it in large pieces.
class TOutput {
public:
    TOutput() { buffer_.reserve(kPiece + 4096); }
    ~TOutput() { Flush(); }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    void Add(std::string_view text) {
        buffer_ += text;
        Written();
    }
    // Text may be appended here directly; call Written() after.
    std::string& Buffer() { return buffer_; }
    void Written() {
        if (buffer_.size() > kPiece) {
            Flush();
        }
    }
    void Flush();

private:
    static constexpr std::size_t kPiece = 1u << 16;
    std::string buffer_;
};

// Writes one JSON array an element at a time, laid out as nlohmann's dump(2) lays out the
// whole array, so the output does not pile up in memory however many files are given.
class TJsonArrayOutput {
public:
    explicit TJsonArrayOutput(TOutput& out) : out_(out) {}
    void Add(const nlohmann::ordered_json& element);
    void Close();

private:
    TOutput& out_;
    std::size_t count_ = 0;
};

// The loop of the commands that show one record per file: read(path, record) fills the
// record or gives the reason it could not; each record is appended as plain text (blocks
// apart by a blank line) or as one element of a JSON array. A failing file is named on
// standard error and stands in the array as {"path", "error"}. Gives the exit status.
template <typename Record, typename Read, typename Plain, typename Json>
int ShowEachFile(const std::vector<std::string>& files, bool json, Read read, Plain plain, Json toJson) {
    int status = kExitOk;
    TOutput out;
    TJsonArrayOutput array(out);
    bool first = true;
    Record record{};
    for (const std::string& path : files) {
        if (std::optional<std::string> error = read(path, record)) {
            ReportFailure(path, *error);
            status = kExitFileFailed;
            if (json) {
                array.Add({{"path", PathText(path)}, {"error", *error}});
            }
            continue;
        }
        if (json) {
            array.Add(toJson(record));
        } else {
            if (!first) {
                out.Buffer() += '\n';
            }
            plain(out.Buffer(), path, record);
            out.Written();
            first = false;
        }
    }
    if (json) {
        array.Close();
    }
    return status;
}

// Parses [--name VALUE | --name=VALUE | --flag]... [--] FILE... into values (flags get an
// empty value) and files. Gives the problem to report as a usage error, if any.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args,
                                        const std::vector<std::string>& valued,
                                        const std::vector<std::string>& flags,
                                        std::map<std::string, std::string>& values,
                                        std::vector<std::string>& files);

}  // namespace Cli
