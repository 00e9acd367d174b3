// The subcommands of tagvane-cli. Each takes the arguments after its name and gives the
// exit status: 0 all done, 1 some file failed, 2 usage error.
#pragma once

#include <string>
#include <vector>

namespace Cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailed = 1;
inline constexpr int kExitUsage = 2;

int RunInfo(const std::vector<std::string>& args);    // info [--json] FILE...
int RunTag(const std::vector<std::string>& args);     // tag [--json] FILE...
int RunWrite(const std::vector<std::string>& args);   // write [options] FILE...
int RunRemove(const std::vector<std::string>& args);  // remove [--clear-read-only] FILE...
int RunGenres(const std::vector<std::string>& args);  // genres

// Prints "tagvane-cli: MESSAGE" and the usage hint on standard error; gives kExitUsage.
int UsageError(const std::string& message);

// Tag bytes (ISO-8859-1) as UTF-8, and UTF-8 input as ISO-8859-1 ("?" outside it).
std::string Latin1ToUtf8(const std::string& bytes);
void AppendLatin1(std::string& out, const std::string& bytes);  // appends them as UTF-8
std::string Utf8ToLatin1(const std::string& text);
// A path as JSON text: a UTF-8 name as it is, other bytes read as ISO-8859-1.
std::string PathText(const std::string& path);

}  // namespace Cli
