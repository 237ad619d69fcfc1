#!/usr/bin/env bash
# Runs the native test suite under AddressSanitizer with UndefinedBehavior-
# Sanitizer, then under ThreadSanitizer; any report fails the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/native-setup.sh

for preset in asan tsan; do
    echo "== $preset build and tests"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j "$(nproc)"
done
