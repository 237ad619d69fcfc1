#!/usr/bin/env bash
# Figures for hostile rules files, kept out of the test command for their
# time and memory, natively and for the DLL under Wine: the load time of
# every input of the hostile-files tests, real files of 5,000,000 and
# 8,000,000 entries, the peak memory per byte of file of the worst shapes at
# the size limit, and the deepest nesting that TinyXML alone parses on a
# 1 MB stack, natively and in both DLLs' builds (found by bisection; a deeper
# one overflows it, which is why the rule store refuses files nested deeper
# than its bound).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"

scripts/native-setup.sh time
cmake --preset native >/dev/null
cmake --build --preset native --target pelorin-hostile-rules
native=build/native/bench/pelorin-hostile-rules

echo "== native: every input of the tests"
"$native" inputs
echo "== native: 5,000,000 and 8,000,000 entries, worst shapes at the size limit"
# 35 bytes an entry; 63 MiB stays within the native limit of 64 MiB.
"$native" entries 167
"$native" entries 267
for shape in entries empty-elements unknown-nodes unknown-texts element-texts texts attributes-at-bound; do
    "$native" "$shape" 63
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
echo "== Wine: 5,000,000 and 8,000,000 entries, worst shapes at the size limit (19.7 MiB)"
# Wine reports no peak of its own: the peak resident size of the process.
for run in "entries 167" "entries 267" "entries 19" "empty-elements 19" "unknown-nodes 19" \
    "unknown-texts 19" "element-texts 19" "texts 19" "attributes-at-bound 19"; do
    # shellcheck disable=SC2086
    /usr/bin/time -f "    peak resident %M KB" wine "$windows" $run
done

# The deepest nesting TinyXML alone parses in each DLL's build, on a thread
# whose stack reserves exactly 1 MB (CreateThread with
# STACK_SIZE_PARAM_IS_A_RESERVATION).
cmake --preset windows64 >/dev/null
for run in "wine windows" "scripts/wine64.sh windows64"; do
    cmake --build --preset "${run#* }" --target pelorin-tinyxml-depth
    read -r low high < <(deepest_parse ${run% *} "build/${run#* }/bench/pelorin-tinyxml-depth.exe")
    echo "TinyXML alone on a 1 MB stack, ${run#* } build under Wine: $low levels parse, $high do not"
done
