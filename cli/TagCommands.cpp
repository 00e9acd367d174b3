// tag, write, remove and genres.
#include <cctype>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "platform/File.h"
#include "platform/Normalize.h"
#include "services/TagCodePage.h"
#include "text/Ascii.h"
#include "text/Text.h"

namespace Cli {

using MP3Tools::TId3v2State;
using MP3Tools::TId3v2Tag;
using MP3Tools::TId3v2Text;
using MP3Tools::TTagData;

namespace {

// Tag bytes are text of the tag code page: as UTF-8 for the output (U+FFFD for a byte the
// page leaves undefined), and UTF-8 input as the page's bytes (NFC first; "?" for a
// character outside the page and for each byte that is not UTF-8).
std::string TagText(const std::string& bytes, const Text::TCodePage& page) { return Text::Decode(bytes, page); }
std::string TagBytes(const std::string& text, const Text::TCodePage& page) {
    return Text::EncodeTyped(text, page, Platform::kNormalForms);
}

// The page of --code-page, else the stored setting's (else the system's default).
const Text::TCodePage& PageOf(const TCommandLine& line) {
    return line.codePage != nullptr ? *line.codePage : TagCodePage::Stored();
}

// Both tags of one file, as tag shows them, and the page their texts are read in.
struct TBothTags {
    TTagData id3v1;
    TId3v2Tag id3v2;
    const Text::TCodePage* page = &Text::kLatin1;
};

// An ID3v2 text as UTF-8: encoding-0 bytes read in the page.
std::string Utf8Of(const TId3v2Text& text, const Text::TCodePage& page) {
    return text.Unicode ? text.Text : TagText(text.Text, page);
}

// The same for a row of text: control characters (a comment's line breaks) as U+FFFD, so
// each field stays on its row.
std::string RowText(const TId3v2Text& text, const Text::TCodePage& page) { return Text::ShownText(Utf8Of(text, page)); }

std::string GenreName(std::uint8_t genre) {
    return std::string(genre < MP3Tools::kGenreCount ? MP3Tools::GenreNames[genre]
                                                     : MP3Tools::GenreNames[MP3Tools::kGenreCount - 1]);
}

std::string Joined(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::string_view name : names) {
        text += text.empty() ? "" : ", ";
        text += name;
    }
    return text;
}

// The ID3v2 tag's rows after the ID3v1 rows; nothing for a file without one.
void AppendPlainId3v2(std::string& out, const TBothTags& tags) {
    const TId3v2Tag& tag = tags.id3v2;
    if (tag.State == TId3v2State::None) {
        return;
    }
    if (tag.State == TId3v2State::Unreadable) {
        out += "  ID3v2.";
        out += std::to_string(tag.Version);
        out += ": unreadable\n";
        return;
    }
    out += "  ID3v2." + std::to_string(tag.Version) + ":\n";
    auto row = [&](const char* name, const std::string& value) {
        out += name;
        out += value;
        out += '\n';
    };
    const Text::TCodePage& page = *tags.page;
    row("    Title:   ", RowText(tag.Title, page));
    row("    Artist:  ", RowText(tag.Artist, page));
    row("    Album:   ", RowText(tag.Album, page));
    row("    Year:    ", tag.Year);
    row("    Comment: ", RowText(tag.Comment, page));
    row("    Genre:   ", GenreName(tag.Genre));
    row("    Track:   ", tag.Track != 0 ? std::to_string(tag.Track) : std::string());
    if (tags.id3v1.Present) {
        std::string differs = Joined(MP3Tools::DifferingFields(tags.id3v1, MP3Tools::Id3v2AsId3v1(tag, page)));
        row("    Differs: ", differs.empty() ? "nothing" : differs);
    }
}

nlohmann::ordered_json JsonId3v2(const TBothTags& tags) {
    const TId3v2Tag& tag = tags.id3v2;
    if (tag.State == TId3v2State::None) {
        return nullptr;
    }
    if (tag.State == TId3v2State::Unreadable) {
        return {{"Error", "unreadable"}};
    }
    nlohmann::ordered_json object;
    object["Version"] = "2." + std::to_string(tag.Version);
    const Text::TCodePage& page = *tags.page;
    object["Title"] = Utf8Of(tag.Title, page);
    object["Artist"] = Utf8Of(tag.Artist, page);
    object["Album"] = Utf8Of(tag.Album, page);
    object["Year"] = tag.Year;
    object["Comment"] = Utf8Of(tag.Comment, page);
    object["Track"] = tag.Track != 0 ? std::to_string(tag.Track) : std::string();
    object["Genre"] = GenreName(tag.Genre);
    if (tags.id3v1.Present) {
        nlohmann::ordered_json differs = nlohmann::ordered_json::array();
        for (std::string_view name : MP3Tools::DifferingFields(tags.id3v1, MP3Tools::Id3v2AsId3v1(tag, page))) {
            differs.push_back(std::string(name));
        }
        object["Differs"] = std::move(differs);
    }
    return object;
}

// The file's name (the file system's bytes, as given) and its tag, a row per field.
void AppendPlainTag(std::string& out, const std::string& path, const TBothTags& tags) {
    const TTagData& tag = tags.id3v1;
    out += path;
    out += '\n';
    if (!tag.Present) {
        out += "  no tag\n";
        AppendPlainId3v2(out, tags);
        return;
    }
    auto row = [&](const char* name, const std::string& value) {
        out += name;
        Text::AppendDecoded(out, value, *tags.page);
        out += '\n';
    };
    row("  Title:   ", tag.Title);
    row("  Artist:  ", tag.Artist);
    row("  Album:   ", tag.Album);
    row("  Year:    ", tag.Year);
    row("  Comment: ", tag.Comment);
    row("  Genre:   ", tag.Genre);
    row("  Track:   ", tag.Track);
    AppendPlainId3v2(out, tags);
}

nlohmann::ordered_json JsonTag(const TBothTags& tags) {
    const TTagData& tag = tags.id3v1;
    const Text::TCodePage& page = *tags.page;
    nlohmann::ordered_json object;
    object["Id"] = TagText(tag.Id, page);
    object["Title"] = TagText(tag.Title, page);
    object["Artist"] = TagText(tag.Artist, page);
    object["Album"] = TagText(tag.Album, page);
    object["Year"] = TagText(tag.Year, page);
    object["Comment"] = TagText(tag.Comment, page);
    object["Genre"] = TagText(tag.Genre, page);
    object["Track"] = TagText(tag.Track, page);
    object["Present"] = tag.Present;
    object["ID3v2"] = JsonId3v2(tags);
    return object;
}

// Reads the tags of one file; gives the reason when the file cannot be read.
std::optional<std::string> ReadOne(const std::string& path, TBothTags& tags) {
    try {
        if (!MP3Tools::ReadTagsIfFile(tags.id3v1, tags.id3v2, path)) {
            return OpenFailure(path);
        }
    } catch (const std::exception& e) {
        return ReasonOf(e);
    }
    return std::nullopt;
}

// "-" or 1..255 in decimal, given back as the tag stores it; empty when invalid.
std::optional<std::string> ValidTrack(const std::string& text) {
    if (text == "-") {
        return text;
    }
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    int number = std::stoi(text);
    if (number < 1 || number > 255) {
        return std::nullopt;
    }
    return std::to_string(number);
}

// The table's spelling of a genre name given in any letter case; "-" for none.
std::optional<std::string> ValidGenre(const std::string& text) {
    for (std::string_view name : MP3Tools::GenreNames) {
        if (Text::SameIgnoringAsciiCase(name, text)) {
            return std::string(name);
        }
    }
    return std::nullopt;
}

// The template of the options: a field not given stays empty and so keeps each file's value.
TTagData Template(const std::map<std::string, std::string>& fields) {
    auto given = [&](const char* option) {
        auto it = fields.find(option);
        return it != fields.end() ? it->second : std::string();
    };
    TTagData filled;
    filled.Title = given("title");
    filled.Artist = given("artist");
    filled.Album = given("album");
    filled.Year = given("year");
    filled.Comment = given("comment");
    filled.Genre = given("genre");
    filled.Track = given("track");
    return filled;
}

std::string NotWritable(bool clearReadOnly) {
    return clearReadOnly ? "cannot be made writable" : "read-only (use --clear-read-only)";
}

// --preserve-times: the file's access and modification times taken before a change and put
// back after it.
class TimesKept {
public:
    TimesKept(const std::string& path, bool keep) : path_(path) {
        if (keep) {
            times_ = Platform::ReadFileTimes(path);
            wanted_ = true;
        }
    }
    // False when the times were wanted but could not be read or set.
    bool PutBack() const { return !wanted_ || (times_ && Platform::WriteFileTimes(path_, *times_)); }

private:
    const std::string& path_;
    std::optional<Platform::TFileTimes> times_;
    bool wanted_ = false;
};

}  // namespace

