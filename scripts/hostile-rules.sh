#!/usr/bin/env bash
# Figures for the largest hostile rules files, kept out of the test command
# for their time and memory: loading each on a 1 MB stack, and the deepest
# nesting that TinyXML alone parses on such a stack (found by bisection; a
# deeper one overflows it, which is why the rule store refuses files nested
# deeper than its bound).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"

scripts/setup.sh "${NATIVE_PACKAGES[@]}"
cmake --preset native >/dev/null
cmake --build --preset native --target pelorin-hostile-rules
bench=build/native/bench/pelorin-hostile-rules

for name in nesting-100000 entries-10000000 file-200MB; do
    "$bench" "$name"
done

low=1
high=200000
while [ $((high - low)) -gt 1 ]; do
    mid=$(((low + high) / 2))
    # A shell of its own reports the crash, quietly.
    if bash -c '"$0" tinyxml-depth "$1"; exit $?' "$bench" "$mid" 2>/dev/null; then
        low=$mid
    else
        high=$mid
    fi
done
echo "TinyXML alone on a 1 MB stack: $low levels parse, $high do not"
