#!/usr/bin/env bash
# Builds the benchmark and prints its figures: scan latency and throughput,
# load time and memory with generated rules files of 1,000 to 100,000 block
# entries, against the straight algorithms. Arguments go to the benchmark
# (Google Benchmark's, e.g. --benchmark_filter=REGEX).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"
scripts/setup.sh "${NATIVE_PACKAGES[@]}"
cmake --preset native >/dev/null
cmake --build --preset native --target pelorin_bench
build/native/bench/pelorin_bench "$@"
