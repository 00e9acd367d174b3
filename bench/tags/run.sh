#!/usr/bin/env bash
# Times ID3v1 tag reads and writes over many small MP3 files, all in one run: tagvane-cli
# against the bare system calls of a tag read or write (the floor), TagLib, id3tool, mp3info,
# id3v2 and (when it can be installed) mutagen. Prints a table of medians and the peak memory
# of tagvane-cli over 1,000 and 10,000 files.
#
#   bench/tags/run.sh [--files N] [--runs N] [--build DIR] [--work DIR] [--commit REV]
#                     [--cli PATH] [--keep]
#
#   --files N    corpus size (10000)
#   --runs N     timed repetitions of each command; the median is reported (10)
#   --build DIR  where tagvane-cli (Release, no GUI, no tests), the floor and the TagLib
#                program are built (/tmp/build-tagbench)
#   --work DIR   where the corpus and the writers' copies go (a new temporary folder, removed
#                afterwards); never inside the repository
#   --commit REV build tagvane-cli from that commit (exported with git archive) instead of
#                the working tree, which may hold other people's unfinished changes
#   --cli PATH   time this tagvane-cli instead of building one
#   --keep       keep the work folder
#
# Every tool gets all the paths in one process: with-files execs it with the whole list as its
# arguments (the "launch" row, /bin/true so started, shows what that costs every row). The readers run over the corpus with a warm page cache;
# the writers each run over a fresh copy of it, made and synced before every repetition.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
files=10000
runs=10
build=/tmp/build-tagbench
work=""
cli=""
commit=""
keep=0

usage() { sed -n '7,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
while [ $# -gt 0 ]; do
    case "$1" in
        --files) files=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --cli) cli=$2; shift 2 ;;
        --commit) commit=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) usage ;;
        *) echo "run.sh: unknown argument: $1" >&2; usage ;;
    esac
