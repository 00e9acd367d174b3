/*
 * Both normal forms share one helper, which has utf8proc allocate the result, copies it into a
 * string and falls back to the input on error.
 */
#include "platform/Normalize.h"

#include <cstdlib>
#include <utf8proc.h>

namespace Platform {

namespace {

// utf8proc_map with the length given rather than a terminator.
std::string Mapped(std::string_view utf8, int options) {
    utf8proc_uint8_t* mapped = nullptr;
    utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                           static_cast<utf8proc_ssize_t>(utf8.size()), &mapped,
                                           static_cast<utf8proc_option_t>(options));
    // A negative length is an error code, as for invalid UTF-8; utf8proc leaves no buffer to free
    // then.
    if (length < 0) {
        return std::string(utf8);
    }
    std::string text(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
    // utf8proc allocates with malloc, so the caller must free.
    std::free(mapped);
    return text;
}

}  // namespace

// The options of utf8proc_NFC and utf8proc_NFD.
std::string ComposedNfc(std::string_view utf8) { return Mapped(utf8, UTF8PROC_STABLE | UTF8PROC_COMPOSE); }
std::string DecomposedNfd(std::string_view utf8) { return Mapped(utf8, UTF8PROC_STABLE | UTF8PROC_DECOMPOSE); }

}  // namespace Platform
