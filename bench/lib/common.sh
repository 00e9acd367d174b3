# Plumbing the benchmark scripts share. A run.sh sources it after `set -euo pipefail`:
#
#   here=$(cd "$(dirname "$0")" && pwd)
#   . "$here/../lib/common.sh"
#
# and then keeps only what is its own: its defaults, its options beyond the common ones, its
# commands and its table. Sourcing sets `repo` (the checkout this file is in).
# shellcheck shell=bash
# shellcheck disable=SC2034  # what is set here is read by the scripts

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# What --cli and --commit set in the scripts that take them; empty, not the environment's.
cli=""
commit=""

# A progress note on standard error, so standard output holds only the report.
note() { echo "== $*" >&2; }

# --- Options ------------------------------------------------------------------------------------

# parse_options ARG...: the options every benchmark takes, into their variables:
#   --files N -> files, --runs N -> runs, --build DIR -> build, --work DIR -> work, --keep -> keep=1
# and -h/--help, which calls the script's usage. Any other word goes to the script's
# own_option, when it defines one: own_option sets what the option holds and `taken` to the
# number of words it used, or gives 1 for a word it does not know either, which ends in usage.
parse_options() {
    local taken
    while [ $# -gt 0 ]; do
        taken=1
        case "$1" in
            --files) files=$2; taken=2 ;;
            --runs) runs=$2; taken=2 ;;
            --build) build=$2; taken=2 ;;
            --work) work=$2; taken=2 ;;
            --keep) keep=1 ;;
            -h|--help) usage ;;
            *)
                if ! declare -F own_option >/dev/null || ! own_option "$@"; then
                    echo "run.sh: unknown argument: $1" >&2
                    usage
                fi
                ;;
        esac
        shift "$taken"
    done
}

# count_option OPTION VALUE MIN MAX: stops the run unless VALUE is a whole number in MIN..MAX.
count_option() {
    [[ $2 =~ ^[1-9][0-9]*$ && $2 -le $4 && $2 -ge $3 ]] || { echo "run.sh: $1 takes $3 to $4" >&2; exit 2; }
}

