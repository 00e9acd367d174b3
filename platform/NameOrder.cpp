#include "platform/NameOrder.h"

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string_view>

namespace Platform {

namespace {

// The locale of collation as POSIX names it ("de_DE.UTF-8@euro"), without its code set and
// modifier: ICU's name ("de_DE"); empty for "C", "POSIX" or none.
std::string CollationLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            std::string name(value);
            name = name.substr(0, name.find_first_of(".@"));
            return name == "C" || name == "POSIX" ? std::string() : name;
        }
    }
    return {};
}

// The text as UTF-16 with each character case folded on its own (simple folding, so "ß"
// stays one character, as Qt folds it); bytes that are not UTF-8 become U+FFFD.
std::u16string Folded(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(wide.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    std::u16string folded;
    folded.reserve(wide.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(wide.data(), i, length, c);
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(c)) {
            folded += static_cast<char16_t>(c);
        } else {
            folded += static_cast<char16_t>(U16_LEAD(c));
            folded += static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    return folded;
}

}  // namespace

std::vector<std::size_t> NameOrder(const std::vector<std::string>& texts) {
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::string locale = CollationLocale();
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    if (locale.empty()) {
        // The C locale has no collation: the folded texts in the order of their characters'
        // numbers, each as three bytes, high first.
        for (const std::string& text : texts) {
            const std::u16string folded = Folded(text);
            const auto length = static_cast<int32_t>(folded.size());
            std::string key;
            for (int32_t i = 0; i < length;) {
                UChar32 c = 0;
                U16_NEXT(folded.data(), i, length, c);
                key += static_cast<char>((c >> 16) & 0xFF);
                key += static_cast<char>((c >> 8) & 0xFF);
                key += static_cast<char>(c & 0xFF);
            }
            keys.push_back(std::move(key));
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        return order;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, decltype(&ucol_close)> collator(ucol_open(locale.c_str(), &status), ucol_close);
    if (U_FAILURE(status) || !collator) {
        return order;  // no collation data: the given order
    }
    // Secondary strength tells accents apart but not case; punctuation and spaces count.
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    for (const std::string& text : texts) {
        const std::u16string folded = Folded(text);
        const auto length = static_cast<int32_t>(folded.size());
        std::string key(static_cast<std::size_t>(ucol_getSortKey(collator.get(), folded.data(), length, nullptr, 0)),
                        '\0');
        ucol_getSortKey(collator.get(), folded.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                        static_cast<int32_t>(key.size()));
        keys.push_back(std::move(key));
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

}  // namespace Platform
