#!/usr/bin/env bash
# Builds the benchmarks and prints their figures: scan latency and throughput,
# load time and memory with generated rules files of 1,000 to 100,000 block
# entries, against the straight algorithms; scan cost by the shape of the
# block list (pelorin-list-bench); lists made to flood the prepared tables
# (pelorin-flood-bench). Arguments go to the first benchmark (Google
# Benchmark's, e.g. --benchmark_filter=REGEX). A full run (no arguments)
# also leaves its tables and a picture of the scan latencies in
# build/native/bench-results/: figures.md and scan_latency.png, the lookalike
# tests' evaluation (scripts/lookalike-eval.sh) in lookalike.md, and scans
# through the module as a host loads it, the Linux module and both DLLs
# under Wine (setting up and building the Windows presets), in modules.md.
#   scripts/bench.sh --engines [--most=N] [--engines-most=N]
# installs Hyperscan and RE2 and runs the list benchmark with both beside
# the module, answers checked on every URL; nothing else needs them.
# scripts/bench-compare.sh BASE [NEW] compares the list benchmark of two
# revisions, their binaries run in turn so that both see the same load.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"
scripts/native-setup.sh gnuplot-nox
cmake --preset native >/dev/null
if [ "${1:-}" = "--engines" ]; then
    shift
    scripts/setup.sh libhyperscan-dev libre2-dev
    # Configure again so that the build finds them.
    cmake --preset native >/dev/null
    cmake --build --preset native --target pelorin-engines-bench
    exec build/native/bench/pelorin-engines-bench "$@"
fi
cmake --build --preset native --target pelorin_bench pelorin-list-bench pelorin-flood-bench

if [ $# -ne 0 ]; then
    exec build/native/bench/pelorin_bench "$@"
fi
results=build/native/bench-results
mkdir -p "$results"
build/native/bench/pelorin_bench --plot-data="$results/scan_latency.dat" | tee "$results/figures.md"
build/native/bench/pelorin-list-bench | tee -a "$results/figures.md"
build/native/bench/pelorin-flood-bench | tee -a "$results/figures.md"
gnuplot -e "data='$results/scan_latency.dat'; output='$results/scan_latency.png'" bench/scan_latency.gp
scripts/lookalike-eval.sh >/dev/null

# The same workloads through the binary contract: one table, a row per
# module and list.
scripts/windows-setup.sh
export WINEDEBUG=-all
for preset in windows windows64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target pelorin_module_bench
done
cmake --build --preset native --target pelorin_module_bench
{
    build/native/bench/pelorin_module_bench
    wine build/windows/bench/pelorin_module_bench.exe | tail -n +3
    scripts/wine64.sh build/windows64/bench/pelorin_module_bench.exe | tail -n +3
} | tr -d '\r' | tee "$results/modules.md"
echo "Tables: $results/figures.md, $results/lookalike.md, $results/modules.md; picture: $results/scan_latency.png"
