#!/usr/bin/env bash
# Sweeps tagvane-cli's number of threads: tag, info and write over many small MP3 files with
# --jobs 1, 2, 4, 8, 16 and without --jobs (the run finds its own), beside the bare system
# calls of each operation on one thread (the floor); with a warm and a cold page cache; on the
# machine as it is and with a CPU load beside it. All in one run, interleaved, printed as one
# table of medians.
#
#   bench/jobs/run.sh [--files N] [--runs N] [--cold-runs N] [--no-cold] [--evict]
#                     [--build DIR] [--work DIR] [--commit REV] [--cli PATH] [--keep]
#
#   --files N       corpus size (10000)
#   --runs N        timed rounds of each warm cell; the median is reported (11)
#   --cold-runs N   timed rounds of each cold cell (5)
#   --no-cold       leave the cold rows out
#   --evict         make the cache cold by dropping the corpus's own pages (posix_fadvise
#                   DONTNEED; inodes and folder entries stay cached) instead of the whole
#                   page cache (3 into /proc/sys/vm/drop_caches, which needs root); without
#                   root this is what is done
#   --build DIR     where tagvane-cli (Release, no GUI, no tests) and the helpers are built
#                   (/tmp/build-jobsbench)
#   --work DIR      where the corpus goes (a new temporary folder, removed afterwards); never
#                   inside the repository
#   --commit REV    build tagvane-cli from that commit (git archive) instead of the working tree
#   --cli PATH      time this tagvane-cli instead of building one
#   --keep          keep the work folder
#
# The load is a busy loop per core for half the cores (nproc / 2 shell loops), started before
# and stopped after the loaded rows. Within a cell (operation, cache, load) every round runs
# each command once, in an order that turns by one from round to round, so a change of the
# machine's own load (other people's work) falls on all of them alike. A cold round writes
# back and drops the cache before each command and then starts the command once on a file
# outside the corpus, so the program and its libraries are in memory: the clock sees the
# corpus coming from the disk. Before any timing, every command is checked: tag and info give
# the same bytes as with --jobs 1 (which shows every tagged file's title, every file's sampling
# rate), write titles every file.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$here/../lib/common.sh"
files=10000
runs=11
cold_runs=5
cold=1
evict=0
build=/tmp/build-jobsbench
work=""
cli=""
commit=""
keep=0

usage() { sed -n '8,26p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
own_option() {
    case "$1" in
        --cold-runs) cold_runs=$2; taken=2 ;;
        --no-cold) cold=0; taken=1 ;;
        --evict) evict=1; taken=1 ;;
        --cli) cli=$2; taken=2 ;;
        --commit) commit=$2; taken=2 ;;
        *) return 1 ;;
    esac
}
parse_options "$@"
count_option --files "$files" 1 99999
positive_option --runs "$runs"
positive_option --cold-runs "$cold_runs"

if [ $cold -eq 1 ] && [ $evict -eq 0 ] && [ "$(id -u)" -ne 0 ]; then
    note "not root: the cold rows drop the corpus's own pages (--evict)"
    evict=1
fi

# --- Work folder and build ----------------------------------------------------------------------
make_work jobsbench --no-spaces

build_cli cli-tree
build_c with-files "$here/../tags/with-files.c"
build_c floor "$here/../tags/floor.c"
build_c make-corpus "$here/../tags/make-corpus.c"
build_c timed "$here/timed.c"
build_c evict "$here/evict.c"

# --- Corpus -------------------------------------------------------------------------------------
# r/ is read by tag and info, w/ (a copy, same path length) is written by write.
note "making $files files in $work/r and a copy in $work/w"
rm -rf "$work/r" "$work/w"
"$build/make-corpus" "$work/r" "$files"
cp -a "$work/r" "$work/w"
corpus_lists

