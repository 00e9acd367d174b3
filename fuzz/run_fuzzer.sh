#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time from a fresh working corpus: the shared
# sample files when they are there, and a few small seeds made here in any case.
# Usage: run_fuzzer.sh FUZZER WORK_DIR SECONDS [SAMPLE_DIR]
set -euo pipefail
fuzzer=$(realpath "$1") work=$(realpath -m "$2") seconds=$3 samples=${4:-}

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"

# Seeds: a constant-rate pair of MPEG-1 Layer III headers 417 bytes apart, a Xing frame,
# a WAVE header followed by a header, a tag block, and a candidate at the very end.
frame() { printf '\xff\xfb\x90\x44'; head -c 413 /dev/zero; }
{ frame; frame; frame; } >"$work/corpus/seed-cbr"
{ printf '\xff\xfb\x90\x64'; head -c 32 /dev/zero; printf 'Xing\0\0\0\x0f\0\0\0\x0a'; head -c 600 /dev/zero; } \
    >"$work/corpus/seed-xing"
{ printf 'RIFF\0\0\0\0WAVEfmt '; head -c 20 /dev/zero; printf 'data\0\0\0\0'; frame; frame; } \
    >"$work/corpus/seed-wave"
{ head -c 300 /dev/zero; printf 'TAGSong'; head -c 120 /dev/zero; printf '\x0c'; } >"$work/corpus/seed-tag"
{ head -c 297 /dev/zero; printf '\xff\xfb\x90'; } >"$work/corpus/seed-end"

if [ -n "$samples" ] && [ -d "$samples" ]; then
    find "$samples" -type f ! -name PROVENANCE.md ! -name SHA256SUMS -print0 |
        while IFS= read -r -d '' file; do
            cp "$file" "$work/corpus/sample-$(basename "$(dirname "$file")")-$(basename "$file")"
        done
else
    echo "no sample corpus at '$samples': fuzzing from the generated seeds only"
fi

cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
