/*
 * Converts text between Latin-1 and UTF-8 and turns a path of unknown encoding into UTF-8.
 * Utf8ToLatin1 and PathText both step through their input by SequenceLength; at a 0 the first
 * substitutes one byte and goes on, while the second gives up on UTF-8 altogether.
 */
#include "cli/Commands.h"

namespace Cli {

namespace {

// The length of the UTF-8 sequence at text[i]: 1 to 4, or 0 when no complete, well-formed
// sequence starts there.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Checked before the loop below, which would otherwise read past the end on a cut-off
    // sequence.
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

void AppendLatin1(std::string& out, const std::string& bytes) {
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits, then the low six.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    AppendLatin1(text, bytes);
    return text;
}

std::string Utf8ToLatin1(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = SequenceLength(text, i);
        if (length == 0) {
            bytes += '?';  // not UTF-8: one "?" for each stray byte
            ++i;
            continue;
        }
        auto c = static_cast<unsigned char>(text[i]);
        // Strips the lead byte's length bits: for 0xC3 0xA9 the mask is 0x1F, leaving 3, and the
        // loop makes 0xE9.
        char32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        bytes += code <= 0xFF ? static_cast<char>(code) : '?';
        i += length;
    }
    return bytes;
}

std::string PathText(const std::string& path) {
    for (std::size_t i = 0; i < path.size();) {
        std::size_t length = SequenceLength(path, i);
        if (length == 0) {
            // One bad byte makes the whole path Latin-1, including valid sequences before it.
            return Latin1ToUtf8(path);
        }
        i += length;
    }
    return path;
}

}  // namespace Cli
