#!/usr/bin/env bash
# Counts the instructions of a whole scan (CRules::Classify: the sample allow
# and block lists, then the lookalike test) with each lookalike test, under
# callgrind, over URLs of the lookalike evaluation: a share of the
# typosquats and of the real domains that scripts/lookalike-eval.sh reads
# (run it first). Prints instructions per URL and prepared bytes by test
# and list size, and for copies of one entry, and the prepared bytes of each
# further distinct entry; leaves them in
# build/native/bench-results/lookalike-cost.md.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$(repo_root)"
scripts/setup.sh "${NATIVE_PACKAGES[@]}" valgrind
data=.cache/lookalike-eval
if [ ! -f "$data/made.tsv" ] || [ ! -f "$data/real.txt" ]; then
    echo "run scripts/lookalike-eval.sh first" >&2
    exit 1
fi
cmake --preset native >/dev/null
cmake --build --preset native --target pelorin-lookalike-cost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -F'\t' '!seen[$2]++ {print $2}' "$data/made.tsv" >"$work/sites"
{
    awk -F'\t' 'NR % 40 == 0 {print "http://" $3 "/"}' "$data/made.tsv"
    awk 'NR % 10 == 0 {print "https://" $1 "/"}' "$data/real.txt"
} >"$work/urls"
# Instructions inside CRules::Classify over every URL, per URL, and the
# prepared bytes of all lists: TEST ENTRIES [copies].
per_url() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" \
        --toggle-collect='pelorin::CRules::Classify*' \
        build/native/bench/pelorin-lookalike-cost "$1" "$2" "$work/sites" "$work/urls" ${3:+"$3"} \
        >"$work/printed" 2>/dev/null
    local total urls
    total=$(callgrind_annotate "$work/out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
    urls=$(wc -l <"$work/urls")
    echo "$((total / urls)) | $(awk '{print $(NF - 2)}' "$work/printed")"
}
results=build/native/bench-results
mkdir -p "$results"
{
    echo "Instructions of one whole scan (CRules::Classify) per URL, over $(wc -l <"$work/urls") URLs"
    echo
    echo "| lookalike test | sensitive entries | instructions per URL | prepared bytes |"
    echo "| --- | ---: | ---: | ---: |"
    for run in "exact 300" "extended 300" "broad 300" "exact 10000" "extended 10000" "broad 10000"; do
        echo "| ${run% *} | ${run#* } | $(per_url $run) |"
    done
    for run in "exact 1" "exact 3000000" "extended 1" "extended 3000000" "broad 1" "broad 3000000"; do
        echo "| ${run% *} | ${run#* } copies of one | $(per_url $run copies) |"
    done
} | tee "$results/lookalike-cost.md"
# The 9,700 entries past the first 300 are all distinct, made names past the
# sites; the sites past the first 300 are the evaluation's own.
awk -F' *[|] *' '$3 == 300 {b[$2] = $5} $3 == 10000 {
        printf "%s: %.1f prepared bytes per further distinct entry\n", $2, ($5 - b[$2]) / 9700
    }' "$results/lookalike-cost.md" | tee -a "$results/lookalike-cost.md"
sites=$(wc -l <"$work/sites")
bytes() {
    build/native/bench/pelorin-lookalike-cost "$1" "$2" "$work/sites" "$work/urls" |
        awk '{print $(NF - 2)}'
}
for test in exact extended broad; do
    further=$(($(bytes $test "$sites") - $(bytes $test 300)))
    echo "$test: $((further / (sites - 300))) prepared bytes per further site of the evaluation"
done | tee -a "$results/lookalike-cost.md"
