// tag, write, remove and genres.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"
#include "cli/Commands.h"
#include "cli/Journal.h"
#include "cli/FileList.h"
#include "cli/InOrder.h"
#include "cli/Output.h"
#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "platform/PathStyle.h"
#include "services/DirTools.h"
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

// A value holding a control character (C0 or DEL) would store bytes the window marks and
// no tag reader shows; such a value is refused as a whole.
bool HoldsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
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
    // Control characters are marked as the window marks them, so a value holding a newline
    // cannot print a row of its own.
    auto row = [&](const char* name, const std::string& value) {
        out += name;
        out += Text::ShownText(TagText(value, *tags.page));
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

// Adds the tags' fields to the element that names the file.
void JsonTag(nlohmann::ordered_json& object, const TBothTags& tags) {
    const TTagData& tag = tags.id3v1;
    const Text::TCodePage& page = *tags.page;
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

// The table's spelling of a genre given by its name in any letter case ("-" for none) or by
// the number 'genres' prints for it.
std::optional<std::string> ValidGenre(const std::string& text) {
    const std::size_t named = MP3Tools::GenreNames.size() - 1;  // the last entry, "-", has no number
    if (!text.empty() && text.size() <= 3 &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const std::size_t number = std::stoul(text);
        return number < named ? std::optional<std::string>(MP3Tools::GenreNames[number]) : std::nullopt;
    }
    for (std::string_view name : MP3Tools::GenreNames) {
        if (Text::SameIgnoringAsciiCase(name, text)) {
            return std::string(name);
        }
    }
    return std::nullopt;
}

// The fields that write sets and clears, in the tag's order: the option's name, the key of
// the JSON object, the field in the record and the value a cleared field takes.
struct TField {
    const char* option;
    const char* key;
    const std::string& (*get)(const TTagData&);
    void (*set)(TTagData&, const std::string&);
    const char* cleared;  // no genre and no track are "-"
};

constexpr std::array<TField, 7> kFields = {{
    {"title", "Title", [](const TTagData& t) -> const std::string& { return t.Title; },
     [](TTagData& t, const std::string& v) { t.Title = v; }, ""},
    {"artist", "Artist", [](const TTagData& t) -> const std::string& { return t.Artist; },
     [](TTagData& t, const std::string& v) { t.Artist = v; }, ""},
    {"album", "Album", [](const TTagData& t) -> const std::string& { return t.Album; },
     [](TTagData& t, const std::string& v) { t.Album = v; }, ""},
    {"year", "Year", [](const TTagData& t) -> const std::string& { return t.Year; },
     [](TTagData& t, const std::string& v) { t.Year = v; }, ""},
    {"comment", "Comment", [](const TTagData& t) -> const std::string& { return t.Comment; },
     [](TTagData& t, const std::string& v) { t.Comment = v; }, ""},
    {"genre", "Genre", [](const TTagData& t) -> const std::string& { return t.Genre; },
     [](TTagData& t, const std::string& v) { t.Genre = v; }, "-"},
    {"track", "Track", [](const TTagData& t) -> const std::string& { return t.Track; },
     [](TTagData& t, const std::string& v) { t.Track = v; }, "-"},
}};

const TField* FieldNamed(std::string_view option) {
    for (const TField& field : kFields) {
        if (Text::SameIgnoringAsciiCase(field.option, option)) {
            return &field;
        }
    }
    return nullptr;
}

// What write does to each file: the values given (as the tag's bytes; empty keeps the
// file's own) and the fields to clear.
struct TWritePlan {
    std::map<const TField*, std::string> values;
    std::vector<const TField*> cleared;
    std::set<const TField*> replaced;  // given a character the code page cannot hold
    const Text::TCodePage* page = &Text::kLatin1;  // the page the values are stored in
    std::map<const TField*, std::string> exact;  // set as they are, empty too (a table's row)

    bool Empty() const {
        return cleared.empty() &&
               std::all_of(values.begin(), values.end(), [](const auto& value) { return value.second.empty(); });
    }
    TTagData Edited(const TTagData& existing) const {
        TTagData tag = existing;
        for (const auto& [field, value] : values) {
            if (!value.empty()) {
                field->set(tag, value);
            }
        }
        for (const TField* field : cleared) {
            field->set(tag, field->cleared);
        }
        for (const auto& [field, value] : exact) {
            field->set(tag, value);
        }
        return tag;
    }
};

// Reads the fields of the command line into plan; gives the problem of a usage error.
// With setElsewhere the fields are also set another way (--from-id3v2, --from-name,
// --number-tracks), so none need be given.
std::optional<std::string> TakePlan(const TCommandLine& line, TWritePlan& plan, bool setElsewhere) {
    plan.page = &PageOf(line);
    for (const TField& field : kFields) {
        auto it = line.values.find(field.option);
        if (it == line.values.end()) {
            continue;
        }
        const std::string& text = it->second;
        if (HoldsControlCharacter(text)) {
            return std::string("--") + field.option + " holds a control character";
        }
        std::string value = TagBytes(text, *plan.page);
        // Each character the page cannot hold became "?": more of them than were typed.
        if (std::count(value.begin(), value.end(), '?') > std::count(text.begin(), text.end(), '?')) {
            plan.replaced.insert(&field);
        }
        if (field.option == std::string_view("track") && !value.empty()) {
            std::optional<std::string> track = ValidTrack(value);
            if (!track) {
                return "--track takes \"-\" or a number from 1 to 255, not '" + text + "'";
            }
            value = *track;
        }
        if (field.option == std::string_view("genre") && !value.empty()) {
            std::optional<std::string> genre = ValidGenre(value);
            if (!genre) {
                return "unknown genre '" + text + "' (see 'tagvane-cli genres')";
            }
            value = *genre;
        }
        plan.values[&field] = value;
    }
    if (auto it = line.values.find("clear"); it != line.values.end()) {
        const std::string_view names = it->second;
        for (std::size_t start = 0; start <= names.size();) {
            const std::size_t end = std::min(names.find(',', start), names.size());
            const std::string_view name = names.substr(start, end - start);
            const TField* field = FieldNamed(name);
            if (field == nullptr) {
                return "--clear takes title, artist, album, year, comment, genre or track, not '" +
                       std::string(name) + "'";
            }
            if (plan.values.count(field) != 0) {
                return std::string("--") + field->option + " is both given and cleared";
            }
            if (std::find(plan.cleared.begin(), plan.cleared.end(), field) == plan.cleared.end()) {
                plan.cleared.push_back(field);
            }
            start = end + 1;
        }
    }
    if (plan.Empty() && !setElsewhere) {
        return std::string("no field to set or clear (an empty value keeps each file's own)");
    }
    return std::nullopt;
}

}  // namespace

// The name ends in ".mp3" in any letter case.
bool NamedMp3(const std::string& path) {
    constexpr std::string_view kExtension = ".mp3";
    return path.size() >= kExtension.size() &&
           Text::SameIgnoringAsciiCase(std::string_view(path).substr(path.size() - kExtension.size()), kExtension);
}

// Why a file is not to be changed as an MP3 file, if it is not: a name not ending in ".mp3"
// counts only when the stream rules find MPEG audio in it, so "write ... *" in an album
// folder leaves covers, cue sheets and logs alone, and "remove" never cuts 128 bytes off a
// file whose tail happens to begin with "TAG".
std::optional<std::string> NotMp3Reason(const std::string& path) {
    if (NamedMp3(path)) {
        return std::nullopt;
    }
    MP3Tools::TMpegInfo info;
    try {
        MP3Tools::GetMpegInfo(info, path);
    } catch (const Platform::EFileError&) {
        info.Found = false;  // a file too short for the search holds no audio
    }
    if (info.Found) {
        return std::nullopt;
    }
    if (!Platform::FileExists(path)) {
        return OpenFailure(path);
    }
    return std::string("not an MP3 file (use --force to change it anyway)");
}

namespace {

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

// Where the file's own name begins in path: after the last separator (on Windows "/" is one
// too, as the system takes it).
std::size_t NameStart(const std::string& path) {
    const std::size_t last = path.find_last_of(std::string(Platform::kPathSeparators) + "/");
    return last == std::string::npos ? 0 : last + 1;
}

// --from-name: fields taken from each file's name (without its folder and extension), by a
// pattern of literal text and %{FIELD} keys, or, without a pattern, by the window's rule for
// a file without a tag: "Song - Artist" gives the title and the artist, any other name the
// title.
class TNamePattern {
public:
    // Reads the pattern; gives the problem to report as a usage error. An empty pattern is
    // the window's rule.
    std::optional<std::string> Parse(const std::string& pattern) {
        if (pattern.empty()) {
            return std::nullopt;
        }
        std::string expression;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern.compare(i, 2, "%{") == 0) {
                const std::size_t end = pattern.find('}', i + 2);
                const TField* field =
                    end == std::string::npos ? nullptr : FieldNamed(std::string_view(pattern).substr(i + 2, end - i - 2));
                if (field == nullptr) {
                    return "--from-name takes %{title}, %{artist}, %{album}, %{year}, %{comment}, %{genre} and "
                           "%{track} in its pattern, not '" + pattern.substr(i) + "'";
                }
                if (std::find(fields_.begin(), fields_.end(), field) != fields_.end()) {
                    return std::string("--from-name: %{") + field->option + "} twice in the pattern";
                }
                fields_.push_back(field);
                expression += "(.+?)";  // each key takes as little as the rest lets it
                i = end;
            } else {
                if (std::strchr(".[]{}()\\*+?^$|", pattern[i]) != nullptr) {
                    expression += '\\';
                }
                expression += pattern[i];
            }
        }
        if (fields_.empty()) {
            return std::string("--from-name: the pattern names no field");
        }
        matcher_.emplace(expression);
        return std::nullopt;
    }
    // The fields the pattern sets (the window's rule: title and artist).
    std::vector<const TField*> Fields() const { return fields_.empty() ? std::vector<const TField*>{&kFields[0], &kFields[1]} : fields_; }

    // The values of the fields in path's name, as the name's text (UTF-8; a name that is
    // not UTF-8 read as ISO-8859-1); empty when the name does not match.
    std::optional<std::map<const TField*, std::string>> Match(const std::string& path) const {
        const std::string name =
            Text::PathText(DirTools::StripExtension(path.substr(NameStart(path))));
        std::map<const TField*, std::string> values;
        if (!matcher_) {
            const std::size_t split = name.find(" - ");
            values[&kFields[0]] = name.substr(0, split);
            values[&kFields[1]] = split == std::string::npos ? std::string() : name.substr(split + 3);
            return values;
        }
        std::smatch match;
        if (!std::regex_match(name, match, *matcher_)) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            values[fields_[i]] = match[i + 1].str();
        }
        return values;
    }

