// rename: each file named from its tag by a pattern.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/MP3Tools.h"
#include "cli/Commands.h"
#include "cli/Journal.h"
#include "cli/Output.h"
#include "cli/RenameSteps.h"
#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "platform/PathStyle.h"
#include "services/TagCodePage.h"
#include "text/Ascii.h"
#include "text/Text.h"

namespace Cli {

using MP3Tools::TTagData;

namespace {

// What separates folders in a pattern, and the separator a new name is written with.
constexpr std::string_view kSeparators = Platform::kFolderSeparators;
constexpr char kSeparator = Platform::kFolderSeparator;

// The keys of a pattern, each with its field of the tag.
struct TKey {
    const char* name;
    const std::string& (*get)(const TTagData&);
};

const std::vector<TKey>& Keys() {
    static const std::vector<TKey> keys = {
        {"title", [](const TTagData& t) -> const std::string& { return t.Title; }},
        {"artist", [](const TTagData& t) -> const std::string& { return t.Artist; }},
        {"album", [](const TTagData& t) -> const std::string& { return t.Album; }},
        {"year", [](const TTagData& t) -> const std::string& { return t.Year; }},
        {"track", [](const TTagData& t) -> const std::string& { return t.Track; }},
        {"comment", [](const TTagData& t) -> const std::string& { return t.Comment; }},
        {"genre", [](const TTagData& t) -> const std::string& { return t.Genre; }},
    };
    return keys;
}

// A piece of a pattern: literal text, or a key with the width its value is padded to with
// leading zeros.
struct TPiece {
    std::string text;
    const TKey* key = nullptr;
    std::size_t width = 0;
};

// A character that a file name cannot hold on Windows (and "/", which Linux refuses), or a
// control character, becomes "_" in every name, so a name made here works on both systems.
bool ForbiddenInName(unsigned char c) {
    return c < 0x20 || c == 0x7F || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string Sanitized(std::string text) {
    for (char& c : text) {
        if (ForbiddenInName(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return text;
}

// The text of a key's field: the tag's bytes read in the page, as UTF-8; "no genre" and "no
// track" ("-") are empty.
std::string ValueOf(const TPiece& piece, const TTagData& tag, const Text::TCodePage& page) {
    std::string value = Text::Decode(piece.key->get(tag), page);
    if (value == "-" && (piece.key->get == Keys()[4].get || piece.key->get == Keys()[6].get)) {
        value.clear();
    }
    if (!value.empty() && value.size() < piece.width) {  // no track stays empty
        value.insert(0, piece.width - value.size(), '0');
    }
    return Sanitized(value);
}

// The file's extension with its dot (".mp3"), empty when the name has none; a name that only
// begins with a dot has none.
std::string ExtensionOf(const std::string& path) {
    const std::string name = path.substr(FolderOf(path).size());
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// Where a name points, for telling two names of one place apart: the absolute path without
// "." and ".."; on Windows in one letter case, as its file systems compare names.
std::string PlaceOf(const std::string& path) {
    std::error_code error;
    std::filesystem::path place = std::filesystem::absolute(std::filesystem::u8path(path), error).lexically_normal();
    const std::u8string text = place.generic_u8string();
    std::string key(text.begin(), text.end());
    if (Platform::kNamesIgnoreCase) {
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    }
    return key;
}

// The step of a file that is not renamed.
constexpr std::size_t kNoStep = static_cast<std::size_t>(-1);

// One file's rename: the name given, the new one (in the same spelling of its folder), and
// the reason it cannot be done.
struct TRename {
    std::string from;
    std::string to;
    std::optional<std::string> failure;
};

// A rename pattern: literal text and the keys %{title}, %{artist}, %{album}, %{year},
// %{track}, %{comment}, %{genre} (in any letter case; %{track:02} pads with zeros).
class TRenamePattern {
public:
    // Gives the problem to report as a usage error, if any.
    std::optional<std::string> Parse(std::string_view pattern);
    // The name (without the extension) the pattern gives for tag, whose texts are in page,
    // relative to the file's folder.
    std::string NameFor(const TTagData& tag, const Text::TCodePage& page) const;

private:
    std::vector<TPiece> pieces_;
};

// Does the renames that steps planned, in their turn, and journals where each file went
// (entryOf: each step's number in the journal). The folders a new name needs are made when
// missing, and go again when the file then keeps its old name.
void RenameInTurn(TRenameSteps& steps, const std::vector<std::size_t>& entryOf, TJournal& journal) {
    std::vector<std::vector<std::string>> made(steps.Size());
    auto prepare = [&](std::size_t step) {
        const std::string folder = FolderOf(steps.To(step));
        if (folder.size() > FolderOf(steps.From(step)).size()) {
            Platform::MakeFolders(folder.substr(0, folder.size() - 1), made[step]);
            for (const std::string& madeFolder : made[step]) {
                journal.MadeFolder(madeFolder);
            }
        }
    };
    auto parked = [&](std::size_t step, const std::string& name) { journal.Parked(entryOf[step], name); };
    steps.Run(prepare, parked);
    for (std::size_t step = 0; step < steps.Size(); ++step) {
        if (entryOf[step] != kNoStep) {
            journal.Renamed(entryOf[step], steps.At(step));
        }
        if (steps.State(step) != TRenameSteps::TState::Done) {
            for (auto it = made[step].rbegin(); it != made[step].rend(); ++it) {
                try {
                    Platform::RemoveEmptyFolder(*it);
                } catch (const Platform::EFileError&) {
                    // It stays, empty: the file keeping its name is what the run reports.
                }
            }
        }
    }
}

}  // namespace

std::optional<std::string> TRenamePattern::Parse(std::string_view pattern) {
    pieces_.clear();
    std::string literal;
    auto endLiteral = [&] {
        if (!literal.empty()) {
            pieces_.push_back({literal, nullptr, 0});
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (pattern.substr(i, 2) != "%{") {
            // The pattern's own folder separators stay; anything else a name cannot hold is "_".
            const bool separator = kSeparators.find(c) != std::string_view::npos;
            literal += separator ? kSeparator : (ForbiddenInName(static_cast<unsigned char>(c)) ? '_' : c);
            continue;
        }
        const std::size_t close = pattern.find('}', i);
        std::string_view inside =
            close == std::string_view::npos ? std::string_view() : pattern.substr(i + 2, close - i - 2);
        std::size_t width = 0;
        if (const std::size_t colon = inside.find(':'); colon != std::string_view::npos) {
            const std::string_view digits = inside.substr(colon + 1);
            inside = inside.substr(0, colon);
            if (digits.size() < 2 || digits.size() > 3 || digits[0] != '0' ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char d) { return std::isdigit(d); })) {
                return "rename: a key's width is written ':0N', as in %{track:02}, not '" + std::string(digits) + "'";
            }
            width = std::stoul(std::string(digits.substr(1)));
        }
        const TKey* key = nullptr;
        for (const TKey& candidate : Keys()) {
            if (close != std::string_view::npos && Text::SameIgnoringAsciiCase(candidate.name, inside)) {
                key = &candidate;
            }
        }
        if (key == nullptr) {
            return "rename takes %{title}, %{artist}, %{album}, %{year}, %{comment}, %{genre} and %{track} in its "
                   "pattern, not '" + std::string(pattern.substr(i)) + "'";
        }
        endLiteral();
        pieces_.push_back({"", key, width});
        i = close;
    }
    endLiteral();
    if (std::none_of(pieces_.begin(), pieces_.end(), [](const TPiece& piece) { return piece.key != nullptr; })) {
        return std::string("rename: the pattern names no field");
    }
    return std::nullopt;
}

std::string TRenamePattern::NameFor(const TTagData& tag, const Text::TCodePage& page) const {
    std::string name;
    for (const TPiece& piece : pieces_) {
        name += piece.key != nullptr ? ValueOf(piece, tag, page) : piece.text;
    }
    // A part of the path that would be empty, "." or ".." is "_": the name goes down into
    // the pattern's folders only, never up or to the root.
    std::string safe;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find(kSeparator, start), name.size());
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            part = "_";
        }
        safe += (start == 0 ? "" : std::string(1, kSeparator)) + part;
        start = end + 1;
    }
    return safe;
}

int RunRename(const TCommandLine& line, TOutput& out) {
    TRenamePattern pattern;
    if (auto problem = pattern.Parse(line.values.at("pattern"))) {
        return UsageError("rename", *problem);
    }
    const bool dryRun = line.values.count("dry-run") != 0;
    const bool verbose = line.values.count("verbose") != 0;
    const bool json = line.values.count("json") != 0;
    const bool force = line.values.count("force") != 0;
    // The tags' texts are read in --code-page, else the stored setting's page.
    const Text::TCodePage& page = line.codePage != nullptr ? *line.codePage : TagCodePage::Stored();

    // Every new name first, so a clash renames nothing.
    std::vector<TRename> renames;
    std::vector<std::string> identities;
    for (std::string_view file : line.files) {
        TRename rename{std::string(file), std::string(), std::nullopt};
        const std::optional<std::string> identity = Platform::FileIdentity(rename.from);
        if (identity && std::find(identities.begin(), identities.end(), *identity) != identities.end()) {
            continue;  // the same file named again
        }
        TTagData tag;
        try {
            if (auto refused = force ? std::nullopt : NotMp3Reason(rename.from)) {
                rename.failure = refused;
            } else if (!MP3Tools::ReadTagIfFile(tag, rename.from)) {
                rename.failure = OpenFailure(rename.from);
            } else if (!tag.Present) {
                rename.failure = "no tag to name it by, left alone";
            } else {
                rename.to = FolderOf(rename.from) + pattern.NameFor(tag, page) + ExtensionOf(rename.from);
            }
        } catch (const std::exception& error) {
            rename.failure = ReasonOf(error);
        }
        if (identity) {
            identities.push_back(*identity);
        }
        renames.push_back(std::move(rename));
    }
    std::map<std::string, const TRename*> places;
    bool clash = false;
    for (TRename& rename : renames) {
        if (rename.failure) {
            continue;
        }
        auto [it, first] = places.try_emplace(PlaceOf(rename.to), &rename);
        if (!first) {
            std::fprintf(stderr, "tagvane-cli: %s and %s would both be named %s: nothing renamed\n",
                         it->second->from.c_str(), rename.from.c_str(), rename.to.c_str());
            clash = true;
        }
    }
    if (clash) {
        return kExitFileFailed;
    }

    // The renames in the order that frees each new name before its turn; a new name held by
    // a file that stays is refused.
    TRenameSteps steps;
    std::vector<std::size_t> stepOf(renames.size(), kNoStep);
    for (std::size_t i = 0; i < renames.size(); ++i) {
        if (!renames[i].failure && renames[i].to != renames[i].from) {
            stepOf[i] = steps.Add(renames[i].from, renames[i].to);
        }
    }
    steps.Plan();

    TJournal journal("rename", line);
    std::vector<std::pair<std::string, std::string>> planned;
    std::vector<std::size_t> entryOf(steps.Size(), kNoStep);  // a step's number in the journal
    for (std::size_t i = 0; i < renames.size(); ++i) {
        if (stepOf[i] != kNoStep && steps.State(stepOf[i]) == TRenameSteps::TState::Planned) {
            entryOf[stepOf[i]] = planned.size();
            planned.emplace_back(renames[i].from, renames[i].to);
        }
    }
    if (!dryRun && !planned.empty()) {
        journal.BeforeRenames(planned);
        RenameInTurn(steps, entryOf, journal);
    }

    int status = kExitOk;
    TJsonArrayOutput array(out);
    for (std::size_t i = 0; i < renames.size(); ++i) {
        TRename& rename = renames[i];
        const bool same = !rename.failure && rename.to == rename.from;
        if (const std::size_t step = stepOf[i]; step != kNoStep) {
            // A file of a ring that could take neither its new name nor its old one back is
            // named under the temporary name it holds.
            const TRenameSteps::TState state = steps.State(step);
            const bool stranded = steps.At(step) != rename.from;
            if (state == TRenameSteps::TState::Held) {
                rename.failure = "would replace " + rename.to + (stranded ? "" : ", left alone");
            } else if (state == TRenameSteps::TState::Failed) {
                rename.failure = steps.Reason(step);
            }
            if (rename.failure && stranded) {
                *rename.failure += "; its old name is taken too, so it is now named " + steps.At(step);
            }
        }
        if (rename.failure) {
            ReportFailure(rename.from, *rename.failure);
            status = kExitFileFailed;
        }
        // Shown as write and remove show a file: its state, and the name as a changed field.
        const std::string state = rename.failure ? "skipped"
                                  : same         ? "unchanged"
                                  : dryRun       ? "would be renamed"
                                                 : "renamed";
        const bool changed = !rename.failure && !same;
        if (json) {
            nlohmann::ordered_json element{{"path", Text::PathText(rename.from)}, {"result", state}};
            if (!rename.to.empty()) {
                element["new"] = Text::PathText(rename.to);
            }
            if (rename.failure) {
                element["error"] = *rename.failure;
            }
            std::string text;
            TJsonArrayOutput::AppendLayout(text, element);
            array.Add(text);
        } else if (dryRun || verbose) {
            out.Add(state + ": " + rename.from + (changed ? " \u2192 " + rename.to : std::string()) + "\n");
        }
    }
    if (json) {
        array.Close();
    }
    journal.Finish();
    return status;
}

}  // namespace Cli
