// Letter case of ASCII texts: names, tags and markers of file formats, whatever the
// system's locale. Only the letters A-Z and a-z are touched; other bytes stay as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Text {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string text) {
    for (char& c : text) {
        c = AsciiLower(c);
    }
    return text;
}

// The texts are equal when the letters are folded.
constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace Text
