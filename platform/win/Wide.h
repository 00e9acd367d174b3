// Windows only: UTF-8 texts of the program as UTF-16 at the Win32 calls, and back.
#pragma once

#include <string>

namespace Platform::Win {

// UTF-8 to UTF-16 (Text::ToUtf16); each byte that is no valid UTF-8 becomes U+FFFD.
std::wstring Wide(const std::string& text);
// UTF-16 to UTF-8 (Text::FromUtf16); a lone surrogate becomes U+FFFD.
std::string Utf8(const std::wstring& text);
std::string Utf8(const wchar_t* text, std::size_t length);

// A path for the file functions: UTF-16, and in the "\\?\" form when it is too long for the
// classic limit of 260 characters (the form takes only full paths with "\", so it is made so).
std::wstring WidePath(const std::string& path);

// The system's message for a Win32 error code, without the final line break.
std::string SystemMessage(unsigned long code);

}  // namespace Platform::Win
