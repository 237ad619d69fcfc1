#!/usr/bin/env bash
# import at scale, measured with /usr/bin/time -v: figures, not a pass or a
# fail. Three feeds: one with a line of 1 GiB between two URLs, whose memory
# should not grow with that line; and two of 10,000,000 lines, one with
# 100,000 distinct domains and one with 1,000,000, whose memory should grow
# with the distinct entries kept, not with the lines read.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root="$(repo_root)"
tool="${1:-$root/build/native/tools/pelorin-rules}"
lines="${2:-10000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# measure NAME FORMAT FEED: one line of figures for import of FEED.
measure() {
    local name=$1 format=$2 feed=$3
    /usr/bin/time -v "$tool" import --format "$format" -o "$work/out.txt" "$feed" \
        2>"$work/time.txt" || true
    local peak seconds written
    peak=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$work/time.txt")
    seconds=$(sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    written=$(wc -l <"$work/out.txt")
    printf '%-34s feed %6d MB  written %9d lines (%5d MB)  peak %7.1f MB  time %s\n' "$name" \
        "$(($(stat -c %s "$feed") >> 20))" "$written" "$(($(stat -c %s "$work/out.txt") >> 20))" \
        "$(echo "$peak / 1024" | bc -l)" "$seconds"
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
