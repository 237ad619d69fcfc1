#!/usr/bin/env bash
# The rules tool at scale: import and build of a feed of 1,000,000 URLs, then
# check of the file written, each timed (figures, not a pass or fail).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root="$(repo_root)"
tool="${1:-$root/build/native/tools/pelorin-rules}"
count="${2:-1000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "http://phish%07d.example/login/%d\n", i, i % 97 }' \
    >"$work/feed.txt"
timed() {
    local label="$1"
    shift
    local start end
    start=$(date +%s.%N)
    "$@" >"$work/$label.out" 2>&1 || true
    end=$(date +%s.%N)
    printf '%-8s %8.2f s\n' "$label" "$(echo "$end - $start" | bc)"
}
printf 'entries  %d\n' "$count"
timed import "$tool" import --format urls -o "$work/block.txt" "$work/feed.txt"
timed build "$tool" build --block "$work/block.txt" -o "$work/PelorinLib.DAT"
timed check "$tool" check "$work/PelorinLib.DAT"
tail -n 1 "$work/check.out"
