#!/usr/bin/env bash
# Times reading both tags of many files, half of them with an ID3v2 tag and a 100 KB cover:
# tagvane-cli tag --json (on one thread and on its default threads) against the system calls
# a minimal reader makes (the floor), TagLib and mutagen reading the same fields, with a warm
# page cache. Prints a table of medians, the peak memory of tagvane-cli over 1,000 and N files
# and the system calls per file.
#
#   bench/id3v2/run.sh [--files N] [--runs N] [--build DIR] [--work DIR] [--keep]
#
#   --files N   corpus size (10000)
#   --runs N    timed repetitions of each command; the median is reported (10)
#   --build DIR where tagvane-cli (Release, no GUI, no tests), the floor and the TagLib
#               program are built (/tmp/build-id3v2bench)
#   --work DIR  where the corpus goes (a new temporary folder, removed afterwards)
#   --keep      keep the work folder
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$here/../lib/common.sh"
files=10000
runs=10
build=/tmp/build-id3v2bench
work=""
keep=0
usage() { sed -n '8,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
parse_options "$@"
count_option --files "$files" 2 99999
positive_option --runs "$runs"

# --- Debian packages ---------------------------------------------------------------------------
install_packages hyperfine time strace libtag1-dev python3-mutagen || true
command -v hyperfine >/dev/null || { echo "run.sh: needs hyperfine" >&2; exit 1; }
python=/usr/bin/python3  # Debian's, where python3-mutagen is

# --- Work folder and build ---------------------------------------------------------------------
make_work id3v2bench
build_cli cli
build_c with-files "$here/../tags/with-files.c"
build_c floor "$here/floor.c"
build_c make-corpus "$here/make-corpus.c"
have_taglib=0
if pkg-config --exists taglib; then
    # shellcheck disable=SC2046
    c++ -O2 -Wall -Wextra -std=c++17 -o "$build/taglib_id3v2" "$here/taglib_id3v2.cpp" $(pkg-config --cflags --libs taglib)
    have_taglib=1
else
    note "TagLib left out (no libtag1-dev)"
fi
have_mutagen=0
"$python" -c 'import mutagen' 2>/dev/null && have_mutagen=1 || note "mutagen left out"

# --- Corpus ------------------------------------------------------------------------------------
note "making $files files in $work/r"
"$build/make-corpus" "$work/r" "$files"
(cd "$work/r" && printf "$work/r/%s\0" song-*.mp3) >"$work/all.list"
(cd "$work/r" && printf "$work/r/%s\0" $(ls song-*.mp3 | head -1000)) >"$work/1000.list"
(cd "$work/r" && cat -- song-*.mp3 | sha256sum) >"$work/r.sha256"
tagged=$(( (files + 1) / 2 ))
run() { "$build/with-files" "$work/all.list" "$@"; }

# --- Checks before timing ----------------------------------------------------------------------
check() {  # check NAME FOUND: each reader must show every ID3v2 title
    if [ "$2" -ne "$tagged" ]; then echo "run.sh: $1 shows $2 of $tagged ID3v2 titles" >&2; exit 1; fi
    note "$1: $2/$tagged ID3v2 titles"
}
run "$build/floor" || { echo "run.sh: the floor failed" >&2; exit 1; }
check "tagvane-cli" "$(run "$cli" tag --json --jobs 1 | grep -c '"Title": "Title [0-9]* – live"' || true)"
[ $have_taglib -eq 1 ] && check "TagLib" "$(run "$build/taglib_id3v2" | grep -c $'\tID3v2\tTitle [0-9]* – live' || true)"
[ $have_mutagen -eq 1 ] && check "mutagen" "$(run "$python" "$here/mutagen_id3v2.py" | grep -c $'\tTitle [0-9]* – live\t' || true)"

# --- Timing ------------------------------------------------------------------------------------
rows=()
time_row() {  # time_row NAME COMMAND...
    local name=$1; shift
    local json=$work/$RANDOM.json
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$json" --output null -- \
        "$build/with-files $work/all.list $*" >/dev/null 2>&1 ||
        { echo "run.sh: timing $name failed" >&2; exit 1; }
    local median
    median=$("$python" -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.4f %.4f %.4f" % (r["median"], r["min"], r["max"]))' "$json")
    rows+=("$name $median")
}
time_row launch /bin/true
time_row floor "$build/floor"
time_row "tagvane-cli --jobs 1" "$cli" tag --json --jobs 1
time_row "tagvane-cli" "$cli" tag --json
[ $have_taglib -eq 1 ] && time_row TagLib "$build/taglib_id3v2"
[ $have_mutagen -eq 1 ] && time_row mutagen "$python" "$here/mutagen_id3v2.py"

# --- Report ------------------------------------------------------------------------------------
floor=$(printf '%s\n' "${rows[@]}" | awk '$1=="floor"{print $2}')
launch=$(printf '%s\n' "${rows[@]}" | awk '$1=="launch"{print $2}')
echo
echo "tag --json over $files files ($tagged with an ID3v2 tag and a 100 KB cover), warm cache, median of $runs"
printf '%-22s %10s %17s %9s %9s\n' row "median s" "min-max s" "x floor" "net"
for r in "${rows[@]}"; do
    name=${r% * * *}; set -- ${r##"$name" }
    printf '%-22s %10s %8s-%-8s %9s %9s\n' "$name" "$1" "$2" "$3" \
        "$(awk -v a="$1" -v f="$floor" 'BEGIN{printf "%.2f", a/f}')" \
        "$(awk -v a="$1" -v f="$floor" -v l="$launch" 'BEGIN{if (f>l) printf "%.2f", (a-l)/(f-l); else print "-"}')"
done
echo
mem() { /usr/bin/time -f %M "$build/with-files" "$1" "$cli" tag --json --jobs 1 2>&1 >/dev/null | tail -1; }
echo "peak memory of tagvane-cli tag --json --jobs 1: $(mem "$work/1000.list") KB over 1000 files, $(mem "$work/all.list") KB over $files"
if command -v strace >/dev/null; then
    calls() { strace -f -c -o "$work/strace.txt" "$build/with-files" "$work/all.list" "$@" >/dev/null 2>&1;
              awk -v n="$files" '$NF=="total"{printf "%.1f", $(NF-2)/n}' "$work/strace.txt"; }
    echo "system calls per file: floor $(calls "$build/floor"), tagvane-cli --jobs 1 $(calls "$cli" tag --json --jobs 1)"
fi
(cd "$work/r" && cat -- song-*.mp3 | sha256sum) | cmp -s - "$work/r.sha256" || { echo "run.sh: the corpus changed" >&2; exit 1; }
line="$(date -u +%Y-%m-%dT%H:%MZ) $(built_commit) files=$files runs=$runs"
for r in "${rows[@]}"; do name=${r% * * *}; set -- ${r##"$name" }; line+=" | ${name// /_} $1"; done
echo "$line" >>"$here/results.txt"
