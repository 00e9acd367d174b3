// Unicode normalisation of UTF-8 texts, from the system's or a well-kept library's tables
// (utf8proc on Linux, NormalizeString on Windows), never from tables of our own.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// The text in Normalization Form C (a letter and its combining marks become the precomposed
// letter where Unicode has one). Text that is no valid UTF-8, or that the system cannot
// normalise, comes back unchanged.
std::string ComposedNfc(std::string_view utf8);

}  // namespace Platform
