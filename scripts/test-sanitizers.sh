#!/usr/bin/env bash
# Runs the native test suite under AddressSanitizer with UndefinedBehavior-
# Sanitizer and under ThreadSanitizer, the two builds at once; any report
# fails the run. Each build's output is printed whole when it ends. Under
# ThreadSanitizer, which looks for races, the exhaustive comparisons of pure
# functions are left out and the random ones scaled down (the tsan test
# preset): they run on one thread, in full natively and under ASan. The
# asan preset builds with Unix Makefiles, CMake's default generator, where
# every other preset uses Ninja.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/native-setup.sh

run_preset() {
    local preset=$1
    echo "== $preset build and tests"
    cmake --preset "$preset" >/dev/null
    # Make builds one job at a time unless told; Ninja takes every core.
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset" -j "$(nproc)"
}

at_once asan "run_preset asan" tsan "run_preset tsan"
