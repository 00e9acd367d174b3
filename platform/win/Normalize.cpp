#include "platform/Normalize.h"

#include <windows.h>

#include "platform/win/Wide.h"

namespace Platform {

std::string ComposedNfc(std::string_view utf8) {
    const std::string text(utf8);
    const std::wstring wide = Win::Wide(text);
    if (wide.empty()) {
        return text;
    }
    // The first call estimates the length; a second, longer try covers a text that grows.
    int estimate = ::NormalizeString(NormalizationC, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    for (int attempt = 0; attempt < 2 && estimate > 0; ++attempt) {
        std::wstring composed(static_cast<std::size_t>(estimate), L'\0');
        int length = ::NormalizeString(NormalizationC, wide.data(), static_cast<int>(wide.size()), composed.data(),
                                       estimate);
        if (length > 0) {
            composed.resize(static_cast<std::size_t>(length));
            return Win::Utf8(composed);
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
        estimate = -length;
    }
    return text;
}

}  // namespace Platform
