#!/usr/bin/env bash
# Times ID3v1 tag reads and writes and the stream facts of many small MP3 files, all in one
# run: tagvane-cli (on one thread and on its default threads) against the bare system calls
# of each operation (the floor), TagLib, id3tool, mp3info, id3v2 and (when it can be
# installed) mutagen, with a warm page cache and, with --cold, with a cold one. Prints a table
# of medians, the peak memory of tagvane-cli over 1,000, N and 50,000 files and the system
# calls per file.
#
#   bench/tags/run.sh [--files N] [--runs N] [--cold] [--cold-runs N] [--memory-files N]
#                     [--build DIR] [--work DIR] [--commit REV] [--cli PATH] [--keep]
#
#   --files N         corpus size (10000)
#   --runs N          timed repetitions of each warm command; the median is reported (10)
#   --cold            also time every command with a cold page cache: before each repetition
#                     the page cache is written back and dropped (sync, then 3 into
#                     /proc/sys/vm/drop_caches; needs root, left out with a note otherwise)
#   --cold-runs N     timed repetitions of each cold command (5)
#   --memory-files N  the largest corpus the peak memory is measured over (50000)
#   --build DIR       where tagvane-cli (Release, no GUI, no tests), the floor and the TagLib
#                     programs are built (/tmp/build-tagbench)
#   --work DIR        where the corpus and the writers' copies go (a new temporary folder,
#                     removed afterwards); never inside the repository
#   --commit REV      build tagvane-cli from that commit (exported with git archive) instead of
#                     the working tree, which may hold other people's unfinished changes
#   --cli PATH        time this tagvane-cli instead of building one
#   --keep            keep the work folder
#
# Every tool gets all the paths in one process: with-files execs it with the whole list as its
# arguments (the "launch" row, /bin/true so started, shows what that costs every row). The
# readers run over the corpus; the writers each run over a fresh copy of it, made and synced
# before every repetition. A cold repetition also starts the tool once on a file outside the
# corpus after the drop, so the program and its libraries are read back in before the clock
# starts: what is timed is the corpus coming from the disk.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$here/../lib/common.sh"
files=10000
runs=10
cold=0
cold_runs=5
memory_files=50000
build=/tmp/build-tagbench
work=""
cli=""
commit=""
keep=0

usage() { sed -n '9,30p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
own_option() {
    case "$1" in
        --cold) cold=1; taken=1 ;;
        --cold-runs) cold_runs=$2; taken=2 ;;
        --memory-files) memory_files=$2; taken=2 ;;
        --cli) cli=$2; taken=2 ;;
        --commit) commit=$2; taken=2 ;;
        *) return 1 ;;
    esac
}
parse_options "$@"
count_option --files "$files" 1 99999
positive_option --runs "$runs"
positive_option --cold-runs "$cold_runs"
count_option --memory-files "$memory_files" 1 99999

if [ $cold -eq 1 ] && [ "$(id -u)" -ne 0 ]; then
    note "cold-cache rows left out: dropping the page cache needs root"
    cold=0
fi

# --- Debian packages --------------------------------------------------------------------------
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
make_work tagbench --no-spaces

# --- Build --------------------------------------------------------------------------------------
build_cli cli-tree
note "building the floor, the TagLib programs, the launcher and the corpus generator in $build"
build_c with-files "$here/with-files.c"
build_c floor "$here/floor.c"
build_c make-corpus "$here/make-corpus.c"
# shellcheck disable=SC2046
c++ -O2 -Wall -Wextra -std=c++17 -o "$build/taglib_tag" "$here/taglib_tag.cpp" \
    $(pkg-config --cflags --libs taglib)
# shellcheck disable=SC2046
c++ -O2 -Wall -Wextra -std=c++17 -o "$build/taglib_props" "$here/../info/taglib_props.cpp" \
    $(pkg-config --cflags --libs taglib)

# --- Corpus -------------------------------------------------------------------------------------
# r/ is read by the readers and is the source of the writers' copies in w/ (same path length).
note "making $files files in $work/r"
rm -rf "$work/r" "$work/w"
"$build/make-corpus" "$work/r" "$files"
corpus_lists
cat >"$work/refresh" <<EOF
#!/bin/sh
# Gives the writers a fresh copy of the corpus, on disk before the clock starts.
rm -rf "$work/w" && cp -a "$work/r" "$work/w" && sync
EOF
chmod +x "$work/refresh"

