#!/usr/bin/env bash
# The reliability stage of the test command: the test suite under the
# sanitizers, beside the suite under valgrind and then each fuzz target for a
# bounded time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"

at_once sanitizers "scripts/test-sanitizers.sh" valgrind "scripts/valgrind.sh && scripts/fuzz.sh 12"
