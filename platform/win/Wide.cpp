/*
 * Converts between the program's UTF-8 strings and the UTF-16 that the W functions of Win32 take.
 * Paths get an extra step that lifts the length limit for long ones, and system error codes are
 * turned into UTF-8 text. No state is kept between calls.
 */
#include "platform/win/Wide.h"

#include <windows.h>

#include "text/Text.h"

namespace Platform::Win {

// wchar_t is a UTF-16 unit on Windows; the conversion itself is the text library's.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring Wide(const std::string& text) {
    const std::u16string units = Text::ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string Utf8(const wchar_t* text, std::size_t length) {
    const std::u16string units(text, text + length);
    return Text::FromUtf16(units);
}

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), text.size()); }

std::wstring WidePath(const std::string& path) {
    std::wstring wide = Wide(path);
    // CreateDirectoryW stops at 248 characters, the other functions at 260.
    constexpr std::size_t kClassicLimit = 248;
    // The length is in UTF-16 units. A path that already has the prefix must not get a second one.
    if (wide.size() < kClassicLimit || wide.rfind(L"\\\\?\\", 0) == 0) {
        return wide;
    }
    // The prefix turns off the system's path parsing, so relative parts and forward slashes are
    // resolved first. This size includes the terminating zero, the second call's length does not.
    DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return wide;
    }
    std::wstring full(needed, L'\0');
    DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    }
    return L"\\\\?\\" + full;
}

std::string SystemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text = Utf8(buffer, length);
    }
    ::LocalFree(buffer);
    // System messages usually end in a full stop and a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text.empty() ? "system error " + std::to_string(code) : text;
}

}  // namespace Platform::Win
