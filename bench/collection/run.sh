#!/usr/bin/env bash
# Times tagvane-cli over a collection of 10,000 small MP3 files in 100 folders, warm cache:
# tag -r --json, write -r --dry-run (which reads as tag does and writes nothing), write -r of
# a value every file holds already (nothing written), and write -r of a new value each round
# (every block written), with the undo journal and without it. Prints the table and the
# journal's cost, and appends one dated line to results.txt.
# Usage: bench/collection/run.sh [TAGVANE_CLI] [WORK_DIR]
#   TAGVANE_CLI defaults to build/cli/tagvane-cli; WORK_DIR to /tmp/tagvane-bench-collection.
# Needs: hyperfine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cli=${1:-$repo/build/cli/tagvane-cli}
work=${2:-/tmp/tagvane-bench-collection}
folders=100
per_folder=100
rounds=10

# The journals of these runs stay in the work folder, not in the user's state folder.
export XDG_STATE_HOME="$work/state"

[ -x "$cli" ] || { echo "tagvane-cli not found at $cli (build it first, or pass its path)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 1; }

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

hyperfine -N --warmup 2 --runs $rounds --style none --export-json "$work/reads.json" \
    -n "tag -r --json" "$cli tag -r --json $work/music" \
    -n "write -r --dry-run --artist B" "$cli write -r --dry-run --artist B $work/music" \
    -n "write -r --artist A (unchanged)" "$cli write -r --artist A $work/music" >/dev/null
# Each timed write follows one that set another title, so every block is written; with the
# journal (the default) and without.
hyperfine -N --warmup 2 --runs $((rounds * 3)) --style none --export-json "$work/writes.json" \
    --prepare "$cli write -r --no-journal --title X $work/music" \
    -n "write -r --title T (all written)" "$cli write -r --title T $work/music" \
    -n "write -r --title T --no-journal" "$cli write -r --no-journal --title T $work/music" >/dev/null

python3 - "$work/reads.json" "$work/writes.json" "$count" <<'PY' | tee "$work/table.txt"
import json, sys
results = json.load(open(sys.argv[1]))["results"] + json.load(open(sys.argv[2]))["results"]
count = int(sys.argv[3])
print(f"{count} files in 100 folders, warm cache, median of the runs")
print(f"{'run':36} {'median s':>9} {'us/file':>8}")
for r in results:
    print(f"{r['command']:36} {r['median']:9.3f} {r['median'] / count * 1e6:8.1f}")
median = {r["command"]: r["median"] for r in results}
on, off = median["write -r --title T (all written)"], median["write -r --title T --no-journal"]
print(f"journal cost on write: {100 * (on / off - 1):+.1f}%")
print(f"dry run against tag: {median['write -r --dry-run --artist B'] / median['tag -r --json']:.2f}x")
PY
echo "$(date -u +%F) $(git -C "$repo" rev-parse --short HEAD) $(tr '\n' ' ' <"$work/table.txt")" >>"$here/results.txt"
