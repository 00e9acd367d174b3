#include "cli/InOrder.h"

#include <sys/stat.h>

namespace Cli {

int DefaultJobs() {
    unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 16u));
}

std::optional<std::string> FileIdentity(const std::string& path) {
#if defined(_WIN32)
    return path;  // no inode numbers: two names of one file are not told apart
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
#endif
}

}  // namespace Cli
