#include "platform/DesktopEntry.h"
#include "platform/FileManagers.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "platform/Home.h"

extern char** environ;

namespace Platform {

namespace {

// Quoting of one argument of an Exec key: inside double quotes, ", `, $ and \ take a
// backslash; a literal % is written %% so it is not read as a field code.
std::string QuoteArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}

// Escaping of a string value of a desktop entry.
std::string EscapeString(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string DesktopEntryFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string data = xdg != nullptr && xdg[0] == '/' ? std::string(xdg) : HomeFolder() + "/.local/share";
    return data + "/applications";
}

std::string DesktopExecValue(const std::string& programPath) {
    return EscapeString(QuoteArgument(programPath) + " %f");
}

std::string DesktopEntryText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tagvane\n"
           "Comment=Edit the ID3v1 tags of MP3 files\n"
           "Icon=tagvane\n"
           "Exec=" + DesktopExecValue(programPath) + "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;\n"
           "MimeType=audio/mpeg;\n";
}

void RefreshDesktopDatabase(const std::string& folder) noexcept {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return;
    }
    // Its output is of no use to the program; it goes nowhere.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "update-desktop-database";
    std::string quiet = "-q";
    std::string target = folder;
    char* argv[] = {program.data(), quiet.data(), target.data(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return;  // not installed, or cannot be started
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void OfferToFileManagers(const std::string& programPath) {
    // File managers read desktop entries, not the store.
    const std::string folder = DesktopEntryFolder();
    WriteFileReplacing(folder, kDesktopEntryName, DesktopEntryText(programPath));
    RefreshDesktopDatabase(folder);
}

void WithdrawFromFileManagers() {
    const std::string folder = DesktopEntryFolder();
    if (RemoveFile(folder + "/" + kDesktopEntryName)) {
        RefreshDesktopDatabase(folder);
    }
}

}  // namespace Platform
