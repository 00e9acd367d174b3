// The desktop entry that offers the program for MP3 files in file managers.
#pragma once

#include <string>

namespace Platform {

// The name of the entry; also the name of the installed launcher, which this per-user
// entry overrides while it exists.
inline constexpr const char* kDesktopEntryName = "tagvane.desktop";

// $XDG_DATA_HOME/applications, where an unset or relative XDG_DATA_HOME stands for
// ~/.local/share.
std::string DesktopEntryFolder();

// The Exec value that starts programPath on one file: the path in double quotes with ",
// `, $ and \ escaped by a backslash and % doubled, then " %f"; the whole escaped once more
// as a string value (backslashes doubled, newline, tab and return as \n, \t, \r).
std::string DesktopExecValue(const std::string& programPath);

// The whole entry for programPath.
std::string DesktopEntryText(const std::string& programPath);

// Runs "update-desktop-database -q folder" when the program is on PATH, by an argument
// vector without a shell, and waits for it. Its failure is ignored: the entry still works
// for programs that read the folder themselves.
void RefreshDesktopDatabase(const std::string& folder) noexcept;

}  // namespace Platform
