#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time from a fresh working corpus: the shared
# sample files when they are there, and a few small seeds made here in any case.
# Usage: run_fuzzer.sh FUZZER WORK_DIR SECONDS [SAMPLE_DIR [SEEDER]]
# SEEDER, when given, is a program that writes more seeds into the folder it is given.
set -euo pipefail
fuzzer=$(realpath "$1") work=$(realpath -m "$2") seconds=$3 samples=${4:-} seeder=${5:-}

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"

# Seeds: a constant-rate run of MPEG-1 Layer III headers 417 bytes apart, a Xing frame,
# a WAVE header followed by a header, a tag block, a candidate at the very end, and the
# tags and frame-count blocks below.
frame() { printf '\xff\xfb\x90\x44'; head -c 413 /dev/zero; }
{ frame; frame; frame; } >"$work/corpus/seed-cbr"
{ printf '\xff\xfb\x90\x64'; head -c 32 /dev/zero; printf 'Xing\0\0\0\x0f\0\0\0\x0a'; head -c 600 /dev/zero; } \
    >"$work/corpus/seed-xing"
{ printf 'RIFF\0\0\0\0WAVEfmt '; head -c 20 /dev/zero; printf 'data\0\0\0\0'; frame; frame; } \
    >"$work/corpus/seed-wave"
{ head -c 300 /dev/zero; printf 'TAGSong'; head -c 120 /dev/zero; printf '\x0c'; } >"$work/corpus/seed-tag"
{ head -c 297 /dev/zero; printf '\xff\xfb\x90'; } >"$work/corpus/seed-end"
# Tags around the audio: two stacked ID3v2 tags (the second with a footer) holding false
# frame-sync bytes, an Info frame with an encoder's name, then APEv2, Lyrics3v2 and ID3v1.
{ printf 'ID3\3\0\0\0\0\0\x40'; for _ in 1 2 3 4 5 6 7 8; do printf '\xff\xfe\xff\xfb\0\0\0\0'; done
  printf 'ID3\4\0\x10\0\0\0\x04abcd3DI\4\0\x10\0\0\0\x04'
  printf '\xff\xfb\x90\x44'; head -c 32 /dev/zero; printf 'Info\0\0\0\x0f\0\0\0\x03'; head -c 108 /dev/zero
  printf 'LAME3.100'; head -c 252 /dev/zero; frame; frame
  printf 'itemitemAPETAGEX\xd0\x07\0\0\x28\0\0\0\1\0\0\0\0\0\0\0'; head -c 8 /dev/zero
  printf 'LYRICSBEGINtext000015LYRICS200'; printf 'TAGSong'; head -c 121 /dev/zero; } >"$work/corpus/seed-tags"
# A mono VBR frame, its Xing block at 21, and a VBRI frame.
{ printf '\xff\xfb\x90\xc4'; head -c 17 /dev/zero; printf 'Xing\0\0\0\x01\0\0\0\x05'; head -c 600 /dev/zero
  printf '\xff\xfb\x90\x04'; head -c 32 /dev/zero; printf 'VBRI\0\1\0\0\0\0\0\0\x10\0\0\0\0\x09'; head -c 600 /dev/zero; } \
    >"$work/corpus/seed-vbr"

if [ -n "$seeder" ]; then
    "$seeder" "$work/corpus"
fi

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
