// The user's home folder, on Linux only: the settings store, the desktop entry and the
// window's first folder are found from it. Windows needs none (the settings live in the
// registry, and the first folder is "C:\").
#pragma once

#include <string>

namespace Platform {

// Without a final separator: HOME, else the password database's entry ("/" when neither has
// one).
std::string HomeFolder();

}  // namespace Platform
