// Output helpers of tagvane-cli: checked standard output, streamed JSON arrays, failures
// and options.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "cli/InOrder.h"
#include "platform/File.h"
#include "text/Text.h"

namespace Cli {

// ---------------------------------------------------------------------------
// Failures

// "tagvane-cli: PATH: REASON" on standard error.
void ReportFailure(const std::string& path, const std::string& reason);
// The reason to show for a file error: "No such file" for a missing path, else the error's
// own reason ("Cannot open: Is a directory", "Cannot read: ...").
std::string ReasonOf(const Platform::EFileError& error);
// The same for any error a file's work raised.
std::string ReasonOf(const std::exception& error);
// Why path cannot be opened as a file, for a routine that only said "no file": the reason of
// the system's own open, so every command names the same cause for the same path.
std::string OpenFailure(const std::string& path);

// ---------------------------------------------------------------------------
// Standard output

// The run's standard output: collected and written in large pieces. Every write is checked;
// Finish writes the rest, flushes and closes the stream and reports the first failure.
class TOutput {
public:
    TOutput() { buffer_.reserve(kPiece + 4096); }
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
    // Writes the rest, flushes and closes standard output. A failed or short write, now or
    // earlier, is named on standard error and turns an exit status of 0 into 1. Gives the
    // exit status.
    int Finish(int status);

private:
    void Flush();
    void Failed(int code);
    static constexpr std::size_t kPiece = 1u << 16;
    std::string buffer_;
    int error_ = 0;  // errno of the first failed write; later output is dropped
};

// Writes one JSON array an element at a time, laid out as nlohmann's dump(2) lays out the
// whole array, so the output does not pile up in memory however many files are given.
class TJsonArrayOutput {
public:
    explicit TJsonArrayOutput(TOutput& out) : out_(out) {}
    // Appends the text of one element as the array holds it (inner lines indented once more).
    static void AppendLayout(std::string& text, const nlohmann::ordered_json& element);
    void Add(const std::string& laidOut);
    void Close();

private:
    TOutput& out_;
    std::size_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Templates

// A --format template: literal text, "%{KEY}" for a value of the file's JSON object (and
// "FileName"), "%%" for "%", and "\t", "\n", "\\" for a tab, a line break, a backslash.
class TFormat {
public:
    // Reads text into format; gives the problem to report as a usage error: a key that is not
    // among keys, a "%" that begins nothing.
    static std::optional<std::string> Parse(std::string_view text, const std::vector<std::string>& keys,
                                            TFormat& format);
    // Appends the template filled from element: texts with control characters marked as the
    // window marks them, numbers in decimal, flags as true or false; "" for a key the
    // element lacks.
    void Append(std::string& out, const nlohmann::ordered_json& element) const;

private:
    struct TPart {
        bool key;
        std::string text;  // the literal text, or the key
    };
    std::vector<TPart> parts_;
};

// The --format of a command that shows records, read from line: empty when not given. The
// keys are those of toJson's element and "path" and "FileName". Gives the problem to
// report as a usage error (also for --format with --json).
template <typename Record, typename Json>
std::optional<std::string> TakeFormat(const TCommandLine& line, Json toJson, std::optional<TFormat>& format) {
    auto it = line.values.find("format");
    if (it == line.values.end()) {
        return std::nullopt;
    }
    if (line.values.count("json") != 0) {
        return std::string("--format and --json do not go together");
    }
    nlohmann::ordered_json sample{{"path", ""}, {"FileName", ""}};
    toJson(sample, Record{});
    std::vector<std::string> keys;
    for (auto key = sample.begin(); key != sample.end(); ++key) {
        keys.push_back(key.key());
    }
    format.emplace();
    return TFormat::Parse(it->second, keys, *format);
}

// ---------------------------------------------------------------------------
// The loops over files

// The loop of the commands that show one record per file: read(path, record) fills the
// record or gives the reason it could not; each record is appended as plain text (blocks
// apart by a blank line), by toJson(element, record) to one element of a JSON array, or
// with a format, as that template filled from the element (nothing between files, as
// without blankLineBetween). A
// failing file is named on standard error and stands in the array as {"path", "error"};
// every other element begins with "path" too, the file as given. The files are read on
// jobs threads; the output is the same, in argument order. Gives the exit status.
template <typename Record, typename Read, typename Plain, typename Json>
int ShowEachFile(const std::vector<std::string_view>& files, TOutput& out, bool json, int jobs, Read read, Plain plain,
                 Json toJson, const TFormat* format = nullptr, bool blankLineBetween = true) {
    struct TShown {
        std::string text;  // the record's rows or JSON element (the failure's, in JSON)
        std::optional<std::string> error;
    };
    // The text is made where the file is read, so the threads share the work of laying out.
    auto readOne = [&](const std::string& path, TShown& shown) {
        Record record{};
        shown.text.clear();
        shown.error = read(path, record);
        if (json) {
            // Every element names its file first, as given, so a script can tell them apart.
            nlohmann::ordered_json element{{"path", Text::PathText(path)}};
            if (shown.error) {
                element["error"] = *shown.error;
            } else {
                toJson(element, record);
            }
            TJsonArrayOutput::AppendLayout(shown.text, element);
        } else if (!shown.error && format != nullptr) {
            nlohmann::ordered_json element{{"path", Text::PathText(path)}, {"FileName", Text::PathText(path)}};
            toJson(element, record);
            format->Append(shown.text, element);
        } else if (!shown.error) {
            plain(shown.text, path, record);
        }
    };
    int status = kExitOk;
    TJsonArrayOutput array(out);
    bool first = true;
    auto show = [&](const std::string& path, const TShown& shown) {
        if (shown.error) {
            ReportFailure(path, *shown.error);
            status = kExitFileFailed;
        }
        if (json) {
            array.Add(shown.text);
        } else if (!shown.error) {
            if (!first && format == nullptr && blankLineBetween) {
                out.Buffer() += '\n';
            }
            out.Add(shown.text);
            first = false;
        }
    };
    ForEachInOrder<TShown>(files, jobs, false, readOne, show);
    if (json) {
        array.Close();
    }
    return status;
}

// The loop of the commands that change files: action(path) gives the reason a file failed,
// or raises it. Each failure is named on standard error in argument order and the run goes
// on with the next file. The files are worked on with jobs threads, a file named twice by one
// name after the other. Gives the exit status.
template <typename Action>
int ChangeEachFile(const std::vector<std::string_view>& files, int jobs, Action action) {
    int status = kExitOk;
    auto changeOne = [&](const std::string& path, std::optional<std::string>& failure) {
        try {
            failure = action(path);
        } catch (const std::exception& error) {
            failure = ReasonOf(error);
        }
    };
    auto report = [&](const std::string& path, const std::optional<std::string>& failure) {
        if (failure) {
            ReportFailure(path, *failure);
            status = kExitFileFailed;
        }
    };
    ForEachInOrder<std::optional<std::string>>(files, jobs, true, changeOne, report);
    return status;
}

// ---------------------------------------------------------------------------
// Options

// Parses [--name VALUE | --name=VALUE | --flag | --help | -h]... [--] FILE... into line.
// A valued option given twice takes the last value; a list option (--clear) all of them,
// joined by commas.
// Every other argument that begins with "-" before "--" is an unknown option: a file whose
// name begins with "-" is given after "--" or as "./-name". Gives the problem to report as a
// usage error, if any; with --help or -h, none (line.help set). The files are args itself
// with the options taken out, so the arguments are held once.
std::optional<std::string> ParseOptions(std::vector<std::string_view> args,
                                        const std::vector<std::string>& valued,
                                        const std::vector<std::string>& flags, bool takesFiles,
                                        TCommandLine& line);

}  // namespace Cli
