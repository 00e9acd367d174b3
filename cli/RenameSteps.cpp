#include "cli/RenameSteps.h"

#include <deque>
#include <optional>
#include <unordered_map>

#include "cli/Output.h"
#include "platform/File.h"
#include "platform/PathStyle.h"

namespace Cli {

namespace {

// A temporary name is tried with the numbers 1 to this one: a name taken (left by a run that
// was stopped, or another program's) takes the next.
constexpr int kTemporaryNames = 1000;

}  // namespace

std::string FolderOf(const std::string& path) {
    static const std::string ends = std::string(Platform::kPathSeparators) + "/";
    const std::size_t cut = path.find_last_of(ends);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::size_t TRenameSteps::Add(std::string from, std::string to) {
    TMove move;
    move.at = from;
    move.from = std::move(from);
    move.to = std::move(to);
    moves_.push_back(std::move(move));
    return moves_.size() - 1;
}

void TRenameSteps::Plan() {
    steps_.clear();
    // Which file holds each new name: the files are told apart by what makes them one file, so
    // two spellings of a name (and, on Windows, a new letter case of a file's own) are one.
    std::unordered_map<std::string, std::size_t> moving;
    std::vector<std::optional<std::string>> identities;
    for (std::size_t i = 0; i < moves_.size(); ++i) {
        identities.push_back(Platform::FileIdentity(moves_[i].from));
        if (identities.back()) {
            moving.emplace(*identities.back(), i);
        }
    }
    for (std::size_t i = 0; i < moves_.size(); ++i) {
        TMove& move = moves_[i];
        if (!Platform::FileExists(move.to)) {
            continue;  // kFree; a name taken meanwhile is refused by the rename itself
        }
        const std::optional<std::string> identity = Platform::FileIdentity(move.to);
        if (identity && identity == identities[i]) {
            continue;  // the file's own name in another spelling
        }
        auto it = identity ? moving.find(*identity) : moving.end();
        move.holder = it == moving.end() ? kStays : it->second;
    }

    // A rename is held when its chain of holders ends at a file that stays; a chain that ends
    // at a free name, or comes round to itself, frees each name in its turn.
    enum class TFound { Unknown, Free, Held };
    std::vector<TFound> found(moves_.size(), TFound::Unknown);
    std::vector<bool> onPath(moves_.size(), false);
    for (std::size_t i = 0; i < moves_.size(); ++i) {
        std::vector<std::size_t> path;
        TFound result = TFound::Free;
        for (std::size_t at = i;;) {
            if (found[at] != TFound::Unknown) {
                result = found[at];
                break;
            }
            if (onPath[at]) {
                break;  // a ring
            }
            onPath[at] = true;
            path.push_back(at);
            if (moves_[at].holder == kFree || moves_[at].holder == kStays) {
                result = moves_[at].holder == kFree ? TFound::Free : TFound::Held;
                break;
            }
            at = moves_[at].holder;
        }
        for (std::size_t at : path) {
            found[at] = result;
            onPath[at] = false;
        }
    }

    // The order: a rename once its new name is free; when only rings are left, one file of a
    // ring goes to a temporary name, which frees its name for the rest of the ring, and takes
    // its new name last.
    std::vector<std::vector<std::size_t>> waiting(moves_.size());  // by the move holding their name
    std::deque<std::size_t> ready;
    for (std::size_t i = 0; i < moves_.size(); ++i) {
        if (found[i] == TFound::Held) {
            moves_[i].state = TState::Held;
        } else if (moves_[i].holder == kFree) {
            ready.push_back(i);
        } else {
            waiting[moves_[i].holder].push_back(i);
        }
    }
    std::vector<bool> placed(moves_.size(), false), parked(moves_.size(), false);
    auto release = [&](std::size_t i) { ready.insert(ready.end(), waiting[i].begin(), waiting[i].end()); };
    std::size_t next = 0;  // the first move that may still be waiting in a ring
    std::vector<std::size_t> seen(moves_.size(), 0);
    std::size_t stamp = 0;
    for (;;) {
        while (!ready.empty()) {
            const std::size_t i = ready.front();
            ready.pop_front();
            steps_.push_back({i, false});
            placed[i] = true;
            if (!parked[i]) {
                release(i);  // a parked file freed its name already
            }
        }
        while (next < moves_.size() && (placed[next] || parked[next] || moves_[next].state == TState::Held)) {
            ++next;
        }
        if (next == moves_.size()) {
            break;
        }
        // What waits now waits on another waiting move: following the holders comes round
        // into a ring.
        ++stamp;
        std::size_t ring = next;
        while (seen[ring] != stamp) {
            seen[ring] = stamp;
            ring = moves_[ring].holder;
        }
        steps_.push_back({ring, true});
        parked[ring] = true;
        release(ring);
    }
}

void TRenameSteps::Park(TMove& move, const std::function<void(std::size_t, const std::string&)>& parked,
                        std::size_t i) {
    const std::string base = FolderOf(move.from) + ".tagvane-rename-";
    try {
        for (int n = 1; n <= kTemporaryNames; ++n) {
            const std::string name = base + std::to_string(n);
            if (Platform::RenameFileNoReplace(move.at, name)) {
                move.at = name;
                parked(i, name);
                return;
            }
        }
        move.state = TState::Failed;
        move.reason = "no free temporary name in its folder, left alone";
    } catch (const Platform::EFileError& error) {
        move.state = TState::Failed;
        move.reason = ReasonOf(error);
    }
}

void TRenameSteps::Finish(TMove& move) {
    try {
        if (Platform::RenameFileNoReplace(move.at, move.to)) {
            move.at = move.to;
            move.state = TState::Done;
            return;
        }
        move.state = TState::Held;  // taken meanwhile
    } catch (const Platform::EFileError& error) {
        // A missing folder on the new name's way, not the file, when the file is there.
        const bool folderMissing = error.Missing() && Platform::FileExists(move.at);
        move.state = TState::Failed;
        move.reason = folderMissing ? "no folder " + FolderOf(move.to) : ReasonOf(error);
    }
    if (move.at != move.from) {
        // Out of a ring's way but not into its new name: back to its old one when that is free.
        try {
            if (Platform::RenameFileNoReplace(move.at, move.from)) {
                move.at = move.from;
            }
        } catch (const Platform::EFileError&) {
        }
    }
}

void TRenameSteps::Run(const std::function<void(std::size_t)>& prepare,
                       const std::function<void(std::size_t, const std::string&)>& parked) {
    for (const TStep& step : steps_) {
        TMove& move = moves_[step.move];
        if (move.state != TState::Planned) {
            continue;  // a park that failed: the file kept its name
        }
        if (step.park) {
            Park(move, parked, step.move);
        } else {
            prepare(step.move);
            Finish(move);
        }
    }
}

}  // namespace Cli
