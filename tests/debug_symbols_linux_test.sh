#!/usr/bin/env bash
# The Linux release archive's binaries carry no debug information of their
# own, only their build-id; the debug-symbols archive holds it in the
# build-id tree lib/debug/.build-id, where gdb, told that directory, finds
# it: the module's export resolves to its source line, each tool's main to
# a line of source.
# Usage: debug_symbols_linux_test.sh RELEASE.tar.gz DEBUG.tar.gz; the build
# passes its readelf in PELORIN_READELF, and gdb in PELORIN_GDB when there is
# one.
set -euo pipefail

work=$(mktemp -d -t pelorin-debug.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir release debug
(cd release && cmake -E tar xf "$1")
(cd debug && cmake -E tar xf "$2")
top=$(echo release/Pelorin-*)
tree=$(echo "$work"/debug/Pelorin-*/lib/debug)

# binary, a function of it, and what gdb's line for it holds.
check() {
    local binary=$top/$1 function=$2 line=$3 id
    if "$PELORIN_READELF" -S "$binary" | grep -q '\.debug_info'; then
        echo "$1 carries its debug information" >&2
        exit 1
    fi
    id=$("$PELORIN_READELF" -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
    if [ ! -f "$tree/.build-id/${id:0:2}/${id:2}.debug" ]; then
        echo "no debug information for $1 (build-id $id) in the debug-symbols archive" >&2
        exit 1
    fi
    if [ -n "${PELORIN_GDB:-}" ]; then
        "$PELORIN_GDB" -batch -nx -iex "set debug-file-directory $tree" \
            -ex "info line $function" "$binary" 2>&1 | grep -q "$line" || {
            echo "gdb finds no line of $function in $1" >&2
            exit 1
        }
    fi
}
check lib/pelorin/PelorinLib.so GetPelorinScanInterface 'Line [0-9]* of ".*/module/entry.cpp"'
check bin/pelorin-scan main 'Line [0-9]* of "'
check bin/pelorin-rules main 'Line [0-9]* of "'
