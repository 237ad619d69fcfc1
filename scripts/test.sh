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

# --- reliability: sanitizers, fuzzing, valgrind (scripts/test-reliability.sh)
scripts/test-reliability.sh
# --- end reliability