# One process for all the paths.
launch() { echo "$build/with-files $1"; }

# --- Timing -------------------------------------------------------------------------------------
mkdir -p "$work/results"
rows="$work/rows.tsv"
: >"$rows"
row_id=0

# time_row CACHE(warm|cold) TOOL OP(read|write|info) COMMAND...: checks the command once
# (warm), then times it.
time_row() {
    local cache=$1 tool=$2 op=$3; shift 3
    row_id=$((row_id + 1))
    local json="$work/results/$row_id.json" list="$work/read.list" check rc=0
    local extra=(--warmup 2 --runs "$runs")
    [ "$op" = write ] && list="$work/write.list" && extra=(--warmup 1 --runs "$runs" --prepare "$work/refresh")
    if [ "$cache" = cold ]; then
        local prepare="$work/prepare-$row_id"
        {
            echo "#!/bin/sh"
            [ "$op" = write ] && echo "rm -rf '$work/w' && cp -a '$work/r' '$work/w' || exit 1"
            echo "sync && echo 3 >/proc/sys/vm/drop_caches || exit 1"
            echo "$(printf '%q ' "$build/with-files" "$work/prime.list" "$@") >/dev/null 2>&1"
            echo "exit 0"
        } >"$prepare"
        chmod +x "$prepare"
        extra=(--warmup 0 --runs "$cold_runs" --prepare "$prepare")
    fi
    [ "$op" = write ] && "$work/refresh"
    note "$tool $op ($cache)"
    # The check run: readers must show every tagged file's title, writers must title every
    # file, and info must give each file's sampling rate.
    $(launch "$list") "$@" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
    if [ "$tool" = launch ] || [ "$tool" = floor ]; then
        check="prints nothing"
    elif [ "$op" = read ]; then
        check=$( (grep -o 'Title [0-9]\{5\}' "$work/out.txt" || true) | sort -u | wc -l)
        check="$check/$tagged titles"
    elif [ "$op" = info ]; then
        check="$( (grep -Ec '44(\.1)? kHz|44100 Hz' "$work/out.txt" || true) )/$files streams"
    else
        check="$(count_titled X)/$files titled"
    fi
    [ $rc -eq 0 ] || check="$check, exit $rc"
    hyperfine -N -i "${extra[@]}" --style none --export-json "$json" "$(launch "$list") $*" >/dev/null
    printf '%s\t%s\t%s\t%s\t%s\n' "$cache" "$tool" "$op" "$json" "$check" >>"$rows"
}

cli_works=1
if ! "$cli" tag "$work/r/${names[0]}" 2>/dev/null | grep -q "Title ${names[0]:5:5}"; then
    cli_works=0
    note "$cli does not read tags yet: its rows are left out"
fi

# A tagvane-cli that knows --jobs gets rows on one thread as well as on its default threads.
jobs_default=no
[[ $("$cli" --help 2>&1 || true) == *--jobs* ]] && jobs_default=yes
# rows CACHE: every row of one cache state.
rows_of() {
    local cache=$1 peer
    [ "$cache" = warm ] && time_row warm launch read /bin/true
    time_row "$cache" floor read "$build/floor" read
    if [ $cli_works -eq 1 ]; then
        [ "$jobs_default" = yes ] && time_row "$cache" "tagvane-cli --jobs 1" read "$cli" tag --jobs 1
        time_row "$cache" tagvane-cli read "$cli" tag
        [ "$cache" = warm ] && time_row "$cache" "tagvane-cli --json" read "$cli" tag --json
    fi
    time_row "$cache" TagLib read "$build/taglib_tag" read
    for peer in "${peers[@]}"; do
        case $peer in
            id3tool) time_row "$cache" id3tool read id3tool ;;
            mp3info) time_row "$cache" mp3info read mp3info ;;
            id3v2) time_row "$cache" id3v2 read id3v2 -l ;;
            mutagen) time_row "$cache" mutagen read /usr/bin/python3 "$here/mutagen_tag.py" read ;;
        esac
    done

    time_row "$cache" floor write "$build/floor" write
    if [ $cli_works -eq 1 ]; then
        [ "$jobs_default" = yes ] && time_row "$cache" "tagvane-cli --jobs 1" write "$cli" write --jobs 1 --title X
        time_row "$cache" tagvane-cli write "$cli" write --title X
    fi
    time_row "$cache" TagLib write "$build/taglib_tag" write
    for peer in "${peers[@]}"; do
        case $peer in
            id3tool) time_row "$cache" id3tool write id3tool -t X ;;
            mp3info) time_row "$cache" mp3info write mp3info -t X ;;
            id3v2) time_row "$cache" id3v2 write id3v2 -1 -t X ;;
            mutagen) time_row "$cache" mutagen write /usr/bin/python3 "$here/mutagen_tag.py" write ;;
        esac
    done

    time_row "$cache" floor info "$build/floor" info
    if [ $cli_works -eq 1 ]; then
        [ "$jobs_default" = yes ] && time_row "$cache" "tagvane-cli --jobs 1" info "$cli" info --jobs 1
        time_row "$cache" tagvane-cli info "$cli" info
        [ "$cache" = warm ] && time_row "$cache" "tagvane-cli --json" info "$cli" info --json
    fi
    time_row "$cache" "TagLib (properties)" info "$build/taglib_props"
    for peer in "${peers[@]}"; do
        [ "$peer" = mp3info ] && time_row "$cache" mp3info info mp3info -x
    done
    return 0
}
rows_of warm
[ $cold -eq 1 ] && rows_of cold

