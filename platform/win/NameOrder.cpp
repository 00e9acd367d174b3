// Name order on Win32: the sort keys of the user's locale.
#include "platform/NameOrder.h"

#include <windows.h>

#include <algorithm>
#include <numeric>

#include "platform/win/Wide.h"

namespace Platform {

std::vector<std::size_t> NameOrder(const std::vector<std::string>& texts) {
    // Sort keys of the user's locale, letter case ignored: compared as bytes.
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const auto& text : texts) {
        const std::wstring wide = Win::Wide(text);
        const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
        const int n = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.c_str(), int(wide.size()), nullptr, 0,
                                    nullptr, nullptr, 0);
        std::string key(std::size_t(n), '\0');
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.c_str(), int(wide.size()),
                      reinterpret_cast<LPWSTR>(key.data()), n, nullptr, nullptr, 0);
        keys.push_back(std::move(key));
    }
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

}  // namespace Platform
