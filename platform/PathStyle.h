// How this system writes paths: its folder separator, and the characters that end a folder
// part of a path. The path rules themselves (text/Text.h) take the separator as a parameter.
#pragma once

namespace Platform {

#ifdef _WIN32
inline constexpr char kFolderSeparator = '\\';
inline constexpr const char* kPathSeparators = "\\:";
// Every character the system takes as a folder separator ("/" works on Windows too).
inline constexpr const char* kFolderSeparators = "\\/";
// The file systems compare names without regard to letter case.
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr char kFolderSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
inline constexpr const char* kFolderSeparators = "/";
inline constexpr bool kNamesIgnoreCase = false;
#endif

}  // namespace Platform
