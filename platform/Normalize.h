// Unicode normalisation of UTF-8 texts, from the system's or a well-kept library's tables
// (utf8proc on Linux, NormalizeString on Windows), never from tables of our own.
#pragma once

#include <string>
#include <string_view>

#include "text/Text.h"

namespace Platform {

// The text in Normalization Form C (a letter and its combining marks become the precomposed
// letter where Unicode has one). Text that is no valid UTF-8, or that the system cannot
// normalise, comes back unchanged.
std::string ComposedNfc(std::string_view utf8);
// The text in Normalization Form D (each character as its canonical decomposition: a letter
// and its combining marks). The same for text it cannot take.
std::string DecomposedNfd(std::string_view utf8);

// Both, as the code pages of text/Text.h take them (Text::EncodeTyped).
inline constexpr Text::TNormalForms kNormalForms{ComposedNfc, DecomposedNfd};

}  // namespace Platform
