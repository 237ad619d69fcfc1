#!/usr/bin/env bash
# Builds everything and runs every test: the native build, a short benchmark
# run, the 32-bit and 64-bit Windows builds under Wine beside format and
# static analysis, then the sanitizers beside valgrind and bounded fuzzing.
# Ends with the count of CTest tests over every build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

stages() {
    # Everything any stage installs, first: the stages that run at once
    # then find it there, and never run apt or locale-gen side by side.
    scripts/native-setup.sh valgrind "${FUZZ_PACKAGES[@]}" "${LINT_PACKAGES[@]}"
    scripts/windows-setup.sh

    echo "== native build and tests"
    cmake --preset native
    cmake --build --preset native
    ctest --preset native -j "$(nproc)"

    # == performance: the benchmark builds and runs (its figures: scripts/bench.sh)
    echo "== benchmark, one short run"
    if ! output=$(scripts/bench.sh --benchmark_filter='^scan/1000/prepared/own objects/.*threads:1$' 2>&1); then
        echo "$output"
        exit 1
    fi
    build/native/bench/pelorin_object_figures 1000 >/dev/null

    # -- Windows: both PelorinLib.dll cross-built with mingw-w64, tested under
    # Wine; format and static analysis on the cores the Wine suites leave.
    at_once windows "scripts/test-windows.sh" lint "scripts/lint.sh"

    # --- reliability: sanitizers, fuzzing, valgrind (scripts/test-reliability.sh)
    scripts/test-reliability.sh
}

mkdir -p build
log=build/test.log
stages 2>&1 | tee "$log"
# CTest closes each run with "N% tests passed, F tests failed out of T".
grep -oE '[0-9]+ tests failed out of [0-9]+' "$log" |
    awk '{ failed += $1; total += $6 } END { printf "tests: %d passed, %d failed\n", total - failed, failed }'
