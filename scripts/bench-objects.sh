#!/usr/bin/env bash
# Prints what a new scan object costs through the public interface, natively
# and for the 32-bit DLL under Wine: the first scan of a new object with the
# rules file unchanged and changed, one create-scan-release cycle, and the
# resident memory of each further live object, at 1,000, 100,000 and
# 1,000,000 block entries (arguments: other counts). Fails when a live
# object answers otherwise than the first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"
scripts/setup.sh "${NATIVE_PACKAGES[@]}"
scripts/windows-setup.sh
for preset in native windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target pelorin_object_figures
done

echo "== natively"
build/native/bench/pelorin_object_figures "$@"
echo
echo "== the DLL under Wine"
wine build/windows/bench/pelorin_object_figures.exe "$@"
