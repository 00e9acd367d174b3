/*
 * Converts UTF-8 text to composed or decomposed Unicode form by way of UTF-16 and NormalizeString.
 * Both entry points share one helper and differ only in the form they pass. Text that cannot be
 * normalized comes back as it was given, so a caller gets no sign of the failure.
 */
#include "platform/Normalize.h"

#include <windows.h>

#include "platform/win/Wide.h"

namespace Platform {

namespace {

std::string Normalized(NORM_FORM form, std::string_view utf8) {
    const std::string text(utf8);
    const std::wstring wide = Win::Wide(text);
    if (wide.empty()) {
        return text;
    }
    // The first call estimates the length; a second, longer try covers a text that grows.
    int estimate = ::NormalizeString(form, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    for (int attempt = 0; attempt < 2 && estimate > 0; ++attempt) {
        std::wstring normalized(static_cast<std::size_t>(estimate), L'\0');
        int length = ::NormalizeString(form, wide.data(), static_cast<int>(wide.size()), normalized.data(),
                                       estimate);
        if (length > 0) {
            normalized.resize(static_cast<std::size_t>(length));
            return Win::Utf8(normalized);
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
        // For a short buffer the call returns the negated new estimate: -12 makes the next try use
        // 12 units.
        estimate = -length;
    }
    return text;
}

}  // namespace

std::string ComposedNfc(std::string_view utf8) { return Normalized(NormalizationC, utf8); }
std::string DecomposedNfd(std::string_view utf8) { return Normalized(NormalizationD, utf8); }

}  // namespace Platform
