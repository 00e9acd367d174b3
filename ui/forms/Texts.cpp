/*
 * Converts between single-byte tag texts, path bytes and the UTF-8 the windows show, and cuts
 * paths into their parts. The text functions share one decoder and one encoder: DecodeAt reports
 * how far to advance, and a caller's loop steps by that length until the string ends. The path
 * functions share LastSeparator or look for kSeparator directly, and hand folders back with their
 * trailing separator, the form in which a file name can simply be appended.
 */
#include "ui/forms/Texts.h"

#include <cstdint>

namespace Forms {

namespace {

// Picks the shortest form by range: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. The
// value is not checked here; the callers pass byte values, results of DecodeAt or U+FFFD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character at text[i] and its length in bytes; U+FFFD and 1 for a byte that starts no
// valid sequence (overlong forms and surrogates included).
char32_t DecodeAt(const std::string& text, std::size_t i, std::size_t& length) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative and
    // fail the comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[i + k]); };
    const std::uint8_t b0 = byte(0);
    length = 1;
    if (b0 < 0x80) {
        return b0;
    }
    std::size_t n = 0;
    char32_t c = 0;
    // The smallest value that needs n bytes; anything below it was written in too long a form. C0
    // 80, for example, decodes to 0, which is under 0x80 and is refused.
    char32_t least = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, c = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, c = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, c = b0 & 0x07, least = 0x10000;
    } else {
        return 0xFFFD;
    }
    // Must precede the loop, which reads up to text[i + n - 1].
    if (i + n > text.size()) {
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        c = (c << 6) | (byte(k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0xFFFD;
    }
    // Set only on success, so after a failure the caller advances one byte and tries again there:
    // E2 82 41 yields U+FFFD twice and then "A".
    length = n;
    return c;
}

bool IsSeparator(char c) {
#ifdef _WIN32
    // The colon counts too, so "C:a.mp3" splits into "C:" and "a.mp3".
    return c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

std::size_t LastSeparator(const std::string& path) {
    // i runs one ahead of the index it tests, so the unsigned counter can stop at 0 without
    // wrapping.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) {
            return i - 1;
        }
    }
    return std::string::npos;
}

}  // namespace

std::string TagText(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        // Each byte becomes the code point of the same number. Going through uint8_t keeps bytes
        // from 0x80 up from being sign-extended into huge values.
        AppendUtf8(text, static_cast<std::uint8_t>(b));
    }
    return text;
}

std::string TagBytes(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t c = DecodeAt(text, i, length);
        // Invalid UTF-8 also ends up as "?", since DecodeAt gives U+FFFD for it.
        bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
        i += length;
    }
    return bytes;
}

std::string PathText(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = 1;
        // A U+FFFD really present in the name has length 3, so length 1 singles out a decoding
        // failure. One such byte makes the whole name be read again byte by byte.
        if (DecodeAt(bytes, i, length) == 0xFFFD && length == 1) {
            return TagText(bytes);
        }
        i += length;
    }
    return bytes;
}

// For display only: controls and invalid bytes all become U+FFFD, so the original cannot be
// recovered from the result.
std::string ShownText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t c = DecodeAt(text, i, length);
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        AppendUtf8(shown, control ? 0xFFFD : c);
        i += length;
    }
    return shown;
}

std::string FilePart(const std::string& path) {
    const auto at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string FolderPart(const std::string& path) {
    const auto at = LastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string WithSeparator(std::string folder) {
    // An empty folder stays empty; adding a separator would turn it into the root on systems that
    // use "/".
    if (!folder.empty() && folder.back() != kSeparator) {
        folder.push_back(kSeparator);
    }
    return folder;
}

bool HasParent(const std::string& folder) {
#ifdef _WIN32
    // A drive root such as "C:\" is exactly 3 characters long.
    return folder.size() > 3;
#else
    return folder != "/";
#endif
}

std::string ParentFolder(std::string folder) {
    if (!folder.empty()) {
        // Drops the trailing separator first, so the loop stops at the one before it: "/a/b/"
        // becomes "/a/b", then "/a/".
        folder.pop_back();
    }
    while (!folder.empty() && folder.back() != kSeparator) {
        folder.pop_back();
    }
#ifndef _WIN32
    if (folder.empty()) {
        folder = "/";  // a relative folder ran out of parents
    }
#endif
    return folder;
}

}  // namespace Forms