warn_if_corpus_changed

# --- Report -------------------------------------------------------------------------------------
echo "Tag read/write benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
if [ -n "$commit" ] && [ "$source_tree" != "$repo" ]; then
    echo "tagvane-cli built from commit $(git -C "$repo" rev-parse --short "$commit")"
elif [ "$source_tree" = "$repo" ] && [ "$cli" = "$(realpath "$cli_build/cli/tagvane-cli" 2>/dev/null)" ]; then
    echo "tagvane-cli built from the working tree at $(git -C "$repo" rev-parse --short HEAD)" \
         "$(git -C "$repo" status --porcelain 2>/dev/null | grep -q . && echo '(with uncommitted changes)')"
else
    echo "tagvane-cli given: $cli"
fi
machine_line
echo "$files files ($tagged with an ID3v1 tag), $(du -sh "$work/r" | cut -f1)," \
     "each tool in one process over all files; warm: median of $runs runs" \
     "$([ $cold -eq 1 ] && echo "; cold: median of $cold_runs runs, page cache dropped before each")"
echo "tagvane-cli: the default is one thread per core, at most 16 (here $(nproc) cores)"
echo
built_at=$(built_commit)
python3 - "$rows" "$files" "$here/results.txt" "$built_at" <<'EOF'
import json, sys, time
rows_path, files, results_path, built_at = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rows = []
for line in open(rows_path):
    cache, tool, op, path, check = line.rstrip("\n").split("\t")
    result = json.load(open(path))["results"][0]
    rows.append((cache, tool, op, result["median"], result["min"], result["max"], check))
floor = {(cache, op): median for cache, tool, op, median, *_ in rows if tool == "floor"}
launch = next((median for cache, tool, op, median, *_ in rows if tool == "launch"), 0.0)
names = {"read": "tag", "write": "write", "info": "info"}
def ratios(cache, tool, op, median):
    if tool == "launch" or (cache, op) not in floor:
        return None, None
    net = (median - launch) / (floor[cache, op] - launch) if cache == "warm" else None
    return median / floor[cache, op], net
print(f"{'cache':<5} {'tool':<21} {'op':<6} {'procs':>5} {'seconds':>8} {'min-max':>15} {'files/s':>9} "
      f"{'x floor':>8} {'net':>6}  check")
for cache, tool, op, median, low, high, check in rows:
    plain, net = ratios(cache, tool, op, median)
    name = "launch (true)" if tool == "launch" else tool
    rate = f"{files / median:,.0f}" if tool != "launch" else "-"
    plain = f"{plain:.2f}" if plain is not None else "-"
    net = f"{net:.2f}" if net is not None else "-"
    print(f"{cache:<5} {name:<21} {op:<6} {1:>5} {median:>8.4f} {low:>7.4f}-{high:<7.4f} {rate:>9} "
          f"{plain:>8} {net:>6}  {check}")
# One dated line per run in results.txt beside this script: every row's median.
with open(results_path, "a") as results:
    medians = "; ".join(f"{cache} {tool} {op} {median:.4f} s" for cache, tool, op, median, *_ in rows)
    results.write(f"{time.strftime('%Y-%m-%dT%H:%MZ', time.gmtime())} {built_at} {files} files; {medians}\n")
