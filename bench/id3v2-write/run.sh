#!/usr/bin/env bash
# Times writing one field into both tags of many files that start with an ID3v2.3 tag, half
# of them with a 100 KB cover: tagvane-cli write --id3v2 --artist (on one thread and on its
# default threads) against the least a program can do (the floor: read the header and the
# text frames, write the changed frame and the 128-byte block), mid3v2 and eyeD3 doing the
# same edit, with a warm page cache. Each run writes the other of two artists, so every run
# changes every file. Prints a table of medians.
#
#   bench/id3v2-write/run.sh [--files N] [--runs N] [--build DIR] [--work DIR] [--keep]
#
#   --files N   corpus size (10000)
#   --runs N    timed runs of each command, the median reported (5; eyeD3: 1)
#   --build DIR where tagvane-cli (Release, no GUI, no tests) and the floor are built
#               (/tmp/build-id3v2writebench)
#   --work DIR  where the corpus goes (a new temporary folder, removed afterwards)
#   --keep      keep the work folder
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$here/../lib/common.sh"
files=10000
runs=5
build=/tmp/build-id3v2writebench
work=""
keep=0
usage() { sed -n '9,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
parse_options "$@"
count_option --files "$files" 2 99999
positive_option --runs "$runs"
python=/usr/bin/python3  # Debian's, where python3-mutagen is

install_packages bc python3-mutagen eyed3 || true

make_work id3v2writebench
build_cli cli
build_c with-files "$here/../tags/with-files.c"
build_c floor "$here/floor.c"
build_c make-corpus "$here/make-corpus.c"

note "making $files files in $work/r"
mkdir -p "$work/r"
"$build/make-corpus" "$work/r" "$files"
(cd "$work/r" && printf "$work/r/%s\0" song-*.mp3) >"$work/all.list"
run() { "$build/with-files" "$work/all.list" "$@"; }

# The artist mutagen reads from every file must be the one written last.
check() {  # check NAME ARTIST
    local found
    found=$("$python" -c '
import sys
from mutagen.id3 import ID3
paths = open(sys.argv[1], "rb").read().split(b"\0")
print(sum(1 for p in paths if p and str(ID3(p.decode())["TPE1"]) == sys.argv[2]))' "$work/all.list" "$2")
    [ "$found" -eq "$files" ] || { echo "run.sh: after $1, $found of $files files have the artist $2" >&2; exit 1; }
    note "$1: $found/$files ID3v2 artists"
}

rows=()
time_row() {  # time_row NAME RUNS COMMAND... ("@" stands for the artist)
    local name=$1 count=$2; shift 2
    local times=() artist=B
    local args
    for warm in B A; do  # a warm cache, and a check that the edit reaches the ID3v2 tag
        args=("${@/@/$warm}")
        run "${args[@]}" >/dev/null 2>&1 || { echo "run.sh: $name failed" >&2; exit 1; }
        check "$name" "$warm"
    done
    for ((r = 0; r < count; ++r)); do
        args=("${@/@/$artist}")
        local start end
        start=$(date +%s.%N)
        run "${args[@]}" >/dev/null 2>&1 || { echo "run.sh: $name failed" >&2; exit 1; }
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc)")
        artist=$([ "$artist" = A ] && echo B || echo A)
    done
    # Back to artist A for the next row.
    [ "$artist" = A ] && { args=("${@/@/A}"); run "${args[@]}" >/dev/null 2>&1 || true; }
    rows+=("$name $(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')")
}
time_row floor "$runs" "$build/floor" @
time_row "tagvane-cli --jobs 1" "$runs" "$cli" write --id3v2 --jobs 1 --artist @
time_row "tagvane-cli" "$runs" "$cli" write --id3v2 --artist @
time_row mid3v2 "$runs" mid3v2 --artist @
if command -v eyeD3 >/dev/null; then
    time_row eyeD3 1 eyeD3 --quiet --artist @
else
    note "eyeD3 left out (no eyed3)"
fi

floor=$(echo "${rows[0]}" | awk '{print $NF}')
{
    printf '%-22s %10s %8s\n' row "median s" "x floor"
    for row in "${rows[@]}"; do
        median=${row##* }
        printf '%-22s %10.4f %8.2f\n' "${row% *}" "$median" "$(echo "$median / $floor" | bc -l)"
    done
}
line="$(date -u +%Y-%m-%dT%H:%MZ) $(built_commit) files=$files runs=$runs"
for row in "${rows[@]}"; do line+=" | ${row% *} ${row##* }"; done
echo "$line" >>"$here/results.txt"
