#!/usr/bin/env bash
# The rules tool at scale: import and build of 1,000,000 entries, then check
# of the file written, each timed: figures, not a pass or a fail. Two feeds:
# a million URLs, and domains written as six entries each, every one of
# which check warns about ("*" before the host). Then import's peak memory,
# from /usr/bin/time -v: a feed with a line of 1 GiB between two URLs, which
# should not grow it, and two of 10,000,000 lines, with 100,000 and
# 1,000,000 distinct domains, which should grow it with the distinct entries
# kept, not with the lines read.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root="$(repo_root)"
tool="${1:-$root/build/native/tools/pelorin-rules}"
count="${2:-1000000}"
lines="${3:-10000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds() {
    local start=$1 end
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

# run FORMAT FEED [OPTION...]: import (with the options), build and check,
# one line of figures.
run() {
    local format=$1 feed=$2 start import build check
    shift 2
    start=$(date +%s.%N)
    "$tool" import --format "$format" "$@" -o "$work/block.txt" "$feed" 2>/dev/null
    import=$(seconds "$start")
    start=$(date +%s.%N)
    "$tool" build --block "$work/block.txt" -o "$work/PelorinLib.DAT" >/dev/null 2>&1
    build=$(seconds "$start")
    start=$(date +%s.%N)
    "$tool" check "$work/PelorinLib.DAT" >"$work/check.out" || true
    check=$(seconds "$start")
    printf '%-8s %9d entries  import %6.2f s  build %6.2f s  check %6.2f s  (%s)\n' \
        "$format" "$(wc -l <"$work/block.txt")" "$import" "$build" "$check" \
        "$(tail -n 1 "$work/check.out")"
}

awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "http://phish%07d.example/login/%d\n", i, i % 97 }' \
    >"$work/urls.txt"
run urls "$work/urls.txt"
awk -v n="$((count / 6))" 'BEGIN { for (i = 0; i < n; i++) printf "phish%07d.example\n", i }' \
    >"$work/domains.txt"
run domains "$work/domains.txt" --entries=patterns

# measure NAME FORMAT FEED: import's peak memory and time on FEED.
measure() {
    local name=$1 format=$2 feed=$3 peak seconds
    /usr/bin/time -v "$tool" import --format "$format" -o "$work/out.txt" "$feed" \
        2>"$work/time.txt" || true
    peak=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$work/time.txt")
    seconds=$(sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    printf '%-34s feed %6d MB  written %9d lines (%5d MB)  peak %7.1f MB  time %s\n' "$name" \
        "$(($(stat -c %s "$feed") >> 20))" "$(wc -l <"$work/out.txt")" \
        "$(($(stat -c %s "$work/out.txt") >> 20))" "$(echo "$peak / 1024" | bc -l)" "$seconds"
}

{
    echo "http://before.example/"
    head -c 1073741824 /dev/zero | tr '\0' 'a'
    printf '\nhttp://after.example/\n'
} >"$work/long-line.txt"
measure "a 1 GiB line between two URLs" urls "$work/long-line.txt"
rm -f "$work/long-line.txt"
for distinct in 100000 1000000; do
    awk -v n="$lines" -v d="$distinct" \
        'BEGIN { for (i = 0; i < n; i++) printf "phish%07d.example\n", i % d }' >"$work/domains.txt"
    measure "$lines lines, $distinct distinct" domains "$work/domains.txt"
done
