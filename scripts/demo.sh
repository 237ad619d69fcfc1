#!/usr/bin/env bash
# Builds the module and scans the sample URLs against the sample rules file
# through the example host.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/native-setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target PelorinLib pelorin-scan

# The module reads PelorinLib.DAT from its own directory.
demo=build/native/demo
mkdir -p "$demo"
cp build/native/PelorinLib.so examples/PelorinLib.DAT "$demo/"
echo
echo "Scanning examples/urls.txt with $demo/PelorinLib.so:"
echo
build/native/tools/pelorin-scan --module "$demo/PelorinLib.so" < examples/urls.txt
