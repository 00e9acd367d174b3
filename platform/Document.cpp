#include "platform/Document.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {

void OpenDocument(const std::string& target) noexcept {
    // Build the argument vector before forking: the child only calls async-signal-safe code.
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(target.c_str()), nullptr};

    // fork twice: the middle child exits at once and is reaped here; the opener is
    // re-parented to init, which reaps it whenever it ends.
    pid_t middle = ::fork();
    if (middle < 0) {
        return;
    }
    if (middle == 0) {
        ::setsid();
        pid_t opener = ::fork();
        if (opener == 0) {
            int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                ::close(devnull);
            }
            ::execvp(program, argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::string InstalledDocumentFolder(const std::string& programFolder) {
    // The prefix is the folder part of the program's folder without its final "/".
    const std::string programs = programFolder.substr(0, programFolder.empty() ? 0 : programFolder.size() - 1);
    const std::size_t last = programs.rfind('/');
    const std::string prefix = last == std::string::npos ? std::string() : programs.substr(0, last + 1);
    return prefix + "share/doc/tagvane/";
}

}  // namespace Platform