int RunTag(const TCommandLine& line, TOutput& out) {
    const Text::TCodePage& page = PageOf(line);
    auto read = [&page](const std::string& path, TBothTags& tags) {
        tags.page = &page;
        return ReadOne(path, tags);
    };
    return ShowEachFile<TBothTags>(line.files, out, line.values.count("json") != 0, line.jobs, read, AppendPlainTag, JsonTag);
}

int RunWrite(const TCommandLine& line, TOutput&) {
    std::map<std::string, std::string> values = line.values;
    bool clearReadOnly = values.erase("clear-read-only") != 0;
    bool fromId3v2 = values.erase("from-id3v2") != 0;
    bool updateId3v2 = values.erase("id3v2") != 0;
    bool preserveTimes = values.erase("preserve-times") != 0;
    const Text::TCodePage& page = PageOf(line);
    for (auto& [name, value] : values) {
        value = TagBytes(value, page);
    }
    if (auto it = values.find("track"); it != values.end() && !it->second.empty()) {
        std::optional<std::string> track = ValidTrack(it->second);
        if (!track) {
            return UsageError("write", "--track takes \"-\" or a number from 1 to 255, not '" + it->second + "'");
        }
        it->second = *track;
    }
    if (auto it = values.find("genre"); it != values.end() && !it->second.empty()) {
        std::optional<std::string> genre = ValidGenre(it->second);
        if (!genre) {
            return UsageError("write", "unknown genre '" + TagText(it->second, page) + "' (see 'tagvane-cli genres')");
        }
        it->second = *genre;
    }
    const TTagData filled = Template(values);
    return ChangeEachFile(line.files, line.jobs, [&](const std::string& path) -> std::optional<std::string> {
        TimesKept times(path, preserveTimes);
        TId3v2State id3v2 = TId3v2State::None;
        MP3Tools::TId3v2Carry carry;
        carry.Update = updateId3v2;
        carry.Page = &page;
        auto result = MP3Tools::UpdateTagBesideId3v2(
            path, clearReadOnly, [&](const TTagData& existing, const TId3v2Tag& tag) -> std::optional<TTagData> {
                id3v2 = tag.State;
                const bool readable = tag.State == TId3v2State::Readable;
                if (fromId3v2 && !readable) {
                    return std::nullopt;
                }
                // A file without an ID3v1 block keeps its ID3v2 values where no option is given.
                TTagData own =
                    fromId3v2 || (!existing.Present && readable) ? MP3Tools::Id3v2AsId3v1(tag, page) : existing;
                return MP3Tools::ApplyTemplate(own, filled);
            },
            &carry);
        if (result == MP3Tools::TUpdateResult::NoFile) {
            return OpenFailure(path);
        }
        if (result == MP3Tools::TUpdateResult::NotWritable) {
            return NotWritable(clearReadOnly);
        }
        std::optional<std::string> failure;
        if (result == MP3Tools::TUpdateResult::Kept) {
            failure = id3v2 == TId3v2State::Unreadable ? "ID3v2 tag unreadable, left unchanged"
                                                       : "no ID3v2 tag, left unchanged";
        } else if (carry.Refused != MP3Tools::TId3v2Refusal::None) {
            failure = "ID3v2 not updated: " + std::string(MP3Tools::Id3v2RefusalReason(carry.Refused));
        }
        return times.PutBack() ? failure : failure.value_or("written, but its times could not be put back");
    });
}

int RunRemove(const TCommandLine& line, TOutput&) {
    bool clearReadOnly = line.values.count("clear-read-only") != 0;
    bool preserveTimes = line.values.count("preserve-times") != 0;
    return ChangeEachFile(line.files, line.jobs, [&](const std::string& path) -> std::optional<std::string> {
        TimesKept times(path, preserveTimes);
        // TagPresent raises the open's own error for a path that names no file. RemoveTag
        // also gives false when another writer took the block off first: only a file that
        // still may not be written failed.
        if (MP3Tools::TagPresent(path) && !MP3Tools::RemoveTag(path, clearReadOnly) &&
            !MP3Tools::EnsureWritable(path, false)) {
            return NotWritable(clearReadOnly);
        }
        if (!times.PutBack()) {
            return "tag removed, but its times could not be put back";
        }
        return std::nullopt;  // done, or there was no tag to remove
    });
}

int RunGenres(const TCommandLine&, TOutput& out) {
    for (std::size_t i = 0; i + 1 < MP3Tools::GenreNames.size(); ++i) {
        out.Add(std::to_string(i) + "\t" + std::string(MP3Tools::GenreNames[i]) + "\n");
    }
    return kExitOk;
}

}  // namespace Cli
