#!/usr/bin/env bash
# Measures the lookalike tests on the project's evaluation set: the sensitive
# sites that SpamAssassin's rules name as common targets of spoofing (from
# Debian's spamassassin package, unpacked, not installed), lookalikes made
# from them, everyday hosts made from the words of wamerican, the typosquats
# that Debian's dnstwist makes of the same sites (its own phishing words and
# suffixes), and real registered domains: the sites of the filter lists that
# Debian's uBlock Origin and Privacy Badger ship. The packages behind the
# figures are pinned below. Prints the catch rate and the false positives per
# kind, and leaves them in build/native/bench-results/lookalike.md.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"
DNSTWIST=dnstwist=0~20221213-1
UBLOCK=webext-ublock-origin-firefox=1.67.0+dfsg-1~deb12u1
BADGER=webext-privacy-badger=2020.10.7-1
scripts/setup.sh "${NATIVE_PACKAGES[@]}" wamerican
if ! dpkg-query -W -f='${Version}' dnstwist 2>/dev/null | grep -qx "${DNSTWIST#*=}"; then
    sudo_if_needed apt-get install -y -qq "$DNSTWIST" >/dev/null
fi
data=.cache/lookalike-eval
sites="$data/usr/share/spamassassin/60_welcomelist_auth.cf"
mkdir -p "$data"
for package in spamassassin "$UBLOCK" "$BADGER"; do
    name=${package%%=*}
    if ! ls "$data/${name}"_*.deb >/dev/null 2>&1; then
        (cd "$data" && apt-get download "$package" >/dev/null 2>&1 ||
            { apt-get update -qq && apt-get download "$package" >/dev/null; })
        dpkg-deb -x "$data/${name}"_*.deb "$data"
    fi
done
cmake --preset native >/dev/null
cmake --build --preset native --target pelorin-lookalike-eval
# Up to ten typosquats of each kind for each site, chosen by a fixed seed.
made="$data/made.tsv"
/usr/bin/python3 - "$sites" >"$made" <<'PYTHON'
import random, sys
import dnstwist
def words(path):
    return [w.strip() for w in open(path) if w.strip() and not w.startswith('//')]
base = '/usr/share/dnstwist/dictionaries/'
dictionary, tlds = words(base + 'english.dict'), words(base + 'common_tlds.dict')
sites = []
for line in open(sys.argv[1]):
    fields = line.split()
    if fields and fields[0] == 'def_welcomelist_auth':
        for sender in fields[1:]:
            domain = sender.split('@')[-1].lower()
            domain = domain[2:] if domain.startswith('*.') else domain
            if '.' in domain and domain not in sites:
                sites.append(domain)
rng = random.Random(33)
for site in sites:
    fuzzer = dnstwist.Fuzzer(site, dictionary=dictionary, tld_dictionary=tlds)
    fuzzer.generate()
    kinds = {}
    for p in sorted(fuzzer.domains, key=lambda p: (p['fuzzer'], p['domain'])):
        if p['fuzzer'] != '*original':
            kinds.setdefault(p['fuzzer'], []).append(p['domain'])
    for kind, domains in kinds.items():
        for domain in rng.sample(domains, min(10, len(domains))):
            print(kind, site, domain, sep='\t')
PYTHON
# The sites that the filter lists name (cosmetic filters' domains, domain=
# options) and the first-party sites Privacy Badger has seen; not badware.
real="$data/real.txt"
lists=$(find "$data/usr/share/mozilla/extensions" -path '*assets*' -name '*.txt' \
    ! -path '*urlhaus*' ! -name 'badware*' ! -name 'badlists*')
{
    # shellcheck disable=SC2086
    grep -hoE '^[a-z0-9.,~-]+##' $lists | tr ',' '\n' | sed 's/##$//'
    # shellcheck disable=SC2086
    grep -hoE 'domain=[a-z0-9.|~-]+' $lists | sed 's/^domain=//' | tr '|' '\n'
    /usr/bin/python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
print("\n".join(sorted({s for v in d["snitch_map"].values() for s in v})))' \
        "$data/usr/share/webext/privacy-badger/data/seed.json"
} | grep -E '^[a-z0-9-]+(\.[a-z0-9-]+)+$' | sort -u >"$real"
results=build/native/bench-results
mkdir -p "$results"
build/native/bench/pelorin-lookalike-eval "$sites" /usr/share/dict/american-english "$made" \
    "$real" | tee "$results/lookalike.md"
