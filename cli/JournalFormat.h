// What the journal's writer and undo share: where the journals are, and how a file's state
// and paths are written in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Journal.h"
#include "platform/File.h"

namespace Cli {

inline constexpr std::size_t kBlockSize = 128;

// The folder of the journals, in the user's state folder.
std::string JournalFolder();
// The journal of a run.
std::string JournalPath(const std::string& run);
// The journals kept, oldest first, as their run names.
std::vector<std::string> Runs();

// Paths and blocks are bytes, which JSON texts cannot hold as they are: they are kept as hex.
void AddHex(std::string& out, std::string_view bytes);
std::optional<std::string> FromHex(const std::string& text);
// The 64-bit FNV-1a digest of a block.
std::uint64_t Digest(std::string_view bytes);

// The path under key in a journal line: its text, or its bytes from key + "Hex"; empty when
// there is neither.
std::string PathFrom(const nlohmann::json& entry, const std::string& key);
// A file's state as a journal line holds it.
TFileMark MarkFrom(const nlohmann::json& object);

// The ID3v2 tag at the file's head, header (and footer) included; empty when there is none.
std::string Id3v2Region(const Platform::TFile& file);

}  // namespace Cli
