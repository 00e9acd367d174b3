/*
 * Wraps argv in views and fills closed standard descriptors.
 */
#include "platform/Process.h"

#include <fcntl.h>

namespace Platform {

std::vector<std::string_view> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string_view>(argv + 1, argv + argc) : std::vector<std::string_view>();
}

void PrepareStandardStreams() noexcept {
    // Upwards, so the lowest gap is fd: with 0 and 2 closed, 0 is filled first, then 2.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            ::open("/dev/null", O_RDONLY);  // gets the lowest free number: fd
        }
    }
}

}  // namespace Platform
