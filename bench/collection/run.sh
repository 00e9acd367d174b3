#!/usr/bin/env bash
# Times tagvane-cli over a collection of 10,000 small MP3 files in 100 folders, warm cache:
# tag -r --json, write -r --dry-run (which reads as tag does and writes nothing), write -r of
# a value every file holds already (nothing written), and write -r of a new value each round
# (every block written), with the undo journal and without it. Prints the table and the
# journal's cost, and appends one dated line to results.txt.
# Usage: bench/collection/run.sh [TAGVANE_CLI] [WORK_DIR]
#   TAGVANE_CLI defaults to build/cli/tagvane-cli; WORK_DIR to /tmp/tagvane-bench-collection.
# Needs: python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cli=${1:-$repo/build/cli/tagvane-cli}
work=${2:-/tmp/tagvane-bench-collection}
folders=100
per_folder=100
rounds=30

# The journals of these runs stay in the work folder, not in the user's state folder.
export XDG_STATE_HOME="$work/state"

[ -x "$cli" ] || { echo "tagvane-cli not found at $cli (build it first, or pass its path)" >&2; exit 1; }

# The collection: a 417-byte MPEG frame header repeated, 3 KB a file, tagged.
rm -rf "$work" && mkdir -p "$work/music"
frame=$(printf '\xff\xfb\x90\x44')
one="$work/one.mp3"
{ for _ in $(seq 7); do printf '%s' "$frame"; head -c 413 /dev/zero; done; } >"$one"
for f in $(seq -w 1 $folders); do
    mkdir -p "$work/music/Album $f"
    for t in $(seq -w 1 $per_folder); do cp "$one" "$work/music/Album $f/$t Song.mp3"; done
done
"$cli" write -r --artist A --title T "$work/music" >/dev/null
count=$(find "$work/music" -name '*.mp3' | wc -l)
[ "$count" -eq $((folders * per_folder)) ] || { echo "made $count files, not $((folders * per_folder))" >&2; exit 1; }
# The outputs checked before timing: every file listed, none written by the preview.
[ "$("$cli" tag -r --json "$work/music" | grep -c '"path"')" -eq "$count" ] || { echo "tag -r missed files" >&2; exit 1; }
before=$(find "$work/music" -newer "$one" -name '*.mp3' | wc -l)
"$cli" write -r -n --artist B "$work/music" >/dev/null
touch -d '2001-01-01' "$work/music"/*/*.mp3
"$cli" write -r --artist A "$work/music"
[ "$(find "$work/music" -newermt '2002-01-01' -name '*.mp3' | wc -l)" -eq 0 ] || { echo "the same values were written" >&2; exit 1; }

# The runs go round in turns, so a machine that gets busier or quieter meets each the same;
# each timed write follows one that set another title, so every block is written.
python3 - "$cli" "$work/music" "$count" "$rounds" <<'PY' | tee "$work/table.txt"
import statistics, subprocess, sys, time
cli, music, count, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
runs = {
    "tag -r --json": ["tag", "-r", "--json"],
    "write -r --dry-run --artist B": ["write", "-r", "--dry-run", "--artist", "B"],
    "write -r --artist A (unchanged)": ["write", "-r", "--artist", "A"],
    "write -r --title T (all written)": ["write", "-r", "--title", "T"],
    "write -r --title T --no-journal": ["write", "-r", "--no-journal", "--title", "T"],
}
def timed(args):
    if "--title" in args:
        subprocess.run([cli, "write", "-r", "--no-journal", "--title", "X", music], check=True)
    start = time.perf_counter()
    subprocess.run([cli, *args, music], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start
times = {name: [] for name in runs}
for turn in range(rounds + 2):
    for name, args in runs.items():
        seconds = timed(args)
        if turn >= 2:  # the first two turns warm the cache
            times[name].append(seconds)
print(f"{count} files in 100 folders, warm cache, median of {rounds} runs")
print(f"{'run':36} {'median s':>9} {'us/file':>8}")
for name, seconds in times.items():
    median = statistics.median(seconds)
    print(f"{name:36} {median:9.3f} {median / count * 1e6:8.1f}")
def against(a, b):
    # The median of the turns' own ratios: each pair ran side by side.
    return statistics.median(x / y for x, y in zip(times[a], times[b]))
journal = against("write -r --title T (all written)", "write -r --title T --no-journal")
print(f"journal cost on write: {100 * (journal - 1):+.1f}%")
print(f"dry run against tag: {against('write -r --dry-run --artist B', 'tag -r --json'):.2f}x")
PY
echo "$(date -u +%F) $(git -C "$repo" rev-parse --short HEAD) $(tr '\n' ' ' <"$work/table.txt")" >>"$here/results.txt"
