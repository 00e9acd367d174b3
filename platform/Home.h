// The user's home folder and the folder a first start lists. On Linux the settings store,
// the desktop entry and the first folder are found from the home folder; Windows needs none
// (the settings live in the registry, and the first folder is a drive's root).
#pragma once

#include <string>

namespace Platform {

// Without a final separator: HOME, else the password database's entry ("/" when neither has
// one).
std::string HomeFolder();   // Linux only

// The folder the program lists when no setting names one, with a final separator: the home
// folder on Linux, "C:\" on Windows.
std::string DefaultFolder();

}  // namespace Platform
