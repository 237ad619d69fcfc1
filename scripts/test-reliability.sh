#!/usr/bin/env bash
# The reliability stage of the test command: the test suite under the
# sanitizers and under valgrind, and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/test-sanitizers.sh
scripts/valgrind.sh
scripts/fuzz.sh 12
