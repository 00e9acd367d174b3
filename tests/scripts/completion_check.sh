#!/usr/bin/env bash
# Checks the shell completion of tagvane-cli: the bash one, loaded into bash, completes the
# commands, each command's options, the fields of --clear, the genres of --genre (from the
# built program), the keys of a rename pattern, the runs of undo and MP3 files; the zsh one
# is valid zsh and names every command and option that the program's help names.
# Usage: completion_check.sh BUILD_DIR SOURCE_DIR. Exits 77 when bash or the program is missing.
set -uo pipefail

build="${1:?usage: completion_check.sh BUILD_DIR SOURCE_DIR}"
source_dir="${2:?usage: completion_check.sh BUILD_DIR SOURCE_DIR}"
build="$(cd "$build" && pwd)"
source_dir="$(cd "$source_dir" && pwd)"
cli="$build/cli/tagvane-cli"
bash_completion="$source_dir/data/completion/tagvane-cli.bash"
zsh_completion="$source_dir/data/completion/_tagvane-cli"
[ -x "$cli" ] || { echo "SKIP: $cli is not built"; exit 77; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A folder to complete in, and a journal of one run to complete undo's RUN from.
mkdir -p "$tmp/music/Sub Folder" "$tmp/state"
head -c 1000 /dev/zero > "$tmp/music/a song.mp3"
: > "$tmp/music/cover.jpg"
export XDG_STATE_HOME="$tmp/state"
(cd "$tmp/music" && "$cli" write --title T --force "a song.mp3" >/dev/null)
run="$("$cli" undo --list | cut -f1)"

# Each case: the words of the line (the last is the one completed) and the completions
# expected, sorted, one a line.
check() {  # EXPECTED WORD...
    local expected="$1"
    shift
    local got
    got="$(cd "$tmp/music" && PATH="$(dirname "$cli"):$PATH" bash -c '
        shopt -s extglob
        source "$0"
        COMP_WORDS=("${@}")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${*}"
        COMP_POINT=${#COMP_LINE}
        _tagvane_cli
        printf "%s\n" "${COMPREPLY[@]}" | sort' "$bash_completion" "$@")"
    if [ "$got" != "$expected" ]; then
        fail "bash: [$*]: expected"$'\n'"$expected"$'\n'"got"$'\n'"$got"
    fi
}
check $'remove\nrename' tagvane-cli re
check $'undo' tagvane-cli un
check $'--genre' tagvane-cli write --gen
check $'--no-journal' tagvane-cli rename --no-j
check $'Classic\\ Rock\nClassical' tagvane-cli write --genre Cla
check $'title,album\ntitle,artist' tagvane-cli write --clear title,a
check $'%{track:02}\n%{track}' tagvane-cli rename '%{tr'
check $'--list' tagvane-cli undo --li
check "$run" tagvane-cli undo ""
check $'Sub Folder\na song.mp3' tagvane-cli tag ""
check $'Sub Folder\na song.mp3\ncover.jpg' tagvane-cli write --force ""
check $'write' tagvane-cli help wr

# Every option of a command's synopsis (the "Usage:" lines of its help) is offered by both
# completions.
for command in info tag write remove rename undo; do
    synopsis="$("$cli" "$command" --help | awk '/^Usage:/ { on = 1; print; next } on && /^ / { print; next } { on = 0 }')"
    [ -n "$synopsis" ] || fail "$command --help has no Usage: lines"
    for option in $(grep -o -- '--[a-z0-9][a-z0-9-]*' <<< "$synopsis" | sort -u); do
        offered="$(PATH="$(dirname "$cli"):$PATH" bash -c 'source "$0"; _tagvane_cli_options "$1"' \
            "$bash_completion" "$command")"
        [[ " $(echo $offered) " == *" $option "* ]] || fail "bash: $command does not offer $option"
        grep -q -- "$option" "$zsh_completion" || fail "zsh: $option is not named"
    done
done

if command -v zsh >/dev/null; then
    zsh -n "$zsh_completion" || fail "zsh: the completion is not valid zsh"
    # Loaded by compinit from its folder, it is found for the program.
    got="$(zsh -f -c "fpath=('$(dirname "$zsh_completion")' \$fpath); autoload -U compinit; compinit -u -d '$tmp/zcompdump'; print -r -- \$_comps[tagvane-cli]")"
    [ "$got" = "_tagvane-cli" ] || fail "zsh: compinit does not take _tagvane-cli for tagvane-cli (got '$got')"
else
    echo "zsh is absent: only the bash completion was checked"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "ok: bash and zsh completion"