done
[[ $files =~ ^[1-9][0-9]*$ && $files -le 99999 ]] || { echo "run.sh: --files takes 1 to 99999" >&2; exit 2; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs takes a positive number" >&2; exit 2; }

note() { echo "== $*" >&2; }

# --- Debian packages --------------------------------------------------------------------------
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
apt_updated=0
install_packages() {  # install_packages PKG...: gives 1 when they cannot be installed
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
install_packages hyperfine time cmake make g++ pkg-config libtag1-dev libsqlite3-dev \
    nlohmann-json3-dev || { echo "run.sh: cannot go on without these packages" >&2; exit 1; }
peers=()
for pkg in id3tool mp3info id3v2; do
    if install_packages "$pkg"; then peers+=("$pkg"); else note "$pkg left out"; fi
done
if install_packages python3-mutagen 2>/dev/null; then
    peers+=(mutagen)
else
    note "python3-mutagen cannot be installed: mutagen left out"
fi

# --- Work folder --------------------------------------------------------------------------------
if [ -z "$work" ]; then
    work=$(mktemp -d /tmp/tagbench.XXXXXX)
    [ $keep -eq 1 ] || trap 'rm -rf "$work"' EXIT
else
    mkdir -p "$work"
fi
work=$(realpath "$work")
case "$work/" in
    "$repo"/*) echo "run.sh: the work folder must be outside the repository: $work" >&2; exit 2 ;;
esac
[[ $work =~ [[:space:]] ]] && { echo "run.sh: the work folder's path must have no spaces" >&2; exit 2; }

# --- Build --------------------------------------------------------------------------------------
mkdir -p "$build"
build=$(realpath "$build")
source_tree=$repo
cli_build=$build/cli-tree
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
    cmake --build "$cli_build" -j"$(nproc)" --target tagvane-cli >"$build/build.log" 2>&1 ||
        { tail -50 "$build/build.log" >&2; exit 1; }
    cli=$cli_build/cli/tagvane-cli
fi
cli=$(realpath "$cli")
note "building the floor, the TagLib program, the launcher and the corpus generator in $build"
cc -O2 -Wall -Wextra -o "$build/with-files" "$here/with-files.c"
cc -O2 -Wall -Wextra -o "$build/floor" "$here/floor.c"
cc -O2 -Wall -Wextra -o "$build/make-corpus" "$here/make-corpus.c"
# shellcheck disable=SC2046
c++ -O2 -Wall -Wextra -std=c++17 -o "$build/taglib_tag" "$here/taglib_tag.cpp" \
    $(pkg-config --cflags --libs taglib)

# --- Corpus -------------------------------------------------------------------------------------
# r/ is read by the readers and is the source of the writers' copies in w/ (same path length).
note "making $files files in $work/r"
rm -rf "$work/r" "$work/w"
"$build/make-corpus" "$work/r" "$files"
names=()
while IFS= read -r -d '' name; do names+=("$name"); done < <(cd "$work/r" && printf '%s\0' *.mp3 | sort -z)
printf "$work/r/%s\0" "${names[@]}" >"$work/read.list"
printf "$work/w/%s\0" "${names[@]}" >"$work/write.list"
printf "$work/w/%s\0" "${names[@]:0:1000}" >"$work/write-1000.list"
printf "$work/r/%s\0" "${names[@]:0:1000}" >"$work/read-1000.list"
tagged=$(( (files + 1) / 2 ))
cat >"$work/refresh" <<EOF
#!/bin/sh
# Gives the writers a fresh copy of the corpus, on disk before the clock starts.
rm -rf "$work/w" && cp -a "$work/r" "$work/w" && sync
EOF
chmod +x "$work/refresh"
(cd "$work/r" && cat -- *.mp3 | sha256sum) >"$work/r.sha256"

# One process for all the paths.
launch() { echo "$build/with-files $1"; }

# --- Timing -------------------------------------------------------------------------------------
mkdir -p "$work/results"
rows="$work/rows.tsv"
: >"$rows"
row_id=0

# Counts the files of w/ whose ID3v1 title is now "X".
count_written() {
    python3 - "$work/w" <<'EOF'
import os, sys
folder = sys.argv[1]
done = 0
for name in os.listdir(folder):
    with open(os.path.join(folder, name), "rb") as f:
        f.seek(-128, os.SEEK_END)
        block = f.read(128)
    done += block[:3] == b"TAG" and block[3:33].rstrip(b"\0 ") == b"X"
print(done)
EOF
}

# time_row TOOL OP(read|write) COMMAND...: checks the command once, then times it.
time_row() {
    local tool=$1 op=$2; shift 2
    row_id=$((row_id + 1))
    local json="$work/results/$row_id.json" list="$work/read.list" check rc=0
    local extra=(--warmup 2)
    if [ "$op" = write ]; then
        list="$work/write.list"
        extra=(--warmup 1 --prepare "$work/refresh")
        "$work/refresh"
    fi
    note "$tool $op"
    # The check run: readers must show every tagged file's title, writers must title every file.
    $(launch "$list") "$@" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
    if [ "$tool" = launch ] || [ "$tool" = floor ]; then
        check="prints nothing"
    elif [ "$op" = read ]; then
        check=$( (grep -o 'Title [0-9]\{5\}' "$work/out.txt" || true) | sort -u | wc -l)
        check="$check/$tagged titles"
    else
        check="$(count_written)/$files titled"
    fi
    [ $rc -eq 0 ] || check="$check, exit $rc"
    hyperfine -N -i --runs "$runs" "${extra[@]}" --style none --export-json "$json" \
        "$(launch "$list") $*" >/dev/null
    printf '%s\t%s\t%s\t%s\n' "$tool" "$op" "$json" "$check" >>"$rows"
}

cli_works=1
if ! "$cli" tag "$work/r/${names[0]}" 2>/dev/null | grep -q "Title ${names[0]:5:5}"; then
    cli_works=0
    note "$cli does not read tags yet: its rows are left out"
fi

time_row launch read /bin/true
time_row floor read "$build/floor" read
[ $cli_works -eq 1 ] && time_row tagvane-cli read "$cli" tag
[ $cli_works -eq 1 ] && time_row "tagvane-cli --json" read "$cli" tag --json
time_row TagLib read "$build/taglib_tag" read
for peer in "${peers[@]}"; do
    case $peer in
        id3tool) time_row id3tool read id3tool ;;
        mp3info) time_row mp3info read mp3info ;;
        id3v2) time_row id3v2 read id3v2 -l ;;
        mutagen) time_row mutagen read /usr/bin/python3 "$here/mutagen_tag.py" read ;;
    esac
done

time_row floor write "$build/floor" write
[ $cli_works -eq 1 ] && time_row tagvane-cli write "$cli" write --title X
time_row TagLib write "$build/taglib_tag" write
for peer in "${peers[@]}"; do
    case $peer in
        id3tool) time_row id3tool write id3tool -t X ;;
        mp3info) time_row mp3info write mp3info -t X ;;
        id3v2) time_row id3v2 write id3v2 -1 -t X ;;
        mutagen) time_row mutagen write /usr/bin/python3 "$here/mutagen_tag.py" write ;;
    esac
done

if [ "$(cd "$work/r" && cat -- *.mp3 | sha256sum)" != "$(cat "$work/r.sha256")" ]; then
    note "WARNING: a reader changed the corpus"
fi

# --- Report -------------------------------------------------------------------------------------
echo "Tag read/write benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
if [ -n "$commit" ] && [ "$source_tree" != "$repo" ]; then
    echo "tagvane-cli built from commit $(git -C "$repo" rev-parse --short "$commit")"
elif [ "$source_tree" = "$repo" ] && [ "$cli" = "$(realpath "$cli_build/cli/tagvane-cli")" ]; then
    echo "tagvane-cli built from the working tree at $(git -C "$repo" rev-parse --short HEAD)" \
         "$(git -C "$repo" status --porcelain 2>/dev/null | grep -q . && echo '(with uncommitted changes)')"
else
    echo "tagvane-cli given: $cli"
fi
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
     "Linux $(uname -r), work folder on $(findmnt -n -o FSTYPE -T "$work")"
echo "$files files ($tagged with an ID3v1 tag), $(du -sh "$work/r" | cut -f1)," \
     "median of $runs runs, each tool in one process over all files"
echo
python3 - "$rows" "$files" <<'EOF'
import json, sys
rows_path, files = sys.argv[1], int(sys.argv[2])
rows = []
for line in open(rows_path):
    tool, op, path, check = line.rstrip("\n").split("\t")
    result = json.load(open(path))["results"][0]
    rows.append((tool, op, result["median"], result["min"], result["max"], check))
floor = {op: median for tool, op, median, *_ in rows if tool == "floor"}
launch = next((median for tool, op, median, *_ in rows if tool == "launch"), 0.0)
def ratios(tool, op, median):
    if tool == "launch" or op not in floor:
        return None, None
    return median / floor[op], (median - launch) / (floor[op] - launch)
print(f"{'tool':<20} {'op':<6} {'procs':>5} {'seconds':>8} {'min-max':>15} {'files/s':>9} "
      f"{'x floor':>8} {'net':>6}  check")
for tool, op, median, low, high, check in rows:
    plain, net = ratios(tool, op, median)
    name = "launch (true)" if tool == "launch" else tool
    rate = f"{files / median:,.0f}" if tool != "launch" else "-"
    plain = f"{plain:.2f}" if plain is not None else "-"
    net = f"{net:.2f}" if net is not None else "-"
    print(f"{name:<20} {op:<6} {1:>5} {median:>8.4f} {low:>7.4f}-{high:<7.4f} {rate:>9} "
          f"{plain:>8} {net:>6}  {check}")
print()
print("procs: processes started for all the files (every tool here takes many files, no xargs).")
print("x floor: median over the floor's median; net: the same after taking off the launch row")
print("(one process start with all the paths as arguments), i.e. the per-file work alone.")
goal = [(op, *ratios(tool, op, median)) for tool, op, median, *_ in rows if tool == "tagvane-cli"]
for op, plain, net in goal:
    verdict = "within" if plain <= 1.5 else "NOT within"
    print(f"goal: tagvane-cli {'tag' if op == 'read' else 'write'} at {plain:.2f}x the floor "
          f"({net:.2f}x net), {verdict} 1.5x")
EOF

# --- Memory -------------------------------------------------------------------------------------
if [ $cli_works -eq 1 ]; then
    echo
    echo "peak memory (maximum resident set size, /usr/bin/time -v):"
    peak() {  # peak LIST COMMAND...: kilobytes
        "$build/with-files" "$1" /usr/bin/time -v "${@:2}" 2>&1 >/dev/null |
            sed -n 's/.*Maximum resident set size (kbytes): //p'
    }
    for what in "floor read" "tag" "tag --json" "write --title X"; do
        small_list=$work/read-1000.list big_list=$work/read.list
        case $what in
            floor*) command=("$build/floor" read) ;;
            *) read -r -a words <<<"$what"; command=("$cli" "${words[@]}") ;;
        esac
        if [[ $what == write* ]]; then
            small_list=$work/write-1000.list big_list=$work/write.list
            "$work/refresh"
        fi
        small=$(peak "$small_list" "${command[@]}")
        [[ $what == write* ]] && "$work/refresh"
        big=$(peak "$big_list" "${command[@]}")
        label=$what
        [[ $what == floor* ]] || label="tagvane-cli $what"
        printf '  %-28s %6s KB over 1,000 files, %6s KB over %s files\n' "$label" "$small" "$big" "$files"
    done
fi

# --- System calls -------------------------------------------------------------------------------
if [ $cli_works -eq 1 ] && command -v strace >/dev/null; then
    echo
    echo "system calls per file (strace -c: the calls of the whole process over the number of files):"
    per_file() {  # per_file LIST COMMAND...
        strace -f -c -o "$work/strace.txt" "$build/with-files" "$1" "${@:2}" >/dev/null 2>&1 || true
        awk -v n="$files" '$NF == "total" { total = $4 }
            $NF ~ /^(openat|newfstatat|statx|pread64|pwrite64|close|write)$/ { calls[$NF] = $4 }
            END {
                printf "%.2f in all:", total / n
                split("openat newfstatat statx pread64 pwrite64 close write", order, " ")
                for (i = 1; i <= 7; ++i) if (order[i] in calls) printf " %s %.2f", order[i], calls[order[i]] / n
            }' "$work/strace.txt"
    }
    printf '  %-28s %s\n' "floor read" "$(per_file "$work/read.list" "$build/floor" read)"
    printf '  %-28s %s\n' "tagvane-cli tag" "$(per_file "$work/read.list" "$cli" tag)"
    "$work/refresh"
    printf '  %-28s %s\n' "floor write" "$(per_file "$work/write.list" "$build/floor" write)"
    "$work/refresh"
    printf '  %-28s %s\n' "tagvane-cli write --title X" "$(per_file "$work/write.list" "$cli" write --title X)"
fi
