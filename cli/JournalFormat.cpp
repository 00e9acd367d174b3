/*
 * Turns file states and paths into the text of journal lines and back, and finds the journals on
 * disk. MarkOf reads a file's present state, MarkFrom rebuilds a kept one from a parsed line, and
 * Holds compares the two. Bytes that went out through AddHex come back through FromHex, so both
 * must agree on digits and order. Malformed kept data raises an exception rather than giving a
 * partial state, while a file that cannot be opened or read gives the state of a missing one.
 */
#include "cli/JournalFormat.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Home.h"
#include "platform/PathStyle.h"
#include "services/DirTools.h"
#include "text/Text.h"

namespace Cli {

std::string JournalFolder() {
    return Platform::StateFolder() + Platform::kFolderSeparator + "tagvane" + Platform::kFolderSeparator + "journal";
}

// Appends to out, growing it once by two digits a byte and filling them in place. The bytes are
// taken as unsigned because a negative char would index outside kDigits; 0x4A gives "4a".
void AddHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * 2);
    char* digit = out.data() + at;
    for (unsigned char c : bytes) {
        *digit++ = kDigits[c >> 4];
        *digit++ = kDigits[c & 15];
    }
}

// Accepts only the form AddHex writes, lower-case digits in pairs. An empty text gives an empty
// string, not nullopt, so callers that need a length check it themselves. "4a" gives 4 * 16 + 10 =
// 74.
std::optional<std::string> FromHex(const std::string& text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    auto digit = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// Digests are kept in journals and compared later, so a change to a constant or to the
// xor-then-multiply order would stop Holds from matching those already written.
std::uint64_t Digest(std::string_view bytes) {
    std::uint64_t digest = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        digest = (digest ^ c) * 1099511628211ull;
    }
    return digest;
}

std::string PathFrom(const nlohmann::json& entry, const std::string& key) {
    if (auto it = entry.find(key); it != entry.end()) {
        return it->get<std::string>();
    }
    if (auto it = entry.find(key + "Hex"); it != entry.end()) {
        if (auto bytes = FromHex(it->get<std::string>())) {
            return *bytes;
        }
        throw std::runtime_error("a journal's path is not hex");
    }
    return {};
}

TFileMark MarkFrom(const nlohmann::json& object) {
    TFileMark mark;
    mark.exists = object.at("exists").get<bool>();
    mark.size = object.at("size").get<std::int64_t>();
    mark.time = object.at("time").get<std::int64_t>();
    // A digest is looked for first and makes "block" unnecessary; without one, "block" must be
    // present, as null or as 256 hex digits, or at() throws.
    if (auto digest = object.find("blockDigest"); digest != object.end()) {
        const std::optional<std::string> bytes = FromHex(digest->get<std::string>());
        if (!bytes || bytes->size() != sizeof(std::uint64_t)) {
            throw std::runtime_error("a journal block digest is not 16 hex digits");
        }
        mark.blockDigest = 0;
        // The first byte is the most significant: a digest ending in 0102 after zeros gives 1 *
        // 256 + 2 = 258.
        for (unsigned char c : *bytes) {
            mark.blockDigest = (*mark.blockDigest << 8) | c;
        }
    } else if (!object.at("block").is_null()) {
        mark.block = FromHex(object.at("block").get<std::string>());
        if (!mark.block || mark.block->size() != kBlockSize) {
            throw std::runtime_error("a journal block is not 128 bytes");
        }
    }
    return mark;
}

std::vector<std::string> Runs() {
    std::vector<std::string> paths;
    const std::string folder = JournalFolder();
    if (DirTools::FolderValid(folder)) {
        DirTools::ListFiles(folder + Platform::kFolderSeparator, "json", false, paths);
    }
    std::vector<std::string> runs;
    for (const std::string& path : paths) {
        std::string name = Text::FilePart(path, Platform::kFolderSeparator);
        runs.push_back(name.substr(0, name.size() - 5));
    }
    // Oldest first holds only while run names sort by age as plain text.
    std::sort(runs.begin(), runs.end());
    return runs;
}

std::string JournalPath(const std::string& run) {
    return JournalFolder() + Platform::kFolderSeparator + run + ".json";
}

std::string Id3v2Region(const Platform::TFile& file) {
    unsigned char header[10] = {};
    if (file.ReadAt(0, header, sizeof header) != sizeof header || header[0] != 'I' || header[1] != 'D' ||
        header[2] != '3') {
        return {};
    }
    // Each size byte carries seven bits, so 00 00 02 01 gives 2 * 128 + 1 = 257; with the header
    // the region is 267 bytes, with a footer 277.
    const std::int64_t body = (std::int64_t{header[6] & 0x7F} << 21) | (std::int64_t{header[7] & 0x7F} << 14) |
                              (std::int64_t{header[8] & 0x7F} << 7) | std::int64_t{header[9] & 0x7F};
    // Capped at the file's size, so a tag that claims more than the file holds does not make
    // ReadExact run past the end.
    const std::int64_t size = std::min(file.Size(), 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0));
    std::string region(static_cast<std::size_t>(size), '\0');
    file.ReadExact(0, region.data(), region.size());
    return region;
}

bool Holds(const TFileMark& now, const TFileMark& kept) {
    if (!kept.blockDigest) {
        return now == kept;
    }
    // Needs the block's real bytes in now; a mark that itself holds only a digest does not match
    // here.
    return now.exists == kept.exists && now.size == kept.size && now.time == kept.time && now.block &&
           Digest(*now.block) == *kept.blockDigest;
}

TFileMark MarkOf(const std::string& path) {
    TFileMark mark;
    const std::optional<Platform::TFileTimes> times = Platform::ReadFileTimes(path);
    if (!times) {
        return mark;
    }
    try {
        Platform::TFile file(path, Platform::TFile::Access::Read);
        mark.exists = true;
        mark.size = file.SizeAtOpen();
        mark.time = times->modification;
        // Also keeps the read offset below from going under zero.
        if (mark.size >= static_cast<std::int64_t>(kBlockSize)) {
            std::string block(kBlockSize, '\0');
            file.ReadExact(mark.size - kBlockSize, block.data(), kBlockSize);
            if (block.compare(0, 3, "TAG") == 0) {
                mark.block = std::move(block);
            }
        }
    } catch (const Platform::EFileError&) {
        return TFileMark{};
    }
    return mark;
}

}  // namespace Cli