# --- Commands -----------------------------------------------------------------------------------
configs=(floor 1 2 4 8 16 default)
# command OP CONFIG TITLE: the words of one command, without its files.
command_of() {
    local op=$1 config=$2 title=$3 jobs=()
    [ "$config" = default ] || jobs=(--jobs "$config")
    if [ "$config" = floor ]; then
        case $op in tag) echo "$build/floor read" ;; info) echo "$build/floor info" ;;
                    write) echo "$build/floor write" ;; esac
        return
    fi
    case $op in
        tag) echo "$cli tag ${jobs[*]}" ;;
        info) echo "$cli info ${jobs[*]}" ;;
        write) echo "$cli write ${jobs[*]} --title $title" ;;
    esac
}
list_of() { [ "$1" = write ] && echo "$work/write.list" || echo "$work/read.list"; }

note "checking every command once"
checks="$work/checks.txt"
: >"$checks"
for op in tag info write; do
    for config in "${configs[@]}"; do
        [ "$config" = floor ] && continue
        rc=0
        # shellcheck disable=SC2046
        "$build/with-files" "$(list_of $op)" $(command_of $op "$config" "C$config") \
            >"$work/out-$op-$config.txt" 2>"$work/err.txt" || rc=$?
        if [ "$op" = write ]; then
            result="$(count_titled "C$config")/$files titled"
        elif [ "$config" = 1 ]; then
            if [ "$op" = tag ]; then
                result="$( (grep -o 'Title [0-9]\{5\}' "$work/out-$op-1.txt" || true) | sort -u | wc -l)/$tagged titles"
            else
                result="$( (grep -Ec '44(\.1)? kHz|44100 Hz' "$work/out-$op-1.txt" || true) )/$files streams"
            fi
        elif cmp -s "$work/out-$op-1.txt" "$work/out-$op-$config.txt"; then
            result="same as --jobs 1"
        else
            result="DIFFERS from --jobs 1"
        fi
        [ $rc -eq 0 ] || result="$result, exit $rc"
        echo "$op $config: $result" >>"$checks"
    done
done

