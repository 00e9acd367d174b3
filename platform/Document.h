// Opening a document with the desktop's default application.
#pragma once

#include <string>

namespace Platform {

// Linux: starts `xdg-open TARGET` (found on PATH) as an argument vector, never through a shell, and
// returns at once. The opener runs detached, so no zombie is left behind. Windows: the
// shell's "open" verb (ShellExecuteW). Never raises.
void OpenDocument(const std::string& target) noexcept;

}  // namespace Platform
