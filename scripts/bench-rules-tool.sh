#!/usr/bin/env bash
# The rules tool at scale: import and build of 1,000,000 entries, then check
# of the file written, each timed: figures, not a pass or a fail. Two feeds:
# a million URLs, and domains written as six entries each, every one of
# which check warns about ("*" before the host).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root="$(repo_root)"
tool="${1:-$root/build/native/tools/pelorin-rules}"
hostile="${HOSTILE_RULES:-$(dirname "$tool")/../bench/pelorin-hostile-rules}"
count="${2:-1000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds() {
    local start=$1 end
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

# run FORMAT FEED [OPTION...]: import, build and check, one line of figures.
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

for list in allow block sensitive; do
    "$hostile" list "$list" "$count" "$work/$list.DAT"
    /usr/bin/time -f "%e %M" -o "$work/time" "$tool" check "$work/$list.DAT" >"$work/check.out" || true
    read -r elapsed peak <"$work/time"
    printf 'check %-9s %9d entries  %6.2f s  peak %5d MB  (%s)\n' "$list" "$count" "$elapsed" \
        "$((peak / 1024))" "$(tail -n 1 "$work/check.out")"
done

"$hostile" feed "$work"
for list in blocked allowed; do
    "$tool" import --format domains -o "$work/$list-hosts.txt" "$work/$list.txt" 2>/dev/null
done
"$tool" build --allow-hosts "$work/allowed-hosts.txt" --block-hosts "$work/blocked-hosts.txt" \
    --sensitive "$work/sensitive.txt" -o "$work/feed.DAT" >"$work/build.out" 2>&1 || true
printf 'feed build: %d lines printed, %d of them errors, %d codes summed up\n' \
    "$(wc -l <"$work/build.out")" "$(grep -c ': error: ' "$work/build.out" || true)" \
    "$(grep -c ' findings\?: ' "$work/build.out" || true)"