private:
    std::vector<const TField*> fields_;
    std::optional<std::regex> matcher_;
};

// Puts the values a file's name gives into plan, as the options' values go in; gives the
// reason the file is left alone.
std::optional<std::string> TakeNameValues(const std::map<const TField*, std::string>& values, TWritePlan& plan) {
    for (const auto& [field, text] : values) {
        if (HoldsControlCharacter(text)) {
            return std::string("the name's ") + field->option + " holds a control character";
        }
        std::string value = TagBytes(text, *plan.page);
        if (std::count(value.begin(), value.end(), '?') > std::count(text.begin(), text.end(), '?')) {
            plan.replaced.insert(field);
        }
        if (field->option == std::string_view("track")) {
            std::optional<std::string> track = ValidTrack(value);
            if (!track || *track == "-") {
                return "the name's track '" + text + "' is no number from 1 to 255";
            }
            value = *track;
        } else if (field->option == std::string_view("genre")) {
            std::optional<std::string> genre = ValidGenre(value);
            if (!genre) {
                return "the name's genre '" + text + "' is not in the table";
            }
            value = *genre;
        }
        plan.values[field] = value;
    }
    return std::nullopt;
}

// --number-tracks: the track of each file by its place among the files, from start. A file
// named twice is worked on by one name after the other, in argument order, so its numbers
// are taken in that order.
class TTrackNumbers {
public:
    TTrackNumbers(const std::vector<std::string_view>& files, int start) {
        int number = start;
        for (std::string_view file : files) {
            numbers_[std::string(file)].push_back(number++);
        }
    }
    int Next(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::deque<int>& numbers = numbers_[path];
        const int number = numbers.front();
        numbers.pop_front();
        return number;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<int>> numbers_;
};

// --from-json and --from-csv: rows of a tag table, each naming a file by "path" and giving
// the fields it holds exactly (an empty text empties the field); a field left out is kept.
struct TTableRow {
    std::string path;
    std::map<const TField*, std::string> fields;  // by key: "Title", ...; the row's texts
    bool absent = false;                          // "Present": false, so no tag to write
};

// The field of a table's column ("Title", any letter case); null for "path", "Id", "Present"
// and the columns of other tags.
const TField* FieldOfKey(std::string_view key) {
    for (const TField& field : kFields) {
        if (Text::SameIgnoringAsciiCase(field.key, key)) {
            return &field;
        }
    }
    return nullptr;
}

// Reads the rows of the array that tag --json prints; gives the problem with the table.
std::optional<std::string> JsonRows(const std::string& text, std::vector<TTableRow>& rows) {
    nlohmann::json array = nlohmann::json::parse(text, nullptr, false);
    if (array.is_discarded() || !array.is_array()) {
        return std::string("--from-json: not a JSON array of objects");
    }
    for (const nlohmann::json& object : array) {
        if (!object.is_object() || !object.contains("path") || !object["path"].is_string()) {
            return std::string("--from-json: each object needs its \"path\"");
        }
        TTableRow row;
        row.path = object["path"].get<std::string>();
        if (object.contains("error")) {
            continue;  // a file tag could not read: nothing to put back
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (const TField* field = FieldOfKey(it.key())) {
                if (!it.value().is_string()) {
                    return "--from-json: \"" + it.key() + "\" of " + row.path + " is no text";
                }
                row.fields[field] = it.value().get<std::string>();
            }
        }
        row.absent = object.contains("Present") && object["Present"] == false;
        rows.push_back(std::move(row));
    }
    return std::nullopt;
}

// The records of CSV text (RFC 4180: fields in double quotes may hold commas, quotes as "",
// and line breaks; a line ends in LF or CR LF).
std::vector<std::vector<std::string>> CsvRecords(const std::string& text) {
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = records.back().back();
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += c == '\r' ? 1 : 0;
            records.emplace_back(1);
        } else {
            field += c;
        }
    }
    if (records.back().size() == 1 && records.back().front().empty()) {
        records.pop_back();  // the end of the last line
    }
    return records;
}

