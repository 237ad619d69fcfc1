#!/usr/bin/env bash
# Figures for hostile rules files, kept out of the test command for their
# time and memory, natively and for the DLL under Wine: the load time of
# every input of the hostile-files tests, real files of 5,000,000 and
# 8,000,000 entries, the peak memory per byte of file of the worst shapes at
# the size limit, and the deepest nesting that TinyXML alone parses on a
# 1 MB stack (found by bisection; a deeper one overflows it, which is why
# the rule store refuses files nested deeper than its bound).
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
for shape in entries empty-elements unknown-nodes texts attributes-at-bound; do
    "$native" "$shape" 63
done

low=1
high=200000
while [ $((high - low)) -gt 1 ]; do
    mid=$(((low + high) / 2))
    # A shell of its own reports the crash, quietly.
    if bash -c '"$0" tinyxml-depth "$1"; exit $?' "$native" "$mid" 2>/dev/null; then
        low=$mid
    else
        high=$mid
    fi
done
echo "TinyXML alone on a 1 MB stack: $low levels parse, $high do not"

scripts/windows-setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target pelorin-hostile-rules
windows="build/windows/bench/pelorin-hostile-rules.exe"
export WINEDEBUG=-all
echo "== Wine: every input of the tests"
wine "$windows" inputs
echo "== Wine: 5,000,000 and 8,000,000 entries, worst shapes at the size limit (21.3 MiB)"
# Wine reports no peak of its own: the peak resident size of the process.
for run in "entries 167" "entries 267" "entries 21" "empty-elements 21" "unknown-nodes 21" \
    "texts 21" "attributes-at-bound 21"; do
    # shellcheck disable=SC2086
    /usr/bin/time -f "    peak resident %M KB" wine "$windows" $run
done