# positive_option OPTION VALUE: stops the run unless VALUE is a positive whole number.
positive_option() {
    [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: $1 takes a positive number" >&2; exit 2; }
}

# --- Debian packages ----------------------------------------------------------------------------

installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

# install_packages PKG...: installs those missing when run as root (the package lists are
# updated once per run first); gives 1 when some are missing and cannot be installed.
apt_updated=0
install_packages() {
    local missing=() pkg
    for pkg in "$@"; do installed "$pkg" || missing+=("$pkg"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        note "missing Debian packages (run as root to have them installed): ${missing[*]}"
        return 1
    fi
    note "installing missing Debian packages: ${missing[*]}"
    if [ $apt_updated -eq 0 ]; then apt-get update -q >&2 || true; apt_updated=1; fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}

# --- Work folder --------------------------------------------------------------------------------

# make_work PREFIX [--no-spaces]: makes `work` an absolute folder outside the repository: the
# one --work named, or a new /tmp/PREFIX.XXXXXX removed at exit unless --keep. With
# --no-spaces, a path with a blank in it stops the run (for commands built as one string).
make_work() {
    if [ -z "$work" ]; then
        work=$(mktemp -d "/tmp/$1.XXXXXX")
        [ "$keep" -eq 1 ] || trap 'rm -rf "$work"' EXIT
    else
        mkdir -p "$work"
    fi
    work=$(realpath "$work")
    case "$work/" in
        "$repo"/*) echo "run.sh: the work folder must be outside the repository: $work" >&2; exit 2 ;;
    esac
    if [ "${2:-}" = --no-spaces ] && [[ $work =~ [[:space:]] ]]; then
        echo "run.sh: the work folder's path must have no spaces" >&2
        exit 2
    fi
}

# --- Build --------------------------------------------------------------------------------------

# build_cli [FOLDER]: makes `build` absolute and, unless `cli` already names a tagvane-cli,
# builds one in Release without the GUI and the tests: from the working tree in
# $build/FOLDER (cli-tree), or, when `commit` names one, from that commit exported with git
# archive to $build/src, in $build/cli-commit. Sets cli (absolute), source_tree and cli_build.
build_cli() {
    mkdir -p "$build"
    build=$(realpath "$build")
    source_tree=$repo
    cli_build=$build/${1:-cli-tree}
    if [ -z "$cli" ] && [ -n "$commit" ]; then
        source_tree=$build/src
        cli_build=$build/cli-commit
        note "exporting $commit to $source_tree"
        rm -rf "$source_tree" && mkdir -p "$source_tree"
        git -C "$repo" archive "$commit" | tar -x -C "$source_tree"
    fi
    if [ -z "$cli" ]; then
        note "building tagvane-cli (Release) from $source_tree in $cli_build"
        cmake -S "$source_tree" -B "$cli_build" -DCMAKE_BUILD_TYPE=Release -DTAGVANE_BUILD_GUI=OFF \
            -DTAGVANE_BUILD_TESTS=OFF >"$build/cmake.log" 2>&1 || { cat "$build/cmake.log" >&2; exit 1; }
        cmake --build "$cli_build" -j4 --target tagvane-cli >"$build/build.log" 2>&1 ||
            { tail -50 "$build/build.log" >&2; exit 1; }
        cli=$cli_build/cli/tagvane-cli
    fi
    cli=$(realpath "$cli")
}

# build_c NAME SOURCE: compiles one C helper to $build/NAME.
build_c() { cc -O2 -Wall -Wextra -o "$build/$1" "$2"; }

# built_commit: the short commit the timed tagvane-cli was built from (--commit, else HEAD).
built_commit() {
    if [ -n "$commit" ] && [ "${source_tree:-$repo}" != "$repo" ]; then
        git -C "$repo" rev-parse --short "$commit"
    else
        git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown
    fi
}

# --- Report -------------------------------------------------------------------------------------

# machine_line: the cores, the processor, the kernel and the work folder's file system.
machine_line() {
    echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
         "Linux $(uname -r), work folder on $(findmnt -n -o FSTYPE -T "$work")"
}

# --- The ID3v1 corpus (../tags/make-corpus.c) ---------------------------------------------------

# corpus_lists: for the corpus in $work/r, of which a writer's copy goes to $work/w (same path
# length): `names` (sorted), $work/read.list and $work/write.list (the paths, each ending in
# a zero byte), `tagged` (the files with a tag), $work/r.sha256 (to see whether a reader
# changed it) and $work/prime.list, a copy of one file outside the corpus that a cold round
# starts the tool on after the drop, so the program itself is in memory.
corpus_lists() {
    local name
    names=()
    while IFS= read -r -d '' name; do names+=("$name"); done < <(cd "$work/r" && printf '%s\0' *.mp3 | sort -z)
    # shellcheck disable=SC2059  # the folder is part of the format; make_work left no % in it
    printf "$work/r/%s\0" "${names[@]}" >"$work/read.list"
    # shellcheck disable=SC2059
    printf "$work/w/%s\0" "${names[@]}" >"$work/write.list"
    tagged=$(( (files + 1) / 2 ))
    (cd "$work/r" && cat -- *.mp3 | sha256sum) >"$work/r.sha256"
    mkdir -p "$work/p" && cp "$work/r/${names[0]}" "$work/p/prime.mp3"
    printf '%s\0' "$work/p/prime.mp3" >"$work/prime.list"
}

# count_titled TITLE: the number of files in $work/w whose ID3v1 title is TITLE.
count_titled() {
    python3 - "$work/w" "$1" <<'PY'
import os, sys
folder, title = sys.argv[1], sys.argv[2].encode()
done = 0
for name in os.listdir(folder):
    with open(os.path.join(folder, name), "rb") as f:
        f.seek(-128, os.SEEK_END)
        block = f.read(128)
    done += block[:3] == b"TAG" and block[3:33].rstrip(b"\0 ") == title
print(done)
PY
}

# warn_if_corpus_changed: a note when the bytes of $work/r are no longer those listed.
warn_if_corpus_changed() {
    if [ "$(cd "$work/r" && cat -- *.mp3 | sha256sum)" != "$(cat "$work/r.sha256")" ]; then
        note "WARNING: a reader changed the corpus"
    fi
}
