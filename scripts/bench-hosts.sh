#!/usr/bin/env bash
# Prints what host entries cost through the public interface, natively and
# for both DLLs under Wine: the file of a feed of 1,000,000 domains (first
# argument: another count; second: the number of scans) beside the six
# patterns a domain, its first load, the memory that load keeps and peaks
# at, wrong answers, and the mean scan over the benchmark's short URLs
# against that file and against an empty one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"
scripts/setup.sh "${NATIVE_PACKAGES[@]}"
scripts/windows-setup.sh
for preset in native windows windows64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target pelorin_host_bench
done

export WINEDEBUG=-all
echo "== natively"
build/native/bench/pelorin_host_bench "$@"
echo
echo "== the 32-bit DLL under Wine"
wine build/windows/bench/pelorin_host_bench.exe "$@"
echo
echo "== the 64-bit DLL under Wine"
scripts/wine64.sh build/windows64/bench/pelorin_host_bench.exe "$@"
