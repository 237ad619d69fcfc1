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

# -- Windows: PelorinLib.dll cross-built with mingw-w64, tested under Wine.
scripts/test-windows.sh

echo "== format and static analysis"
scripts/lint.sh
