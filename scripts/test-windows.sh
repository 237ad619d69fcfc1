#!/usr/bin/env bash
# Cross-builds the 32-bit and the 64-bit PelorinLib.dll and their tests with
# mingw-w64, then runs both test suites under Wine at once (the 64-bit one in
# its own prefix) and a short benchmark run through each DLL.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/windows-setup.sh

# The 64-bit tests load the 32-bit build's tool and DLL too: both are built
# before either suite runs.
for preset in windows windows64; do
    echo "== $preset build"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
done

echo "== windows and windows64 tests (under Wine, at once)"
at_once windows/ctest "ctest --preset windows" windows64/ctest "ctest --preset windows64"

echo "== benchmark through each DLL, one short run"
export WINEDEBUG=-all
for run in "wine build/windows" "scripts/wine64.sh build/windows64"; do
    cmake --build --preset "${run##*/}" --target pelorin_module_bench
    if ! output=$(${run% *} "${run#* }/bench/pelorin_module_bench.exe" 1000 2>&1); then
        echo "$output"
        exit 1
    fi
done
