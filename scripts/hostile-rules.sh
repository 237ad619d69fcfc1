#!/usr/bin/env bash
# Figures for rules files large and hostile, kept out of the test command
# for their time and memory, natively and for the DLLs under Wine: the load
# time of every input of the hostile-files tests; for real files (1,000,000
# URL entries, feeds of 150,000 and 1,000,000 domains) the arena that each
# build's count gives them against what the parse draws, the count's and the
# load's time, and the lists' memory; a file of 5,000,000 entries; the peak
# memory of the worst shapes; and the deepest nesting that TinyXML alone
# parses on a 1 MB stack, natively and in both DLLs' builds (found by
# bisection; a deeper one overflows it, which is why the rule store refuses
# files nested deeper than its bound).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"

scripts/native-setup.sh time
cmake --preset native >/dev/null
cmake --build --preset native --target pelorin-hostile-rules
native=build/native/bench/pelorin-hostile-rules

arena_header() {
    echo "| list | entries | file MB | arena MB, 32-bit DLL | 64-bit DLL | Linux module |" \
        "arena taken / drawn here | arena per byte of file | count ms | load ms | blocked |" \
        "lists MB | prepared MB |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
}
real_files=("urls 1000000" "domains 150000" "domains 1000000")

echo "== native: every input of the tests"
"$native" inputs
echo "== native: real files (the benchmark's URL entries, a feed's domains as the importer writes them)"
arena_header
for run in "${real_files[@]}"; do
    # shellcheck disable=SC2086
    "$native" arena $run || true
done
echo "== native: 5,000,000 entries, and the worst shapes, 16 MB each"
# 35 bytes an entry.
"$native" entries 167
for shape in entries empty-elements unknown-nodes unknown-texts element-texts texts attributes-at-bound; do
    "$native" "$shape" 16
done

# Prints "LOW HIGH": LOW levels parse with the command given, HIGH do not.
deepest_parse() {
    local low=1 high=200000 mid
    while [ $((high - low)) -gt 1 ]; do
        mid=$(((low + high) / 2))
        # A shell of its own reports the crash, quietly. 32-bit Wine may hang
        # starting its debugger after an overflow: a run that takes 20 s
        # counts as one (a parse that fits takes well under a second).
        if bash -c 'timeout 20 "$@"; exit $?' deepest "$@" "$mid" >/dev/null 2>&1; then
            low=$mid
        else
            high=$mid
        fi
    done
    echo "$low $high"
}

read -r low high < <(deepest_parse "$native" tinyxml-depth)
echo "TinyXML alone on a 1 MB stack: $low levels parse, $high do not"

scripts/windows-setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target pelorin-hostile-rules
windows="build/windows/bench/pelorin-hostile-rules.exe"
export WINEDEBUG=-all
echo "== Wine: every input of the tests"
wine "$windows" inputs
cmake --preset windows64 >/dev/null
cmake --build --preset windows64 --target pelorin-hostile-rules
for run in "wine windows" "scripts/wine64.sh windows64"; do
    echo "== ${run#* } build under Wine: real files"
    arena_header
    for file in "${real_files[@]}"; do
        # shellcheck disable=SC2086
        ${run% *} "build/${run#* }/bench/pelorin-hostile-rules.exe" arena $file | tr -d '\r' || true
    done
done
echo "== Wine: the worst shapes, 16 MB each"
# Wine reports no peak of its own: the peak resident size of the process.
for shape in entries empty-elements unknown-nodes unknown-texts element-texts texts attributes-at-bound; do
    /usr/bin/time -f "    peak resident %M KB" wine "$windows" "$shape" 16
done

# The deepest nesting TinyXML alone parses in each DLL's build, on a thread
# whose stack reserves exactly 1 MB (CreateThread with
# STACK_SIZE_PARAM_IS_A_RESERVATION).
for run in "wine windows" "scripts/wine64.sh windows64"; do
    cmake --build --preset "${run#* }" --target pelorin-tinyxml-depth
    read -r low high < <(deepest_parse ${run% *} "build/${run#* }/bench/pelorin-tinyxml-depth.exe")
    echo "TinyXML alone on a 1 MB stack, ${run#* } build under Wine: $low levels parse, $high do not"
done
