#!/usr/bin/env bash
# Prints what a long-running host does to the module, natively and through
# both DLLs under Wine, with pelorin_lifetime_stress: load, scan and unload
# cycles (scans on the main thread, on a thread that ends before the unload,
# and on one that ends after it), one object scanned by 16 threads while its
# rules file is renamed over, updates through pelorin-rules install's code
# while 16 threads make, scan and release objects, and the test of 64
# threads making one object's first load at once, which counts the opens of
# the file, 100 times over. Fails when a target is missed. Arguments:
# the cycle and replacement counts, 100,000 and 10,000 unless given; a run
# of all of them takes about an hour and a half, most of it under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"
cycles=${1:-100000}
replacements=${2:-10000}
scripts/setup.sh "${NATIVE_PACKAGES[@]}"
scripts/windows-setup.sh
for preset in native windows windows64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target pelorin_lifetime_stress PelorinLib pelorin_tests
done

export WINEDEBUG=-all
status=0
for run in "native:" "windows:wine" "windows64:scripts/wine64.sh"; do
    preset=${run%%:*}
    runner=${run#*:}
    program=build/$preset/bench/pelorin_lifetime_stress
    tests=build/$preset/tests/pelorin_tests
    [ "$preset" = native ] || program=$program.exe tests=$tests.exe
    echo "== $preset"
    for where in "" --thread=before --thread=after; do
        $runner "$program" cycles "$cycles" $where || status=1
    done
    $runner "$program" one-object "$replacements" || status=1
    $runner "$program" updates "$replacements" || status=1
    log=build/$preset/first-load.log
    if $runner "$tests" --gtest_filter=Concurrency.SixtyFourFirstLoadsAtOnceReadTheFileOnce \
        --gtest_repeat=100 --gtest_brief=1 >"$log" 2>&1; then
        echo "64 threads making one object's first load at once: the file opened once in 100 of 100 runs"
    else
        cat "$log"
        status=1
    fi
    echo
done
exit "$status"
