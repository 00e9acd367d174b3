#!/usr/bin/env bash
# Times tagvane-cli.exe under Wine against the Linux tagvane-cli on the tag benchmark's corpus:
# tag (read) and write --title X over the same files, medians of hyperfine runs.
#
#   bench/tags/windows.sh [--files N] [--runs N] [--linux PATH] [--exe PATH]
#
#   --files N    corpus size (10000)
#   --runs N     timed repetitions (5)
#   --linux PATH the Linux tagvane-cli (build/cli/tagvane-cli)
#   --exe PATH   tagvane-cli.exe (build-windows/cli/tagvane-cli.exe; build-windows/wine-run.sh
#                gives the Wine prefix)
#
# A Windows command line holds at most 32,767 characters, so the files go in batches of 2,000
# relative names per process, run from inside the corpus folder; the Linux rows take the same
# batches, and one more row the whole list in one process. A persistent Wine server is started
# first, as the tests do, so the rows measure the program and not Wine's start-up of the prefix.
# Under Wine every file operation is a request to the one Wine server; the --jobs 1 rows show
# the program on one thread beside its default threads.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
files=10000
runs=5
linux=$repo/build/cli/tagvane-cli
exe=$repo/build-windows/cli/tagvane-cli.exe
while [ $# -gt 0 ]; do
    case "$1" in
        --files) files=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --linux) linux=$2; shift 2 ;;
        --exe) exe=$2; shift 2 ;;
        *) sed -n '5,11p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
wine_run=$(dirname "$(dirname "$exe")")/wine-run.sh
for needed in "$linux" "$exe" "$wine_run"; do
    [ -e "$needed" ] || { echo "windows.sh: $needed is missing (build both presets first)" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "windows.sh: needs hyperfine" >&2; exit 2; }

work=$(mktemp -d /tmp/tagbench-windows.XXXXXX)
trap '"$wine_run" --stop; rm -rf "$work"' EXIT
cc -O2 -o "$work/make-corpus" "$here/make-corpus.c"
"$work/make-corpus" "$work/r" "$files" >/dev/null
"$wine_run" --start

# batches WRAPPER...: a script that runs tagvane-cli over every batch, from inside the folder.
batches() {
    local script=$1; shift
    { echo '#!/bin/sh'; echo 'cd "$1" || exit 1'; echo 'shift'
      (cd "$work/r" && printf '%s\n' *.mp3 | sort) | xargs -d '\n' -n 2000 echo |
          while read -r batch; do echo "$* $batch >/dev/null || true"; done
    } >"$script"
    chmod +x "$script"
}
batches "$work/linux-tag" "$linux" tag
batches "$work/wine-tag" "$wine_run" "$exe" tag
batches "$work/wine-tag-1" "$wine_run" "$exe" tag --jobs 1
batches "$work/linux-write" "$linux" write --title X
batches "$work/wine-write" "$wine_run" "$exe" write --title X
batches "$work/wine-write-1" "$wine_run" "$exe" write --jobs 1 --title X
refresh="rm -rf $work/w && cp -a $work/r $work/w && sync"
whole="cd $work/r && $linux tag *.mp3 >/dev/null"

hyperfine --runs "$runs" --warmup 1 --style basic --export-markdown "$work/read.md" \
    -n "linux, one process" "$whole" \
    -n "linux, batches of 2000" "$work/linux-tag $work/r" \
    -n "wine, batches of 2000" "$work/wine-tag $work/r" \
    -n "wine, batches of 2000, --jobs 1" "$work/wine-tag-1 $work/r" >/dev/null
hyperfine --runs "$runs" --warmup 1 --style basic --prepare "$refresh" --export-markdown "$work/write.md" \
    -n "linux, batches of 2000" "$work/linux-write $work/w" \
    -n "wine, batches of 2000" "$work/wine-write $work/w" \
    -n "wine, batches of 2000, --jobs 1" "$work/wine-write-1 $work/w" >/dev/null
echo "tag over $files files"; cat "$work/read.md"; echo
echo "write --title X over $files files"; cat "$work/write.md"