print()
print("procs: processes started for all the files (every tool here takes many files, no xargs).")
print("x floor: median over the floor's median of the same operation and cache; net (warm): the")
print("same after taking off the launch row (one process start with all the paths as arguments),")
print("i.e. the per-file work alone. The floor works on one thread, one file after the other.")
median_of = {(cache, tool, op): median for cache, tool, op, median, *_ in rows}
for cache, tool, op, median, *_ in rows:
    if tool != "tagvane-cli":
        continue
    plain, net = ratios(cache, tool, op, median)
    if cache == "warm":
        one = median_of.get(("warm", "tagvane-cli --jobs 1", op))
        versus = f", {median / one:.2f}x of --jobs 1" if one else ""
        if op == "info":
            print(f"warm: tagvane-cli info at {plain:.2f}x the floor{versus}")
            continue
        verdict = "within" if plain <= 1.5 else "NOT within"
        print(f"goal (warm): tagvane-cli {names[op]} at {plain:.2f}x the floor ({net:.2f}x net){versus}, "
              f"{verdict} 1.5x")
    else:
        verdict = "within" if plain <= 0.5 else "NOT within"
        print(f"goal (cold): tagvane-cli {names[op]} at {plain:.2f}x the one-thread floor, {verdict} 0.5x")
EOF

# --- Memory -------------------------------------------------------------------------------------
if [ $cli_works -eq 1 ]; then
    # m/ holds the largest corpus; the lists name its files relative to it, so 50,000 paths
    # stay well inside the limit on the size of a program's arguments.
    note "making $memory_files files in $work/m for the memory check"
    rm -rf "$work/m"
    "$build/make-corpus" "$work/m" "$memory_files"
    mapfile -t sizes < <(printf '%s\n' 1000 "$files" "$memory_files" | awk -v m="$memory_files" '$1 <= m' | sort -nu)
    for n in "${sizes[@]}"; do
        printf 'song-%05d.mp3\0' $(seq 0 $((n - 1))) >"$work/m-$n.list"
    done
    echo
    echo "peak memory (maximum resident set size, /usr/bin/time -v), over $(printf '%s, ' "${sizes[@]}" | sed 's/, $//') files:"
    peak() {  # peak LIST COMMAND...: kilobytes
        (cd "$work/m" && "$build/with-files" "$1" /usr/bin/time -v "${@:2}" 2>&1 >/dev/null |
            sed -n 's/.*Maximum resident set size (kbytes): //p')
    }
    whats=("floor read" "tag" "tag --json" "info" "info --json" "write --title X")
    [ "$jobs_default" = yes ] && whats=("floor read" "tag --jobs 1" "${whats[@]:1}")
    for what in "${whats[@]}"; do
        case $what in
            floor*) command=("$build/floor" read) ;;
            *) read -r -a words <<<"$what"; command=("$cli" "${words[@]}") ;;
        esac
        label=$what
        [[ $what == floor* ]] || label="tagvane-cli $what"
        line=$(printf '  %-28s' "$label")
        for n in "${sizes[@]}"; do
            line+=$(printf ' %7s KB' "$(peak "$work/m-$n.list" "${command[@]}")")
        done
        echo "$line"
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
    [ "$jobs_default" = yes ] &&
        printf '  %-28s %s\n' "tagvane-cli tag --jobs 1" "$(per_file "$work/read.list" "$cli" tag --jobs 1)"
    printf '  %-28s %s\n' "tagvane-cli tag" "$(per_file "$work/read.list" "$cli" tag)"
    "$work/refresh"
    printf '  %-28s %s\n' "floor write" "$(per_file "$work/write.list" "$build/floor" write)"
    if [ "$jobs_default" = yes ]; then
        "$work/refresh"
        printf '  %-28s %s\n' "tagvane-cli write --jobs 1" \
            "$(per_file "$work/write.list" "$cli" write --jobs 1 --title X)"
    fi
    "$work/refresh"
    printf '  %-28s %s\n' "tagvane-cli write --title X" "$(per_file "$work/write.list" "$cli" write --title X)"
    printf '  %-28s %s\n' "floor info" "$(per_file "$work/read.list" "$build/floor" info)"
    printf '  %-28s %s\n' "tagvane-cli info" "$(per_file "$work/read.list" "$cli" info)"
fi
