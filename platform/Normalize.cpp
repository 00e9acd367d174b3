#include "platform/Normalize.h"

#include <cstdlib>
#include <utf8proc.h>

namespace Platform {

std::string ComposedNfc(std::string_view utf8) {
    utf8proc_uint8_t* composed = nullptr;
    // utf8proc_NFC's options, with the length given rather than a terminator.
    utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                           static_cast<utf8proc_ssize_t>(utf8.size()), &composed,
                                           static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0) {
        return std::string(utf8);
    }
    std::string text(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
    std::free(composed);
    return text;
}

}  // namespace Platform
