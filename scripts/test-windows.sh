#!/usr/bin/env bash
# Cross-builds PelorinLib.dll and its tests with mingw-w64 and runs them
# under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/windows-setup.sh

echo "== windows build and tests (under Wine)"
cmake --preset windows
cmake --build --preset windows
ctest --preset windows
