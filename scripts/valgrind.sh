#!/usr/bin/env bash
# Runs the native test suite and the fuzz replays under valgrind's memcheck:
# any invalid access, or a block definitely lost once every object has been
# released, fails the run. Prints valgrind's summary for each program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/setup.sh "${NATIVE_PACKAGES[@]}" valgrind
cmake --preset native >/dev/null
cmake --build --preset native -j 6

logs=build/native/valgrind
mkdir -p "$logs"
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --errors-for-leak-kinds=definite --show-leak-kinds=definite --track-origins=yes)
run() {
    local name=$1
    shift
    echo "== valgrind $name"
    local status=0
    "${memcheck[@]}" --log-file="$logs/$name.log" "$@" >"$logs/$name.out" 2>&1 || status=$?
    grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|in use at exit" "$logs/$name.log" |
        sed 's/^==[0-9]*== */   /'
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$logs/$name.out"
        echo "valgrind $name failed (status $status): $logs/$name.log" >&2
        exit 1
    fi
}

run pelorin_tests build/native/tests/pelorin_tests
for target in rules_file classify wildcard lookalike nesting; do
    run "fuzz_$target" "build/native/fuzz/fuzz_$target" "fuzz/corpus/$target"
done
