#include "cli/Output.h"

#include <algorithm>
#include <cstdio>

namespace Cli {

void ReportFailure(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "tagvane-cli: %s: %s\n", path.c_str(), reason.c_str());
}

void TOutput::Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
}

void TJsonArrayOutput::Add(const nlohmann::ordered_json& element) {
    std::string text = element.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string& out = out_.Buffer();
    out += count_++ == 0 ? "[\n  " : ",\n  ";
    for (char c : text) {
        out += c;
        if (c == '\n') {
            out += "  ";
        }
    }
    out_.Written();
}

void TJsonArrayOutput::Close() { out_.Add(count_ == 0 ? "[]\n" : "\n]\n"); }

std::optional<std::string> ParseOptions(const std::vector<std::string>& args,
                                        const std::vector<std::string>& valued,
                                        const std::vector<std::string>& flags,
                                        std::map<std::string, std::string>& values,
                                        std::vector<std::string>& files) {
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsDone || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> value;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        bool isFlag = std::find(flags.begin(), flags.end(), name) != flags.end();
        bool isValued = std::find(valued.begin(), valued.end(), name) != valued.end();
        if (isFlag && !value) {
            values[name] = "";
        } else if (isValued) {
            if (!value) {
                if (i + 1 >= args.size()) {
                    return "option '--" + name + "' needs a value";
                }
                value = args[++i];
            }
            values[name] = *value;
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (files.empty()) {
        return std::string("no FILE given");
    }
    return std::nullopt;
}

}  // namespace Cli
