#!/usr/bin/env bash
# Figures for the largest hostile rules files, kept out of the test command
# for their time and memory: loading each on a 1 MB stack, and the deepest
# nesting that TinyXML alone parses on such a stack (found by bisection; a
# deeper one overflows it, which is why the rule store refuses files nested
# deeper than its bound), natively and, for each Windows build there is, under
# Wine.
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

# Prints "LOW HIGH": LOW levels parse with the command given, HIGH do not.
deepest_parse() {
    local low=1 high=200000 mid
    while [ $((high - low)) -gt 1 ]; do
        mid=$(((low + high) / 2))
        # A shell of its own reports the crash, quietly.
        if bash -c '"$@"' deepest "$@" "$mid" >/dev/null 2>&1; then
            low=$mid
        else
            high=$mid
        fi
    done
    echo "$low $high"
}

read -r low high < <(deepest_parse "$bench" tinyxml-depth)
echo "TinyXML alone on a 1 MB stack: $low levels parse, $high do not"

# The same for each Windows build there is, under Wine, on a thread whose
# stack reserves 1 MB.
export WINEDEBUG=-all
for build in windows:wine windows64:scripts/wine64.sh; do
    program=build/${build%%:*}/bench/pelorin-tinyxml-depth.exe
    if [ -f "$program" ]; then
        read -r low high < <(deepest_parse "${build#*:}" "$program")
        echo "TinyXML alone on a 1 MB stack, ${build%%:*} build under Wine: $low levels parse, $high do not"
    fi
done
