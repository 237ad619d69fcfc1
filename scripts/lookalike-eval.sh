#!/usr/bin/env bash
# Measures the lookalike tests on the project's evaluation set: the sensitive
# sites that SpamAssassin's rules name as common targets of spoofing (from
# Debian's spamassassin package, unpacked, not installed), lookalikes made
# from them, and everyday hosts made from the words of wamerican. Prints the
# catch rate and the false positives per kind, and leaves them in
# build/native/bench-results/lookalike.md.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"
scripts/setup.sh "${NATIVE_PACKAGES[@]}" wamerican
data=.cache/lookalike-eval
sites="$data/usr/share/spamassassin/60_welcomelist_auth.cf"
if [ ! -f "$sites" ]; then
    mkdir -p "$data"
    (cd "$data" && apt-get download spamassassin >/dev/null 2>&1 ||
        { apt-get update -qq && apt-get download spamassassin >/dev/null; })
    dpkg-deb -x "$data"/spamassassin_*.deb "$data"
fi
cmake --preset native >/dev/null
cmake --build --preset native --target pelorin-lookalike-eval
results=build/native/bench-results
mkdir -p "$results"
build/native/bench/pelorin-lookalike-eval "$sites" /usr/share/dict/american-english |
    tee "$results/lookalike.md"
