#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded
# time, starting from its seed corpus, and prints what each run did.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 15, all)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

seconds=${1:-15}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(rules_file classify wildcard lookalike nesting browser_host host_entries broad_lookalike)

scripts/native-setup.sh "${FUZZ_PACKAGES[@]}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Inputs longer than this add time, not new paths (a host has at most 1021
# bytes; the lookalike oracle's tables grow with the square of the length).
declare -A max_len=([rules_file]=4096 [classify]=2048 [wildcard]=512 [lookalike]=1200 [nesting]=4096 [browser_host]=1400
    [host_entries]=1400 [broad_lookalike]=1400)

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Each target runs for its bounded time at once with the others: the stage
# takes the time of one run, not the sum of them.
run_target() {
    local target=$1 work="build/fuzz/run/$1"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp -n "fuzz/corpus/$target"/* "$work/corpus/"
    (cd "$work" && "$root/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" \
        -max_len="${max_len[$target]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix=artifacts/ corpus >log.txt 2>&1)
}
pids=()
for target in "${targets[@]}"; do
    run_target "$target" &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    work="build/fuzz/run/$target"
    echo "== fuzz $target for ${seconds}s"
    if ! wait "${pids[$i]}"; then
        tail -n 60 "$work/log.txt"
        echo "fuzz $target found a fault: $work/artifacts" >&2
        failed=1
        continue
    fi
    grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$work/log.txt" || true
done
exit "$failed"
