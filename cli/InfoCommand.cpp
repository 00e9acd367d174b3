// info: the stream facts of each file, as the rows of the stream panel or as JSON.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "analysis/MP3Tools.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "text/Text.h"

namespace Cli {

using MP3Tools::TMpegInfo;

namespace {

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
    object["FileName"] = Text::PathText(info.FileName);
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

// Analyses one file into info; gives the reason when the file cannot be analysed.
std::optional<std::string> AnalyseOne(const std::string& path, TMpegInfo& info) {
    try {
        MP3Tools::GetMpegInfo(info, path);
    } catch (const Platform::EFileError& e) {
        return ReasonOf(e);
    }
    // GetMpegInfo gives the empty record for a path that names no file; here that fails.
    if (info.HeaderPos == -1 && !Platform::FileExists(path)) {
        return OpenFailure(path);
    }
    return std::nullopt;
}

}  // namespace

int RunInfo(const TCommandLine& line, TOutput& out) {
    auto plain = [](std::string& text, const std::string&, const TMpegInfo& info) { AppendPlainInfo(text, info); };
    return ShowEachFile<TMpegInfo>(line.files, out, line.values.count("json") != 0, line.jobs, AnalyseOne, plain, JsonInfo);
}

}  // namespace Cli
