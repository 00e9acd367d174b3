// info: the stream facts of each file, as the rows of the stream panel or as JSON.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <sys/stat.h>

#include "analysis/MP3Tools.h"
#include "cli/Commands.h"

namespace Cli {

using MP3Tools::TMpegInfo;

namespace {

// Collects standard output and writes it in large pieces.
class TInfoOutput {
public:
    TInfoOutput() { buffer_.reserve(kPiece + 4096); }
    ~TInfoOutput() { Flush(); }
    void Add(const std::string& text) {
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
    void Flush() {
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kPiece = 1u << 16;
    std::string buffer_;
};

// The "More:" row: the WAVE and VBR marks.
std::string_view MoreText(const TMpegInfo& info) {
    if (info.Wave && info.VBR) {
        return "WavMP3, VBR";
    }
    return info.Wave ? "WavMP3" : info.VBR ? "VBR" : "-";
}

// The rows of the stream panel, appended to text.
void AppendPlainInfo(std::string& text, const TMpegInfo& info) {
    auto row = [&](std::string_view caption, std::string_view value, std::string_view suffix = {}) {
        text.append("  ").append(caption).append(value).append(suffix).append("\n");
    };
    text.append(info.FileName).append("\n");
    row("Filesize:  ", info.FileSize.str(), " Bytes");
    row("Length:    ", info.Duration.str());
    text.append("  Version:   ").append(info.Version.str()).append(" ").append(info.Layer.str()).append("\n");
    row("Bitrate:   ", info.Bitrate.str(), " kbit");
    row("Frequency: ", info.Frequency.str());
    row("Mode:      ", info.Mode.str());
    row("Encoder:   ", info.Encoder.str());
    row("Frames:    ", info.Frames.str());
    row("More:      ", MoreText(info));
    row("Copyright: ", info.Copyright.str());
    row("Original:  ", info.Original.str());
}

nlohmann::ordered_json JsonInfo(const TMpegInfo& info) {
    nlohmann::ordered_json object;
    object["FileName"] = PathText(info.FileName);
    object["FileSize"] = info.FileSize.str();
    object["Seconds"] = info.Seconds.str();
    object["Duration"] = info.Duration.str();
    object["Frames"] = info.Frames.str();
    object["Layer"] = info.Layer.str();
    object["Version"] = info.Version.str();
    object["Bitrate"] = info.Bitrate.str();
    object["Frequency"] = info.Frequency.str();
    object["Mode"] = info.Mode.str();
    object["ModeExt"] = info.ModeExt.str();
    object["Original"] = info.Original.str();
    object["Protection"] = info.Protection.str();
    object["Padding"] = info.Padding.str();
    object["Private"] = info.Private.str();
    object["Copyright"] = info.Copyright.str();
    object["Emphasis"] = info.Emphasis.str();
    object["Encoder"] = info.Encoder.str();
    object["HeaderPos"] = info.HeaderPos;
    object["FrameLength"] = info.FrameLength;
    object["FrameSize"] = info.FrameSize;
    object["Wave"] = info.Wave;
    object["VBR"] = info.VBR;
    object["Found"] = info.Found;
    return object;
}

// Writes one JSON array an element at a time, laid out as nlohmann's dump(2) lays out the
// whole array, so the output does not pile up in memory however many files are given.
class TJsonArrayOutput {
public:
    explicit TJsonArrayOutput(TInfoOutput& out) : out_(out) {}
    void Add(const nlohmann::ordered_json& element) {
        std::string text = element.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        std::string indented = count_++ == 0 ? "[\n  " : ",\n  ";
        for (char c : text) {
            indented += c;
            if (c == '\n') {
                indented += "  ";
            }
        }
        out_.Add(indented);
    }
    void Close() { out_.Add(count_ == 0 ? "[]\n" : "\n]\n"); }

private:
    TInfoOutput& out_;
    std::size_t count_ = 0;
};

// The record of one file; empty when the file cannot be analysed (the reason goes to error).
std::optional<TMpegInfo> AnalyseOne(const std::string& path, std::string& error) {
    TMpegInfo info;
    try {
        MP3Tools::GetMpegInfo(info, path);
    } catch (const Platform::EFileError& e) {
        error = e.Reason();
        return std::nullopt;
    }
    // GetMpegInfo gives the empty record for a path that names no file; here that fails.
    struct stat st {};
    if (info.HeaderPos == -1 && !Platform::FileExists(path)) {
        error = ::stat(path.c_str(), &st) == 0 ? "Is a directory" : "No such file";
        return std::nullopt;
    }
    return info;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
    bool json = false;
    bool optionsDone = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (optionsDone || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--json") {
            json = true;
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }
    if (files.empty()) {
        return UsageError("no FILE given");
    }

    int status = kExitOk;
    TInfoOutput out;
    TJsonArrayOutput array(out);
    bool first = true;
    for (const std::string& path : files) {
        std::string error;
        std::optional<TMpegInfo> info = AnalyseOne(path, error);
        if (!info) {
            std::fprintf(stderr, "tagvane-cli: %s: %s\n", path.c_str(), error.c_str());
            status = kExitFileFailed;
            if (json) {
                array.Add({{"path", PathText(path)}, {"error", error}});
            }
            continue;
        }
        if (json) {
            array.Add(JsonInfo(*info));
        } else {
            if (!first) {
                out.Buffer() += '\n';
            }
            AppendPlainInfo(out.Buffer(), *info);
            out.Written();
            first = false;
        }
    }
    if (json) {
        array.Close();
    }
    return status;
}

}  // namespace Cli
