// The renames of one run (rename, and undo of one), done so that no file that stays is ever
// replaced while a name that another file of the run leaves is fair to take: a file whose
// new name is held by another file that moves goes after that file, and a ring of them (two
// files that swap names, or more) goes through a temporary name in a file's own folder.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Cli {

// The part of path up to and including its last folder separator; empty for a bare name.
std::string FolderOf(const std::string& path);

class TRenameSteps {
public:
    enum class TState {
        Planned,  // to be renamed
        Done,     // renamed
        Held,     // its new name is held by a file that stays (found by Plan, or taken meanwhile)
        Failed,   // the system refused a rename: Reason says why
    };

    // One file's rename, from its name now to its new one; gives its number (from 0, in the
    // order added).
    std::size_t Add(std::string from, std::string to);
    // Finds each rename whose new name is held by a file that stays (a file outside the set,
    // or one whose own rename is held) and orders the others.
    void Plan();
    // Renames the files Plan left Planned, in its order. prepare(i) runs just before file i
    // takes its new name; parked(i, name) once file i is under a temporary name.
    void Run(const std::function<void(std::size_t)>& prepare,
             const std::function<void(std::size_t, const std::string&)>& parked);

    std::size_t Size() const { return moves_.size(); }
    const std::string& From(std::size_t i) const { return moves_[i].from; }
    const std::string& To(std::size_t i) const { return moves_[i].to; }
    TState State(std::size_t i) const { return moves_[i].state; }
    // Where file i is now: its new name once Done, else its old one, or a temporary name when
    // it could take neither back.
    const std::string& At(std::size_t i) const { return moves_[i].at; }
    const std::string& Reason(std::size_t i) const { return moves_[i].reason; }

private:
    static constexpr std::size_t kFree = static_cast<std::size_t>(-1);   // nothing holds the new name
    static constexpr std::size_t kStays = static_cast<std::size_t>(-2);  // a file that stays holds it

    struct TMove {
        std::string from;
        std::string to;
        std::string at;
        TState state = TState::Planned;
        std::string reason;
        std::size_t holder = kFree;  // the move whose file holds the new name now
    };
    struct TStep {
        std::size_t move;
        bool park;  // to a temporary name, out of a ring's way
    };

    void Park(TMove& move, const std::function<void(std::size_t, const std::string&)>& parked, std::size_t i);
    void Finish(TMove& move);

    std::vector<TMove> moves_;
    std::vector<TStep> steps_;
};

}  // namespace Cli
