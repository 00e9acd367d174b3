#!/usr/bin/env bash
# Times `tagvane-cli info` over 10,000 small MP3 files, half of them behind an ID3v2 tag
# with a 100 KB cover, against a floor, mp3info -x and TagLib's audio properties, in one run,
# warm cache, and prints the figures (see README.md); appends one dated line to results.txt.
# Usage: bench/info/run.sh [TAGVANE_CLI] [WORK_DIR]
#   TAGVANE_CLI defaults to build/cli/tagvane-cli; WORK_DIR to /tmp/tagvane-bench-info.
# Needs: cc, c++, libtag1-dev (TagLib), mp3info; the ones missing are left out.
# bench/tags/run.sh times info too, on one thread and on tagvane-cli's default threads, with
# a warm and (--cold, as root) a cold page cache, beside the tag reads and writes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cli=${1:-$repo/build/cli/tagvane-cli}
work=${2:-/tmp/tagvane-bench-info}
count=10000
rounds=9

if [ ! -x "$cli" ]; then
    echo "tagvane-cli not found at $cli (build it first, or pass its path)" >&2
    exit 1
fi
mkdir -p "$work/bin" "$work/files"
cc -O2 -o "$work/bin/gen_files" "$here/gen_files.c"
cc -O2 -o "$work/bin/floor" "$here/floor.c"
have_taglib=0
if c++ -O2 -std=c++17 -o "$work/bin/taglib_props" "$here/taglib_props.cpp" $(pkg-config --cflags --libs taglib 2>/dev/null || echo -ltag) 2>/dev/null; then
    have_taglib=1
else
    echo "TagLib (libtag1-dev) not found: its column is left out" >&2
fi
have_mp3info=0
command -v mp3info >/dev/null && have_mp3info=1 || echo "mp3info not found: its column is left out" >&2

stamp=$(sha256sum "$here/gen_files.c" | cut -c1-16)
if [ "$(find "$work/files" -name '*.mp3' | wc -l)" -ne "$count" ] || [ "$(cat "$work/files/.made-by" 2>/dev/null)" != "$stamp" ]; then
    rm -f "$work/files"/*.mp3
    "$work/bin/gen_files" "$work/files" "$count"
    echo "$stamp" >"$work/files/.made-by"
fi
cd "$work/files"
mapfile -t files < <(printf 'f%05d.mp3\n' $(seq 0 $((count - 1))))
total_kb=$(du -sk . | cut -f1)

# Nanoseconds of one run, output thrown away.
one_run() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(( end - start ))
}

# Checked before timing: how many files each finds a stream in. tagvane-cli must find every
# one (the generated files all hold a stream); the peers' counts are shown as they are.
found=$({ "$cli" info --json "${files[@]}" || true; } | grep -o '"Found": *true' | wc -l)
printf 'stream found by tagvane-cli in %d of %d files\n' "$found" "$count"
if [ "$found" -ne "$count" ]; then
    echo "tagvane-cli misses streams: not timed" >&2
    exit 1
fi
if [ "$have_taglib" -eq 1 ]; then
    peer=$({ "$work/bin/taglib_props" "${files[@]}" || true; } | grep -vc 'no audio properties\| 0 Hz' || true)
    printf 'stream found by TagLib in %d of %d files\n' "$peer" "$count"
fi
if [ "$have_mp3info" -eq 1 ]; then
    peer=$({ mp3info -p '%f %Q\n' "${files[@]}" 2>/dev/null || true; } | awk '$2 > 0' | wc -l)
    printf 'stream found by mp3info in %d of %d files\n' "$peer" "$count"
fi

# The tools take turns in every round, so a busy moment of the machine hits them alike. A
# first round warms the cache and is not counted; each row shows the median of the others
# with the fastest and the slowest.
declare -a names commands runs
add() { names+=("$1"); shift; commands+=("$(printf '%q ' "$@")"); runs+=(""); }
add "floor (header, 4 KB at start, tail)" "$work/bin/floor" "${files[@]}"
jobs_status=0  # 2: a tagvane-cli without --jobs
"$cli" info --jobs 1 "${files[0]}" >/dev/null 2>&1 || jobs_status=$?
[ "$jobs_status" -ne 2 ] && add "tagvane-cli info --jobs 1" "$cli" info --jobs 1 "${files[@]}"
add "tagvane-cli info" "$cli" info "${files[@]}"
add "tagvane-cli info --json" "$cli" info --json "${files[@]}"
[ "$have_taglib" -eq 1 ] && add "TagLib audio properties" "$work/bin/taglib_props" "${files[@]}"
[ "$have_mp3info" -eq 1 ] && add "mp3info -x" mp3info -x "${files[@]}"
for round in $(seq 0 "$rounds"); do
    for i in "${!names[@]}"; do
        t=$(eval one_run "${commands[$i]}")
        [ "$round" -gt 0 ] && runs[$i]="${runs[$i]} $t"
    done
done
# median, min and max of the numbers given
stats() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)], v[1], v[NR]}'; }

echo "$count files, $((total_kb / 1024)) MB, warm cache, median of $rounds rounds (min-max) ($(nproc) CPUs)"
printf '%-38s %10s %15s %12s %9s\n' "program" "seconds" "min-max" "us per file" "x floor"
read -r floor _ _ <<<"$(stats ${runs[0]})"
summary=""
for i in "${!names[@]}"; do
    read -r median low high <<<"$(stats ${runs[$i]})"
    printf '%-38s %10.3f %7.3f-%-7.3f %12.1f %9.2f\n' "${names[$i]}" "$(echo "$median / 1000000000" | bc -l)" \
        "$(echo "$low / 1000000000" | bc -l)" "$(echo "$high / 1000000000" | bc -l)" \
        "$(echo "$median / 1000 / $count" | bc -l)" "$(echo "$median / $floor" | bc -l)"
    summary="$summary; ${names[$i]} $(printf '%.3f' "$(echo "$median / 1000000000" | bc -l)") s"
done

# One dated line per run in results.txt beside this script.
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "$(date -u +%Y-%m-%dT%H:%MZ) $commit $count files, $(nproc) CPUs$summary" >>"$here/results.txt"
echo "appended to $here/results.txt"

# Memory stays flat: the peak resident size barely moves from 1,000 to 10,000 files.
if [ -x /usr/bin/time ]; then
    for n in 1000 "$count"; do
        for form in "" --json; do
            /usr/bin/time -f '%M' -o "$work/rss" "$cli" info $form "${files[@]:0:$n}" >/dev/null 2>&1 || true
            kb=$(tail -1 "$work/rss")
            printf 'peak RSS of tagvane-cli info %-6s over %5d files: %6d KB\n' "$form" "$n" "$kb"
        done
    done
fi
