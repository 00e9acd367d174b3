// Internal to analysis/: the 128-byte ID3v1 block in memory, built from a record and read
// back. The rest of the program reaches tags through MP3Tools.h; only the analysis sources
// and their tests include this header.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/MP3Tools.h"

namespace MP3Tools {

using TTagBlock = std::array<std::uint8_t, kTagSize>;

// Fills tag (Present true) from the block's bytes.
void DecodeTagBlock(const TTagBlock& block, TTagData& tag);
// The block for tag: "TAG", texts left-aligned, zeros elsewhere, track and genre bytes.
// Raises EConvertError for a Track text that is not a number.
TTagBlock EncodeTagBlock(const TTagData& tag);
// True when the three bytes are "TAG" in any letter case.
bool IsTagMarker(const std::uint8_t* bytes);

}  // namespace MP3Tools