// Reads the rows of the table that tag --csv prints; gives the problem with the table.
std::optional<std::string> CsvRows(const std::string& text, std::vector<TTableRow>& rows) {
    const std::vector<std::vector<std::string>> records = CsvRecords(text);
    if (records.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string>& header = records.front();
    const auto pathColumn = std::find(header.begin(), header.end(), "path");
    if (pathColumn == header.end()) {
        return std::string("--from-csv: the header row names no \"path\" column");
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& record = records[r];
        if (record.size() != header.size()) {
            return "--from-csv: row " + std::to_string(r + 1) + " has " + std::to_string(record.size()) +
                   " fields, the header " + std::to_string(header.size());
        }
        TTableRow row;
        row.path = record[static_cast<std::size_t>(pathColumn - header.begin())];
        for (std::size_t c = 0; c < header.size(); ++c) {
            if (const TField* field = FieldOfKey(header[c])) {
                row.fields[field] = record[c];
            } else if (header[c] == "Present") {
                row.absent = record[c] == "false";
            }
        }
        rows.push_back(std::move(row));
    }
    return std::nullopt;
}

// The exact values of a row as the tag's bytes; gives the reason the row's file is left alone.
std::optional<std::string> TakeRowValues(const TTableRow& row, TWritePlan& plan) {
    for (const auto& [field, text] : row.fields) {
        if (HoldsControlCharacter(text)) {
            return std::string(field->key) + " holds a control character";
        }
        std::string value = TagBytes(text, *plan.page);
        if (field->option == std::string_view("track") && !value.empty()) {
            std::optional<std::string> track = ValidTrack(value);
            if (!track) {
                return "Track '" + text + "' is neither \"-\" nor a number from 1 to 255";
            }
            value = *track;
        } else if (field->option == std::string_view("genre")) {
            std::optional<std::string> genre = value.empty() ? std::optional<std::string>("-") : ValidGenre(value);
            if (!genre) {
                return "unknown genre '" + text + "'";
            }
            value = *genre;
        }
        plan.exact[field] = value;
    }
    return std::nullopt;
}

// The rows by file, taken in argument order (a file named twice is worked on by one name
// after the other).
class TRowsByFile {
public:
    explicit TRowsByFile(std::vector<TTableRow> rows) {
        for (TTableRow& row : rows) {
            std::string path = row.path;
            rows_[path].push_back(std::move(row));
        }
    }
    TTableRow Next(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::deque<TTableRow>& rows = rows_[path];
        TTableRow row = std::move(rows.front());
        rows.pop_front();
        return row;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<TTableRow>> rows_;
};

// The tag table of tag --csv: a header row, then a row per file.
constexpr std::array<const char*, 10> kCsvColumns = {"path",    "Id",      "Title", "Artist", "Album",
                                                     "Year",    "Comment", "Genre", "Track",  "Present"};

// A text as one CSV field: in double quotes, a quote doubled.
void AppendCsvField(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

// What became of one file in write or remove.
struct TOutcome {
    std::optional<std::string> failure;  // the file was left alone (skipped) for this reason
    std::vector<std::string> warnings;   // the file was done; each is named on standard error
    bool changed = false;                // written or removed (or, in a preview, would be)
    TTagData before;                     // the tag before, and the tag after (as stored)
    TTagData after;
};

// Raised inside a write that --strict stops: nothing is written.
struct TStrictStop {
    std::vector<std::string> warnings;
};

// The warnings for one file: each given value cut to its field's width or holding a
// character the code page cannot hold, and a comment shortened for the track.
std::vector<std::string> WarningsOf(const TWritePlan& plan, const TTagData& edited, const TTagData& stored) {
    std::vector<std::string> warnings;
    for (const auto& [field, value] : plan.values) {
        if (value.empty()) {
            continue;
        }
        if (plan.replaced.count(field) != 0) {
            warnings.push_back(std::string(field->option) + " holds a character " + std::string(plan.page->name) +
                               " cannot hold, stored as \"?\"");
        }
        if (field->get(edited).size() < value.size()) {
            warnings.push_back(std::string(field->option) + " cut to " + std::to_string(field->get(edited).size()) +
                               " characters");
        }
    }
    if (stored.Comment.size() < edited.Comment.size()) {
        warnings.push_back("comment shortened to " + std::to_string(stored.Comment.size()) +
                           " characters for the track");
    }
    return warnings;
}

// The fields that differ between two tags: key, old text, new text (UTF-8).
std::vector<std::array<std::string, 3>> Changes(const TTagData& before, const TTagData& after,
                                                const Text::TCodePage& page) {
    std::vector<std::array<std::string, 3>> changes;
    for (const TField& field : kFields) {
        const std::string& old = field.get(before);
        const std::string& now = field.get(after);
        if (old != now) {
            changes.push_back({field.key, TagText(old, page), TagText(now, page)});
        }
    }
    return changes;
}

// The switches of write and remove that say what is shown of each file.
struct TReportStyle {
    bool dryRun = false;
    bool verbose = false;
    bool json = false;
    const char* changedWord = "written";  // "removed" for remove
    const Text::TCodePage* page = &Text::kLatin1;  // the tags' texts are read in
};

// The loop of write and remove: act(path, outcome) does one file (or, in a preview, says
// what it would do). Warnings and failures go to standard error in argument order; with -v
// each file is listed as written, unchanged or skipped; a preview shows each field's old
// and new value; --json gives the same as one array. Gives the exit status.
template <typename Act>
int ReportEachFile(const TCommandLine& line, TOutput& out, const TReportStyle& style, Act act) {
    int status = kExitOk;
    TJsonArrayOutput array(out);
    auto work = [&](const std::string& path, TOutcome& outcome) {
        outcome = TOutcome{};
        try {
            act(path, outcome);
        } catch (const TStrictStop& stop) {
            outcome.warnings = stop.warnings;
            outcome.failure = "not written (--strict)";
        } catch (const std::exception& error) {
            outcome.failure = ReasonOf(error);
        }
    };
    auto report = [&](const std::string& path, const TOutcome& outcome) {
        for (const std::string& warning : outcome.warnings) {
            std::fprintf(stderr, "tagvane-cli: %s: warning: %s\n", path.c_str(), warning.c_str());
        }
        if (outcome.failure) {
            ReportFailure(path, *outcome.failure);
            status = kExitFileFailed;
        }
        // A file that was changed and then failed (its times, its ID3v2 tag) counts as changed.
        const std::string state = outcome.changed ? (style.dryRun ? std::string("would be ") + style.changedWord
                                                                  : std::string(style.changedWord))
                                  : outcome.failure ? "skipped"
                                                    : "unchanged";
        const auto changes = outcome.failure && !outcome.changed ? std::vector<std::array<std::string, 3>>{}
                                                                 : Changes(outcome.before, outcome.after, *style.page);
        if (style.json) {
            nlohmann::ordered_json element{{"path", Text::PathText(path)}, {"result", state}};
            if (outcome.failure) {
                element["error"] = *outcome.failure;
            }
            if (!outcome.warnings.empty()) {
                element["warnings"] = outcome.warnings;
            }
            if (style.dryRun || style.verbose) {
                nlohmann::ordered_json fields = nlohmann::ordered_json::object();
                for (const auto& [key, old, now] : changes) {
                    fields[key] = {{"old", old}, {"new", now}};
                }
                element["changes"] = fields;
            }
            std::string text;
            TJsonArrayOutput::AppendLayout(text, element);
            array.Add(text);
        } else if (style.dryRun) {
            std::string& text = out.Buffer();
            text.append(path).append("\n  ").append(state).append("\n");
            for (const auto& [key, old, now] : changes) {
                text.append("  ").append(key).append(":").append(std::string(9 - std::min<std::size_t>(key.size() + 1, 8), ' '));
                text.append(Text::ShownText(old)).append(" \u2192 ").append(Text::ShownText(now)).append("\n");
            }
            out.Written();
        } else if (style.verbose) {
            out.Add(state + ": " + path + "\n");
        }
    };
    // A preview changes nothing, so a file named twice need not wait for its other name.
    ForEachInOrder<TOutcome>(line.files, line.jobs, !style.dryRun, work, report);
    if (style.json) {
        array.Close();
    }
    return status;
}

TReportStyle StyleOf(const TCommandLine& line, const char* changedWord) {
    TReportStyle style;
    style.dryRun = line.values.count("dry-run") != 0;
    style.verbose = line.values.count("verbose") != 0;
    style.json = line.values.count("json") != 0;
    style.changedWord = changedWord;
    style.page = &PageOf(line);
    return style;
}

// Why the file, which is there, may not be written now, if it may not; changes nothing.
std::optional<std::string> WriteRefusal(const std::string& path, bool clearReadOnly) {
    const bool writable = clearReadOnly ? MP3Tools::CanMakeWritable(path) : Platform::PathWritable(path);
    return writable ? std::nullopt : std::optional<std::string>(NotWritable(clearReadOnly));
}

}  // namespace

int RunTag(const TCommandLine& line, TOutput& out) {
    if (line.values.count("csv") != 0 && (line.values.count("json") != 0 || line.values.count("format") != 0)) {
        return UsageError("tag", "--csv goes with neither --json nor --format");
    }
    std::optional<TFormat> format;
    if (auto problem = TakeFormat<TBothTags>(line, JsonTag, format)) {
        return UsageError("tag", *problem);
    }
    const Text::TCodePage& page = PageOf(line);
    auto read = [&page](const std::string& path, TBothTags& tags) {
        tags.page = &page;
        return ReadOne(path, tags);
    };
    if (line.values.count("csv") != 0) {
        // The table write --from-csv takes back: the header, then one row per file read.
        for (const char* column : kCsvColumns) {
            out.Buffer() += column;
            out.Buffer() += column == kCsvColumns.back() ? "\n" : ",";
        }
        out.Written();
        auto row = [&](std::string& rowText, const std::string& path, const TBothTags& tags) {
            nlohmann::ordered_json element{{"path", Text::PathText(path)}};
            JsonTag(element, tags);
            for (const char* column : kCsvColumns) {
                const nlohmann::ordered_json& value = element[column];
                if (value.is_string()) {
                    AppendCsvField(rowText, value.get<std::string>());
                } else {
                    rowText += value.dump();
                }
                rowText += column == kCsvColumns.back() ? "\n" : ",";
            }
        };
        return ShowEachFile<TBothTags>(line.files, out, false, line.jobs, read, row, JsonTag, nullptr, false);
    }
    return ShowEachFile<TBothTags>(line.files, out, line.values.count("json") != 0, line.jobs, read, AppendPlainTag,
                                   JsonTag, format ? &*format : nullptr);
}

// Reads --number-tracks[=START] into start (empty without it); gives the problem to
// report as a usage error.
std::optional<std::string> TakeNumbering(const TCommandLine& line, const TWritePlan& plan, std::optional<int>& start) {
    auto it = line.values.find("number-tracks");
    if (it == line.values.end()) {
        return std::nullopt;
    }
    const std::string& text = it->second;
    std::optional<std::string> first = text.empty() ? std::optional<std::string>("1") : ValidTrack(text);
    if (!first || *first == "-") {
        return "--number-tracks takes a number from 1 to 255 to start from, not '" + text + "'";
    }
    start = std::stoi(*first);
    const TField* track = FieldNamed("track");
    if (plan.values.count(track) != 0 ||
        std::find(plan.cleared.begin(), plan.cleared.end(), track) != plan.cleared.end()) {
        return std::string("--number-tracks and --track (or --clear track) do not go together");
    }
    if (*start + static_cast<long long>(line.files.size()) - 1 > 255) {
        return "--number-tracks: " + std::to_string(line.files.size()) + " files from " + std::to_string(*start) +
               " go past track 255";
    }
    return std::nullopt;
}

// Reads --from-name [PATTERN] into pattern (empty without it); gives the problem to report
// as a usage error.
std::optional<std::string> TakeNamePattern(const TCommandLine& line, const TWritePlan& plan,
                                           std::optional<TNamePattern>& pattern) {
    auto it = line.values.find("from-name");
    if (it == line.values.end()) {
        return std::nullopt;
    }
    pattern.emplace();
    if (auto problem = pattern->Parse(it->second)) {
        return problem;
    }
    for (const TField* field : pattern->Fields()) {
        if (plan.values.count(field) != 0 ||
            std::find(plan.cleared.begin(), plan.cleared.end(), field) != plan.cleared.end()) {
            return std::string("--") + field->option + " is both given and taken from the name";
        }
    }
    if (line.values.count("number-tracks") != 0 &&
        std::find(pattern->Fields().begin(), pattern->Fields().end(), FieldNamed("track")) != pattern->Fields().end()) {
        return std::string("--number-tracks and %{track} in --from-name do not go together");
    }
    return std::nullopt;
}

// Reads the tag table of --from-json or --from-csv into rows (empty without either); gives
// the problem to report as a usage error.
std::optional<std::string> TakeTable(const TCommandLine& line, std::optional<std::vector<TTableRow>>& rows) {
    const auto json = line.values.find("from-json");
    const auto csv = line.values.find("from-csv");
    if (json == line.values.end() && csv == line.values.end()) {
        return std::nullopt;
    }
    if (json != line.values.end() && csv != line.values.end()) {
        return std::string("--from-json and --from-csv do not go together");
    }
    if (!line.files.empty()) {
        return "the table names the files: no FILE goes with it, not '" + std::string(line.files.front()) + "'";
    }
    std::string text;
    if (auto problem = ReadWhole(json != line.values.end() ? json->second : csv->second, text)) {
        return problem;
    }
    rows.emplace();
    return json != line.values.end() ? JsonRows(text, *rows) : CsvRows(text, *rows);
}

int RunWrite(const TCommandLine& given, TOutput& out) {
    std::optional<std::vector<TTableRow>> tableRows;
    if (auto problem = TakeTable(given, tableRows)) {
        return UsageError("write", *problem);
    }
    // With a table its rows name the files.
    TCommandLine tableLine;
    if (tableRows) {
        tableLine = given;
        for (const TTableRow& row : *tableRows) {
            tableLine.ownedFiles.push_back(row.path);
        }
        tableLine.files.assign(tableLine.ownedFiles.begin(), tableLine.ownedFiles.end());
    }
    const TCommandLine& line = tableRows ? tableLine : given;
    std::optional<TRowsByFile> rowsByFile;
    if (tableRows) {
        rowsByFile.emplace(std::move(*tableRows));
    }
    TWritePlan plan;
    const bool fromId3v2 = line.values.count("from-id3v2") != 0;
    const bool perFile = line.values.count("number-tracks") != 0 || line.values.count("from-name") != 0 ||
                         rowsByFile.has_value();
    if (auto problem = TakePlan(line, plan, fromId3v2 || perFile)) {
        return UsageError("write", *problem);
    }
    std::optional<int> firstTrack;
    if (auto problem = TakeNumbering(line, plan, firstTrack)) {
        return UsageError("write", *problem);
    }
    std::optional<TNamePattern> namePattern;
    if (auto problem = TakeNamePattern(line, plan, namePattern)) {
        return UsageError("write", *problem);
    }
    std::optional<TTrackNumbers> trackNumbers;
    if (firstTrack) {
        trackNumbers.emplace(line.files, *firstTrack);
    }
    const bool clearReadOnly = line.values.count("clear-read-only") != 0;
    const bool force = line.values.count("force") != 0;
    const bool strict = line.values.count("strict") != 0;
    const bool preserveTimes = line.values.count("preserve-times") != 0;
    const bool updateId3v2 = line.values.count("id3v2") != 0;
    const TReportStyle style = StyleOf(line, "written");
    // The file's own values: its ID3v1 tag, or its ID3v2 tag's with --from-id3v2 and for a
    // file without an ID3v1 block; nothing when --from-id3v2 finds no readable ID3v2 tag.
    auto own = [&](const TTagData& existing, const TId3v2Tag& tag) -> std::optional<TTagData> {
        const bool readable = tag.State == TId3v2State::Readable;
        if (fromId3v2 && !readable) {
            return std::nullopt;
        }
        return fromId3v2 || (!existing.Present && readable) ? MP3Tools::Id3v2AsId3v1(tag, *plan.page) : existing;
    };
    // The tag as it would be stored, and its warnings; --strict stops the write on any.
    auto edit = [&](const TTagData& existing, const TTagData& ownValues, const TWritePlan& filePlan,
                    TOutcome& outcome) {
        const TTagData edited = filePlan.Edited(ownValues);
        const TTagData stored = MP3Tools::StoredTag(edited);
        std::vector<std::string> warnings = WarningsOf(filePlan, edited, stored);
        if (strict && !warnings.empty()) {
            throw TStrictStop{std::move(warnings)};
        }
        outcome.warnings = std::move(warnings);
        outcome.before = existing;
        outcome.after = stored;
        return edited;
    };
    auto noId3v2 = [](TId3v2State state) {
        return std::string(state == TId3v2State::Unreadable ? "ID3v2 tag unreadable, left unchanged"
                                                             : "no ID3v2 tag, left unchanged");
    };
    TJournal journal("write", line);
    const int status = ReportEachFile(line, out, style, [&](const std::string& path, TOutcome& outcome) {
        // Taken before the first read, as the reads of this run count as its access.
        TimesKept times(path, preserveTimes && !style.dryRun);
        // The plan of this file: the options' values, its number and its name's values.
        std::optional<TWritePlan> ownPlan;
        if (perFile) {
            ownPlan = plan;
            if (trackNumbers) {
                ownPlan->values[FieldNamed("track")] = std::to_string(trackNumbers->Next(path));
            }
            if (rowsByFile) {
                const TTableRow row = rowsByFile->Next(path);
                const bool empty = std::all_of(row.fields.begin(), row.fields.end(),
                                               [](const auto& field) { return field.second.empty(); });
                if (row.absent && empty) {
                    return;  // a file without a tag stays without one
                }
                if ((outcome.failure = TakeRowValues(row, *ownPlan))) {
                    return;
                }
            }
            if (namePattern) {
                auto values = namePattern->Match(path);
                if (!values) {
                    outcome.failure = "the name does not match the --from-name pattern, left unchanged";
                    return;
                }
                if ((outcome.failure = TakeNameValues(*values, *ownPlan))) {
                    return;
                }
            }
        }
        const TWritePlan& filePlan = ownPlan ? *ownPlan : plan;
        if (auto refused = force ? std::nullopt : NotMp3Reason(path)) {
            outcome.failure = refused;
            return;
        }
        if (style.dryRun) {
            TTagData existing;
            TId3v2Tag id3v2;
            if (!MP3Tools::ReadTagsIfFile(existing, id3v2, path)) {
                outcome.failure = OpenFailure(path);
                return;
            }
            if ((outcome.failure = WriteRefusal(path, clearReadOnly))) {
                return;
            }
            std::optional<TTagData> ownValues = own(existing, id3v2);
            if (!ownValues) {
                outcome.failure = noId3v2(id3v2.State);
                return;
            }
            edit(existing, *ownValues, filePlan, outcome);
            // The file holds that tag already when it reads back the same from a "TAG" block.
            outcome.changed = !existing.Present || existing.Id != "TAG" || !Changes(existing, outcome.after, *plan.page).empty();
            return;
        }
        TId3v2State id3v2 = TId3v2State::None;
        MP3Tools::TId3v2Carry carry;
        carry.Update = updateId3v2;
        carry.Page = plan.page;
        TJournal::TFileRecord record = journal.File(path);
        auto result = MP3Tools::UpdateTagBesideId3v2(
            path, clearReadOnly,
            [&](const TTagData& existing, const TId3v2Tag& tag) -> std::optional<TTagData> {
                id3v2 = tag.State;
                std::optional<TTagData> ownValues = own(existing, tag);
                return ownValues ? std::optional<TTagData>(edit(existing, *ownValues, filePlan, outcome))
                                 : std::nullopt;
            },
            &carry, true, record.Watch());
        if (result == MP3Tools::TUpdateResult::NoFile) {
            outcome.failure = OpenFailure(path);
        } else if (result == MP3Tools::TUpdateResult::NotWritable) {
            outcome.failure = NotWritable(clearReadOnly);
        } else if (result == MP3Tools::TUpdateResult::Kept) {
            outcome.failure = noId3v2(id3v2);
        } else if (carry.Refused != MP3Tools::TId3v2Refusal::None) {
            outcome.failure = "ID3v2 not updated: " + std::string(MP3Tools::Id3v2RefusalReason(carry.Refused));
        }
        outcome.changed = result == MP3Tools::TUpdateResult::Written;
        if (!times.PutBack() && !outcome.failure) {
            outcome.failure = "written, but its times could not be put back";
        }
        record.Done();
    });
    journal.Finish();
    return status;
}

int RunRemove(const TCommandLine& line, TOutput& out) {
    const bool clearReadOnly = line.values.count("clear-read-only") != 0;
    const bool force = line.values.count("force") != 0;
    const bool preserveTimes = line.values.count("preserve-times") != 0;
    const TReportStyle style = StyleOf(line, "removed");
    TJournal journal("remove", line);
    const int status = ReportEachFile(line, out, style, [&](const std::string& path, TOutcome& outcome) {
        TimesKept times(path, preserveTimes && !style.dryRun);
        if (auto refused = force ? std::nullopt : NotMp3Reason(path)) {
            outcome.failure = refused;
            return;
        }
        // TagPresent raises the open's own error for a path that names no file.
        if (!MP3Tools::TagPresent(path)) {
            times.PutBack();  // the look counts as an access
            return;           // no tag to remove: unchanged
        }
        MP3Tools::ReadTag(outcome.before, path);
        if (style.dryRun) {
            outcome.failure = WriteRefusal(path, clearReadOnly);
            outcome.changed = !outcome.failure;
            return;
        }
        // RemoveTag also gives false when another writer took the block off first: only a
        // file that still may not be written failed.
        TJournal::TFileRecord record = journal.File(path);
        if (MP3Tools::RemoveTag(path, clearReadOnly, record.Watch())) {
            outcome.changed = true;
            if (!times.PutBack()) {
                outcome.failure = "tag removed, but its times could not be put back";
            }
            record.Done();
        } else if (!MP3Tools::EnsureWritable(path, false)) {
            outcome.failure = NotWritable(clearReadOnly);
        }
    });
    journal.Finish();
    return status;
}

int RunGenres(const TCommandLine&, TOutput& out) {
    for (std::size_t i = 0; i + 1 < MP3Tools::GenreNames.size(); ++i) {
        out.Add(std::to_string(i) + "\t" + std::string(MP3Tools::GenreNames[i]) + "\n");
    }
    return kExitOk;
}

}  // namespace Cli
