#include "cli/Output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Cli {

// ---------------------------------------------------------------------------
// Failures

void ReportFailure(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "tagvane-cli: %s: %s\n", path.c_str(), reason.c_str());
}

std::string ReasonOf(const Platform::EFileError& error) {
    return error.Missing() ? "No such file" : error.Reason();
}

std::string ReasonOf(const std::exception& error) {
    if (const auto* fileError = dynamic_cast<const Platform::EFileError*>(&error)) {
        return ReasonOf(*fileError);
    }
    return error.what();
}

std::string OpenFailure(const std::string& path) {
    try {
        Platform::TFile file(path, Platform::TFile::Access::Read);
    } catch (const Platform::EFileError& error) {
        return ReasonOf(error);
    }
    return "No such file";  // it was missing a moment ago
}

// ---------------------------------------------------------------------------
// Standard output

void TOutput::Failed(int code) {
    if (error_ == 0) {
        error_ = code != 0 ? code : EIO;
    }
}

void TOutput::Flush() {
    if (error_ == 0 && !buffer_.empty()) {
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
            Failed(errno);
        }
    }
    buffer_.clear();
}

int TOutput::Finish(int status) {
    Flush();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Failed(errno);
    }
    errno = 0;
    if (std::fclose(stdout) != 0) {
        Failed(errno);
    }
    if (error_ == 0) {
        return status;
    }
    std::fprintf(stderr, "tagvane-cli: cannot write to standard output: %s\n", std::strerror(error_));
    return status == kExitOk ? kExitFileFailed : status;
}

void TJsonArrayOutput::AppendLayout(std::string& text, const nlohmann::ordered_json& element) {
    const std::string dump = element.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // A line at a time: each line break gains the array's indent.
    text.reserve(text.size() + dump.size() + dump.size() / 8);
    std::size_t start = 0;
    for (std::size_t end = dump.find('\n'); end != std::string::npos; end = dump.find('\n', start)) {
        text.append(dump, start, end + 1 - start);
        text += "  ";
        start = end + 1;
    }
    text.append(dump, start, std::string::npos);
}

void TJsonArrayOutput::Add(const std::string& laidOut) {
    out_.Buffer() += count_++ == 0 ? "[\n  " : ",\n  ";
    out_.Add(laidOut);
}

void TJsonArrayOutput::Close() { out_.Add(count_ == 0 ? "[]\n" : "\n]\n"); }

// ---------------------------------------------------------------------------
// Templates

std::optional<std::string> TFormat::Parse(std::string_view text, const std::vector<std::string>& keys,
                                          TFormat& format) {
    format.parts_.clear();
    auto literal = [&](std::string_view piece) {
        if (format.parts_.empty() || format.parts_.back().key) {
            format.parts_.push_back({false, {}});
        }
        format.parts_.back().text += piece;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\\' && (next == 't' || next == 'n' || next == '\\')) {
            literal(next == 't' ? "\t" : next == 'n' ? "\n" : "\\");
            ++i;
        } else if (c == '%' && next == '%') {
            literal("%");
            ++i;
        } else if (c == '%' && next == '{') {
            const std::size_t end = text.find('}', i + 2);
            if (end == std::string_view::npos) {
                return std::string("--format: '%{' without '}'");
            }
            const std::string key(text.substr(i + 2, end - i - 2));
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                std::string known;
                for (const std::string& name : keys) {
                    known += (known.empty() ? "" : ", ") + name;
                }
                return "--format: unknown key '" + key + "' (the keys: " + known + ")";
            }
            format.parts_.push_back({true, key});
            i = end;
        } else if (c == '%') {
            return std::string("--format: a '%' that is neither '%%' nor '%{KEY}'");
        } else {
            literal(std::string_view(&text[i], 1));
        }
    }
    return std::nullopt;
}

void TFormat::Append(std::string& out, const nlohmann::ordered_json& element) const {
    for (const TPart& part : parts_) {
        if (!part.key) {
            out += part.text;
            continue;
        }
        auto it = element.find(part.text);
        if (it == element.end()) {
            continue;
        }
        if (it->is_string()) {
            out += Text::ShownText(it->get_ref<const std::string&>());
        } else {
            out += it->dump();  // numbers and true / false
        }
    }
}

// ---------------------------------------------------------------------------
// Options

namespace {

// The options whose values, given more than once, make one comma-separated list.
bool IsListOption(const std::string& name) { return name == "clear"; }

// The long name of a short option ("-r" is "--recursive"); empty for any other argument.
std::string_view ShortOption(std::string_view arg) {
    constexpr std::pair<std::string_view, std::string_view> kShort[] = {
        {"-r", "recursive"}, {"-0", "null"}, {"-n", "dry-run"}, {"-v", "verbose"}};
    for (const auto& [shortName, longName] : kShort) {
        if (arg == shortName) {
            return longName;
        }
    }
    return {};
}

}  // namespace

std::optional<std::string> ParseOptions(std::vector<std::string_view> args,
                                        const std::vector<std::string>& valued,
                                        const std::vector<std::string>& flags, bool takesFiles,
                                        TCommandLine& line) {
    auto known = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::size_t fileCount = 0;  // the files found so far, moved to the front of args
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsDone || arg.empty() || arg[0] != '-') {
            args[fileCount++] = arg;
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            return std::nullopt;
        }
        std::string name(arg.substr(0, 2) == "--" ? arg.substr(2) : ShortOption(arg));
        std::optional<std::string> value;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (known(flags, name) && !value) {
            // An option that may have a value (--from-name [PATTERN]) takes the next
            // argument when it is a pattern; --number-tracks=5 takes its value after "=".
            const bool pattern = known(valued, name) && i + 1 < args.size() &&
                                 args[i + 1].find("%{") != std::string_view::npos;
            line.values[name] = pattern ? std::string(args[++i]) : std::string();
        } else if (known(valued, name)) {
            if (!value) {
                if (i + 1 >= args.size()) {
                    return "option '--" + name + "' needs a value";
                }
                value = std::string(args[++i]);
            }
            auto [it, first] = line.values.try_emplace(name, *value);
            if (!first) {
                // A list option given again adds to its list; any other takes the last value.
                it->second = IsListOption(name) ? it->second + "," + *value : *value;
            }
        } else {
            const std::string text(arg);
            return "unknown option '" + text + "' (a file whose name begins with '-' goes after '--' or as ./" +
                   text + ")";
        }
    }
    args.resize(fileCount);
    line.files = std::move(args);
    // A list of names or a tag table may name all the files.
    const bool listed = line.values.count("files-from") != 0 || line.values.count("from-json") != 0 ||
                        line.values.count("from-csv") != 0;
    if (takesFiles && line.files.empty() && !listed) {
        return std::string("no FILE given");
    }
    if (!takesFiles && !line.files.empty()) {
        return "unexpected argument '" + std::string(line.files.front()) + "'";
    }
    return std::nullopt;
}

}  // namespace Cli
