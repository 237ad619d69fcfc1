#!/usr/bin/env bash
# Checks that the sources follow .clang-format and pass .clang-tidy, against
# the compile commands of the native build (build/native).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

scripts/setup.sh "${LINT_PACKAGES[@]}"

mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"

# The public header must also compile for hosts built with Microsoft's ABI,
# 32-bit and 64-bit.
for target in i686-pc-windows-msvc x86_64-pc-windows-msvc; do
    clang++ -std=c++17 -target "$target" -fsyntax-only -Wall -Werror -x c++ include/PelorinLib.h
    clang -target "$target" -fsyntax-only -Wall -Werror -x c include/PelorinLib.h
done

# Only translation units of this build: the Windows-only and fuzzing sources
# are checked by their own builds' compilers.
run-clang-tidy -p build/native -quiet -j "$(nproc)" "^$root/(matching|module|platform|rules|testing|tests|tools)/(?!layering/)" \
    >build/native/clang-tidy.log 2>&1 || {
    grep -E "(warning|error):" build/native/clang-tidy.log | sort -u
    exit 1
}
echo "lint: clean"
