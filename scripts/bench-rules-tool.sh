#!/usr/bin/env bash
# The rules tool at scale: import and build of 1,000,000 entries, then check
# of the file written, each timed: figures, not a pass or a fail. Two feeds:
# a million URLs, and domains written as six entries each, every one of
# which check warns about ("*" before the host), then explain of one URL on
# each file, and on a file of as many sensitive entries of one length,
# beside pelorin-scan answering it with the module (its load of the file),
# in seconds and peak resident megabytes. Then check of 1,000,000 entries in
# each list alone, one in ten a copy, with its peak memory; the build of a
# feed shaped as a public phishing-domain list, with the lines it prints;
# and import's peak memory, from /usr/bin/time -v: a feed with a line of
# 1 GiB between two URLs, which should not grow it, and two of 10,000,000
# lines, with 100,000 and 1,000,000 distinct domains, which should grow it
# with the distinct entries kept, not with the lines read.
# Arguments: [TOOL [COUNT [MODULE [LINES]]]].
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root="$(repo_root)"
tool="${1:-$root/build/native/tools/pelorin-rules}"
hostile="${HOSTILE_RULES:-$(dirname "$tool")/../bench/pelorin-hostile-rules}"
count="${2:-1000000}"
scan="$(dirname "$tool")/pelorin-scan"
module="${3:-$root/build/native/PelorinLib.so}"
lines="${4:-10000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds() {
    local start=$1 end
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

# peak COMMAND...: "SECONDS s MEGABYTES MB" of the command, its output dropped.
peak() {
    /usr/bin/time -f '%e s %M' -o "$work/time.out" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%s s %6.0f MB", $1, $3 / 1024 }' "$work/time.out"
}

# explain_and_scan URL: explain of URL on $work/PelorinLib.DAT, and the
# module's answer through pelorin-scan with the same file beside it.
explain_and_scan() {
    local url=$1
    mkdir -p "$work/module"
    cp "$module" "$work/module/"
    cp "$work/PelorinLib.DAT" "$work/module/PelorinLib.DAT"
    printf '         explain %s    pelorin-scan %s  (%s: %s, %s)\n' \
        "$(peak "$tool" explain "$work/PelorinLib.DAT" "$url")" \
        "$(peak "$scan" "--module=$work/module/$(basename "$module")" "$url")" \
        "$url" "$("$tool" explain --json "$work/PelorinLib.DAT" "$url" | grep -o '"result_name":"[A-Z_]*"')" \
        "$("$scan" "--module=$work/module/$(basename "$module")" "$url" | cut -f 1)"
}

# run FORMAT FEED [IMPORT-OPTION...]: import, build and check, one line of
# figures.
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
explain_and_scan "http://phish$(printf %07d $((count - 1))).example/login/$(((count - 1) % 97))"
awk -v n="$((count / 6))" 'BEGIN { for (i = 0; i < n; i++) printf "phish%07d.example\n", i }' \
    >"$work/domains.txt"
run domains "$work/domains.txt" --entries=patterns
explain_and_scan "http://www.phish$(printf %07d $((count / 6 - 1))).example/"
{
    echo '<R><SensitivityList>'
    awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "<E Key=\"site%07d.example\"/>\n", i }'
    echo '</SensitivityList></R>'
} >"$work/PelorinLib.DAT"
printf 'sensitive %9d entries\n' "$count"
explain_and_scan "http://s1te$(printf %07d $((count - 1))).exampla/"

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
