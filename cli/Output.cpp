/*
 * Collects the command's standard output, remembers the first write error until the end, and turns
 * arguments into a TCommandLine. Text gathers in TOutput's buffer and leaves through Flush;
 * TJsonArrayOutput adds only the brackets, commas and indent around elements laid out beforehand.
 * Finish closes stdout, so it must come after all other output, including the array's Close.
 * Failures of single files go straight to standard error and do not pass through the buffer.
 */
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

// Callers catch std::exception, so the file error is recognised at run time to give it the same
// wording as the overload above.
std::string ReasonOf(const std::exception& error) {
    if (const auto* fileError = dynamic_cast<const Platform::EFileError*>(&error)) {
        return ReasonOf(*fileError);
    }
    return error.what();
}

// Opens the file only for the exception that may raise; the handle closes again at once.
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
    // Later errors are often consequences of the first, so that one is kept. A code of 0 becomes
    // EIO, because error_ == 0 means that nothing has failed.
    if (error_ == 0) {
        error_ = code != 0 ? code : EIO;
    }
}

void TOutput::Flush() {
    if (error_ == 0 && !buffer_.empty()) {
        // Cleared so that a short write which sets no errno is not reported with a stale one.
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
            Failed(errno);
        }
    }
    // Emptied even after a failure, so a long run does not pile up text that can no longer be
    // written.
    buffer_.clear();
}

int TOutput::Finish(int status) {
    Flush();
    errno = 0;
    // fwrite may only have filled the C library's own buffer, so a full disk can first show here
    // or in fclose.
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

// Invalid UTF-8 is replaced, as the default handler would throw. Line breaks inside strings are
// escaped in the dump, so each '\n' found is layout: a member indented by 2 ends up at 4, the
// closing brace at 2. The first line gets no indent here because Add writes it.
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
    // Goes into the buffer without a size check, which the Add below makes. Elements A and B come
    // out as "[\n  A,\n  B", and Close ends the array.
    out_.Buffer() += count_++ == 0 ? "[\n  " : ",\n  ";
    out_.Add(laidOut);
}

void TJsonArrayOutput::Close() { out_.Add(count_ == 0 ? "[]\n" : "\n]\n"); }

// ---------------------------------------------------------------------------
// Options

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
            // fileCount never exceeds i, so this overwrites only arguments already handled. The
            // views still point at the caller's characters, which must outlive line.files.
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
        // An argument with a single dash, even "-" alone, leaves the name empty and so ends as an
        // unknown option.
        std::string name(arg.substr(0, 2) == "--" ? arg.substr(2) : std::string_view());
        std::optional<std::string> value;
        // Splits at the first '=' only: "--format=a=b" gives the value "a=b".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // A flag given a value, such as "--json=1", is not taken here and is refused below unless
        // the name is also a valued option.
        if (known(flags, name) && !value) {
            line.values[name] = "";
        } else if (known(valued, name)) {
            if (!value) {
                if (i + 1 >= args.size()) {
                    return "option '--" + name + "' needs a value";
                }
                // The next argument is taken whatever it looks like, even "--" or another option.
                value = std::string(args[++i]);
            }
            line.values[name] = *value;
        } else {
            const std::string text(arg);
            return "unknown option '" + text + "' (a file whose name begins with '-' goes after '--' or as ./" +
                   text + ")";
        }
    }
    args.resize(fileCount);
    line.files = std::move(args);
    if (takesFiles && line.files.empty()) {
        return std::string("no FILE given");
    }
    if (!takesFiles && !line.files.empty()) {
        return "unexpected argument '" + std::string(line.files.front()) + "'";
    }
    return std::nullopt;
}

}  // namespace Cli
