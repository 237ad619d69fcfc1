#!/usr/bin/env bash
# Runs the native test suite and the fuzz replays under valgrind's memcheck:
# any invalid access, or a block definitely lost once every object has been
# released, fails the run. Prints valgrind's summary for each program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/native-setup.sh valgrind
cmake --preset native >/dev/null
cmake --build --preset native

logs=build/native/valgrind
rm -rf "$logs"
mkdir -p "$logs"
export MEMCHECK="valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
    --errors-for-leak-kinds=definite --show-leak-kinds=definite --track-origins=yes"
# Random differential cases are many and each costs valgrind dearly; a few
# thousand still reach every matcher. The exhaustive comparisons of pure
# functions run natively and under the sanitizers instead.
export PELORIN_DIFFERENTIAL_CASES=3000
export LOGS=$logs

# One valgrind process per program or test suite, as many at once as there
# are cores: valgrind runs a program's threads one at a time.
# A suite of value-parameterized tests holds one large input per test: those
# go first, one process each, so that the longest runs start at once.
jobs=()
while read -r filter; do
    name=${filter%.\*}
    jobs+=("tests.${name//\//_} build/native/tests/pelorin_tests --gtest_filter=$filter:-Differential.*Every*")
done < <(build/native/tests/pelorin_tests --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; if (suite !~ /\//) others = others suite "*\n"; next }
    suite ~ /\// { print suite $1 }
    END { printf "%s", others }')
for target in rules_file classify wildcard lookalike nesting browser_host host_entries; do
    jobs+=("fuzz_$target build/native/fuzz/fuzz_$target fuzz/corpus/$target")
done
printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -L 1 bash -c \
    'name=$0; $MEMCHECK --log-file="$LOGS/$name.log" "$@" >"$LOGS/$name.out" 2>&1; echo $? >"$LOGS/$name.status"'

failed=0
for status in "$logs"/*.status; do
    name=$(basename "$status" .status)
    summary=$(grep -E "ERROR SUMMARY|definitely lost|in use at exit" "$logs/$name.log" |
        sed 's/^==[0-9]*== *//' | tr '\n' ';')
    echo "   $name: $summary"
    if [ "$(cat "$status")" -ne 0 ]; then
        tail -n 40 "$logs/$name.out"
        echo "valgrind $name failed (status $(cat "$status")): $logs/$name.log" >&2
        failed=1
    fi
done
exit $failed