# --- Timing -------------------------------------------------------------------------------------
times="$work/times.tsv"
: >"$times"
title_turn=0
load_pids=()
stop_load() {
    local pid
    for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    load_pids=()
}
trap 'stop_load; [ $keep -eq 1 ] || rm -rf "$work"' EXIT
start_load() {
    local i
    for ((i = 0; i < $(nproc) / 2; ++i)); do
        bash -c 'while :; do :; done' &
        load_pids+=($!)
    done
    sleep 1
}
make_cold() {  # make_cold OP CONFIG
    sync
    if [ $evict -eq 1 ]; then
        "$build/evict" "$(list_of "$1")"
    else
        echo 3 >/proc/sys/vm/drop_caches
    fi
    # shellcheck disable=SC2046
    "$build/with-files" "$work/prime.list" $(command_of "$1" "$2" P) >/dev/null 2>&1 || true
}
# cell LOAD CACHE OP ROUNDS
cell() {
    local load=$1 cache=$2 op=$3 rounds=$4 round k config title line before after
    note "$op, $cache, $load"
    before=$(cut -d' ' -f1 /proc/loadavg)
    for ((round = 0; round < rounds; ++round)); do
        for ((k = 0; k < ${#configs[@]}; ++k)); do
            config=${configs[(k + round) % ${#configs[@]}]}
            title_turn=$((1 - title_turn))
            title=$([ $title_turn -eq 1 ] && echo A || echo B)  # every write changes every file
            [ "$cache" = cold ] && make_cold "$op" "$config"
            # shellcheck disable=SC2046
            line=$("$build/timed" "$build/with-files" "$(list_of "$op")" $(command_of "$op" "$config" "$title"))
            printf '%s\t%s\t%s\t%s\t%s\n' "$load" "$cache" "$op" "$config" "$line" >>"$times"
        done
    done
    after=$(cut -d' ' -f1 /proc/loadavg)
    printf '%s\t%s\t%s\tload\t%s %s\n' "$load" "$cache" "$op" "$before" "$after" >>"$times"
}
caches=(warm)
[ $cold -eq 1 ] && caches+=(cold)
for load in idle busy; do
    [ "$load" = busy ] && start_load
    for cache in "${caches[@]}"; do
        rounds=$runs
        [ "$cache" = cold ] && rounds=$cold_runs
        for op in tag info write; do
            cell "$load" "$cache" "$op" "$rounds"
        done
    done
    [ "$load" = busy ] && stop_load
done

warn_if_corpus_changed

# --- Report -------------------------------------------------------------------------------------
built_at=$(built_commit)
echo "tagvane-cli thread sweep, $(date -u '+%Y-%m-%d %H:%M UTC'), tagvane-cli $(
    [ "$cli" = "$(realpath "$cli_build/cli/tagvane-cli" 2>/dev/null)" ] && echo "built at $built_at" || echo "given: $cli")$(
    [ "$source_tree" = "$repo" ] && git -C "$repo" status --porcelain 2>/dev/null | grep -q . && echo ' (with uncommitted changes)')"
machine_line
echo "$files files ($tagged with an ID3v1 tag), one process over all of them per command;" \
     "warm: median of $runs rounds; cold: median of $cold_runs rounds, $(
    [ $evict -eq 1 ] && echo "the corpus's pages dropped (posix_fadvise) before each" ||
    echo "page cache dropped before each")"
echo "busy: $(( $(nproc) / 2 )) busy loops beside the command (half the cores); load: the 1-minute" \
     "load average at the start and the end of each cell (other people's work included)"
echo
echo "checks:"
sed 's/^/  /' "$checks"
echo
python3 - "$times" "$files" "$here/results.txt" "$built_at" <<'EOF'
import statistics, sys, time
times_path, files, results_path, built_at = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
configs = ["floor", "1", "2", "4", "8", "16", "default"]
walls, loads, order = {}, {}, []
for line in open(times_path):
    load, cache, op, config, rest = line.rstrip("\n").split("\t")
    key = (load, cache, op)
    if key not in order:
        order.append(key)
    if config == "load":
        loads[key] = rest
        continue
    wall, user, system, status = rest.split()
    walls.setdefault(key, {}).setdefault(config, []).append(float(wall) * 1000)
print("milliseconds, medians; def: without --jobs; x1: def over --jobs 1; xbest: def over the best"
      " fixed --jobs; xfloor: def over the one-thread floor")
head = f"{'load':<4} {'cache':<5} {'op':<5} " + " ".join(f"{('j' + c) if c.isdigit() else c:>7}" for c in configs)
print(head + f" {'x1':>5} {'xbest':>5} {'xfloor':>6}  goal  {'load avg':>11}")
medians, verdicts = {}, []
for key in order:
    load, cache, op = key
    m = {c: statistics.median(walls[key][c]) for c in configs}
    medians[key] = m
    best = min(m[c] for c in configs if c.isdigit())
    x1, xbest, xfloor = m["default"] / m["1"], m["default"] / best, m["default"] / m["floor"]
    limit = 0.6 if cache == "warm" else 0.25
    ok = x1 <= 1.0 and xbest <= 1.2 and xfloor <= limit
    verdicts.append(ok)
    row = f"{load:<4} {cache:<5} {op:<5} " + " ".join(f"{m[c]:>7.1f}" for c in configs)
    print(row + f" {x1:>5.2f} {xbest:>5.2f} {xfloor:>6.2f}  {'met ' if ok else 'MISS'}  {loads.get(key, ''):>11}")
print()
print(f"goal: def no slower than --jobs 1, within 1.2x of the best fixed --jobs, warm at most 0.6x and"
      f" cold at most 0.25x of the floor: met in {sum(verdicts)} of {len(verdicts)} cells")
with open(results_path, "a") as results:
    cells = "; ".join(f"{l} {c} {o} " + " ".join(f"{k}={v:.1f}" for k, v in medians[(l, c, o)].items())
                      for l, c, o in order)
    results.write(f"{time.strftime('%Y-%m-%dT%H:%MZ', time.gmtime())} {built_at} {files} files, ms; {cells}\n")
EOF
