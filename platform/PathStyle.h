// How this system writes paths: its folder separator, and the characters that end a folder
// part of a path. The path rules themselves (text/Text.h) take the separator as a parameter.
#pragma once

namespace Platform {

#ifdef _WIN32
inline constexpr char kFolderSeparator = '\\';
inline constexpr const char* kPathSeparators = "\\:";
#else
inline constexpr char kFolderSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
#endif

}  // namespace Platform
