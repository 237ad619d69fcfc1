#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/setup.sh "${NATIVE_PACKAGES[@]}"

echo "== native build and tests"
cmake --preset native
cmake --build --preset native
ctest --preset native

# == performance: the benchmark builds and runs (its figures: scripts/bench.sh)
echo "== benchmark, one short run"
if ! output=$(scripts/bench.sh --benchmark_filter='^scan/1000/prepared/own objects/.*threads:1$' 2>&1); then
    echo "$output"
    exit 1
fi

# -- Windows: PelorinLib.dll cross-built with mingw-w64, tested under Wine.
scripts/test-windows.sh

echo "== format and static analysis"
scripts/lint.sh

# --- reliability: sanitizers, fuzzing, valgrind (scripts/test-reliability.sh)
scripts/test-reliability.sh
# --- end reliability
