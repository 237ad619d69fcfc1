#!/usr/bin/env bash
# Compares the list benchmark (pelorin-list-bench) of two revisions in one
# run. On a loaded machine separate runs differ by more than most changes
# do, so each revision is built in a directory of its own under
# build/compare/ and the two binaries run in turn, old then new, for N
# rounds with the same arguments: both see the same load. For each row and
# figure of the benchmark's tables it prints the median over the rounds of
# each side, new/old, the median of each round's own new/old (two runs side
# by side share more of the load than the rounds do), and each side's range.
#   scripts/bench-compare.sh [--rounds=N] [--store] BASE [NEW] [OPTION...]
# BASE and NEW are git revisions; without NEW the working tree as it is,
# uncommitted changes included, is compared with BASE (built in
# build/compare/worktree). --rounds=N: rounds of each side (default 5).
# --store: pelorin_bench's one-thread scans through the rule store and its
# loading table too (about 3 s a run). Every other option goes to
# pelorin-list-bench: --most=N leaves out lists larger than N entries.
# Revisions are exported with git archive into build/compare/<hash>/ and kept
# for the next comparison (rm -rf build/compare frees them); each run's output
# is left in build/compare/runs/. build/native is not touched.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)
cd "$root"

usage() {
    echo "usage: scripts/bench-compare.sh [--rounds=N] [--store] BASE [NEW] [--most=N ...]" >&2
    exit 2
}

rounds=5
store=0
revisions=()
pass=()
for arg in "$@"; do
    case "$arg" in
    --rounds=*) rounds=${arg#--rounds=} ;;
    --store) store=1 ;;
    -h | --help) usage ;;
    -*) pass+=("$arg") ;;
    *) revisions+=("$arg") ;;
    esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || usage
case ${#revisions[@]} in 1 | 2) ;; *) usage ;; esac

# The key columns name a row; the figures are compared.
keys='block list;entries;matcher;threads;objects'
figures='median;mean;median under 200 B;mean under 200 B;ns/byte from 1 KB;load ms;heap MB'
figures+=';median us;scans/s;peak heap MB;prepared MB'
store_filter='--benchmark_filter=^scan/[0-9]+/prepared/own objects/.*threads:1$'
targets=(pelorin-list-bench)
[ "$store" = 1 ] && targets+=(pelorin_bench)

scripts/native-setup.sh
compare=build/compare
mkdir -p "$compare"

commit_of() {
    git rev-parse --verify --quiet "$1^{commit}" || {
        echo "bench-compare: $1 is not a revision" >&2
        exit 2
    }
}

# build SOURCE BINARY LABEL: the benchmarks of the tree in SOURCE, built in
# BINARY with the native preset's settings and the shared TinyXML source.
build() {
    local source=$1 binary=$2 label=$3
    echo "bench-compare: building $label" >&2
    if ! {
        cmake -S "$source" -B "$binary" --preset native \
            -DPELORIN_TINYXML_SOURCE_DIR="$root/.cache/tinyxml/source" &&
            cmake --build "$binary" -j8 --target "${targets[@]}"
    } >"$binary.log" 2>&1; then
        cat "$binary.log" >&2
        exit 1
    fi
}

# prepare SIDE REVISION: builds REVISION (none: the working tree) and sets
# binary[SIDE] and name[SIDE].
declare -A binary name
prepare() {
    local side=$1 revision=${2:-} commit short
    if [ -z "$revision" ]; then
        short=$(git rev-parse --short HEAD)
        name[$side]="working tree on $short"
        [ -z "$(git status --porcelain)" ] || name[$side]+=", with uncommitted changes"
        binary[$side]=$compare/worktree
        build "$root" "${binary[$side]}" "${name[$side]}"
        return
    fi
    commit=$(commit_of "$revision")
    short=$(git rev-parse --short "$commit")
    name[$side]="$short ($revision)"
    binary[$side]=$compare/$short/build
    if [ ! -d "$compare/$short/source" ]; then
        rm -rf "$compare/$short/export"
        mkdir -p "$compare/$short/export"
        git archive "$commit" | tar -x -C "$compare/$short/export"
        mv "$compare/$short/export" "$compare/$short/source"
    fi
    build "$compare/$short/source" "${binary[$side]}" "${name[$side]}"
}

prepare old "${revisions[0]}"
prepare new "${revisions[1]:-}"

runs=$compare/runs
rm -rf "$runs"
mkdir -p "$runs"
list_files=()
store_files=()
for ((round = 1; round <= rounds; round++)); do
    echo "bench-compare: round $round of $rounds" >&2
    for side in old new; do
        out=$runs/list-$side-$round.md
        "${binary[$side]}/bench/pelorin-list-bench" "${pass[@]}" >"$out"
        list_files+=("side=$side" "round=$round" "$out")
        if [ "$store" = 1 ]; then
            out=$runs/store-$side-$round.md
            "${binary[$side]}/bench/pelorin_bench" "$store_filter" >"$out" 2>"$runs/store-$side-$round.log"
            store_files+=("side=$side" "round=$round" "$out")
        fi
    done
done

# Reads markdown tables (a separator line makes the line before it a
# header) from each run's output, old and new alternating, and prints for
# every table a row per key and figure. Tables are matched by their place
# in the output and columns by name, so that a column one side lacks (added
# since BASE) shows as "-" there.
tabulate() {
    awk -v keys="$keys" -v figures="$figures" -v rounds="$rounds" '
        function trim(s) {
            gsub(/^[ \t]+|[ \t]+$/, "", s)
            return s
        }
        function split_cells(line, out,    n, i) {
            sub(/^\|/, "", line)
            sub(/\|[ \t]*$/, "", line)
            n = split(line, out, "|")
            for (i = 1; i <= n; i++) out[i] = trim(out[i])
            return n
        }
        function decimals(value) {
            return index(value, ".") ? length(value) - index(value, ".") : 0
        }
        # Sorts the n values of a (from 1) and returns their median.
        function median(a, n,    i, j, x) {
            for (i = 2; i <= n; i++) {
                x = a[i]
                for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]
                a[j + 1] = x
            }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        # Sets low[s], high[s] and middle[s] to the range and median of side
        # s for row key and figure f; returns how many rounds had a value.
        function summarise(s, key, f,    r, n, a) {
            n = 0
            for (r = 1; r <= rounds; r++)
                if ((s, key, f, r) in value) a[++n] = value[s, key, f, r]
            if (n == 0) return 0
            middle[s] = median(a, n)
            low[s] = a[1]
            high[s] = a[n]
            return n
        }
        # The median of the new/old of each round, which the load of the moment
        # moves less than either side.
        function paired(key, f,    r, n, a) {
            n = 0
            for (r = 1; r <= rounds; r++)
                if (("old", key, f, r) in value && ("new", key, f, r) in value && value["old", key, f, r] != 0)
                    a[++n] = value["new", key, f, r] / value["old", key, f, r]
            return n ? sprintf("%.3f", median(a, n)) : "-"
        }
        function show(x, f) {
            return sprintf("%." (places[f] + 0) "f", x)
        }
        BEGIN {
            n = split(keys, list, ";")
            for (i = 1; i <= n; i++) is_key[list[i]] = 1
            figure_count = split(figures, figure_of, ";")
            for (i = 1; i <= figure_count; i++) is_figure[figure_of[i]] = 1
        }
        FNR == 1 { table = 0; inside = 0 }
        /^\|[-:| ]+$/ && previous ~ /^\|/ {
            table++
            inside = 1
            width = split_cells(previous, header)
            if (table > tables) {
                tables = table
                key_header[table] = key_dashes[table] = ""
                for (i = 1; i <= width; i++)
                    if (header[i] in is_key) {
                        key_header[table] = key_header[table] header[i] " | "
                        key_dashes[table] = key_dashes[table] "---|"
                    }
            }
            for (i = 1; i <= width; i++)
                if (header[i] in is_figure) has_figure[table, header[i]] = 1
            previous = $0
            next
        }
        inside && /^\|/ {
            split_cells($0, cell)
            key = ""
            for (i = 1; i <= width; i++)
                if (header[i] in is_key) key = key cell[i] " | "
            key = table SUBSEP key
            if (!(key in known)) {
                known[key] = 1
                key_of[table, ++key_count[table]] = key
            }
            for (i = 1; i <= width; i++)
                if (header[i] in is_figure && cell[i] ~ /^-?[0-9]+(\.[0-9]+)?$/) {
                    value[side, key, header[i], round] = cell[i] + 0
                    if (decimals(cell[i]) > places[header[i]]) places[header[i]] = decimals(cell[i])
                }
        }
        !/^\|/ { inside = 0 }
        { previous = $0 }
        END {
            for (t = 1; t <= tables; t++) {
                if (!key_count[t]) continue
                printf "| %sfigure | old | new | new/old | paired | old range | new range | ranges |\n", key_header[t]
                printf "|%s---|---:|---:|---:|---:|---:|---:|---|\n", key_dashes[t]
                for (k = 1; k <= key_count[t]; k++) {
                    key = key_of[t, k]
                    split(key, part, SUBSEP)
                    for (g = 1; g <= figure_count; g++) {
                        f = figure_of[g]
                        if (!((t, f) in has_figure)) continue
                        has_old = summarise("old", key, f)
                        has_new = summarise("new", key, f)
                        if (!has_old && !has_new) continue
                        old = has_old ? show(middle["old"], f) : "-"
                        new = has_new ? show(middle["new"], f) : "-"
                        ratio = has_old && has_new && middle["old"] != 0 ? \
                            sprintf("%.3f", middle["new"] / middle["old"]) : "-"
                        old_range = has_old ? show(low["old"], f) "-" show(high["old"], f) : "-"
                        new_range = has_new ? show(low["new"], f) "-" show(high["new"], f) : "-"
                        ranges = !has_old || !has_new ? "-" : \
                            low["old"] <= high["new"] && low["new"] <= high["old"] ? "overlap" : "apart"
                        printf "| %s%s | %s | %s | %s | %s | %s | %s | %s |\n", part[2], f, old, new, ratio, \
                            paired(key, f), old_range, new_range, ranges
                    }
                }
                print ""
            }
        }
    ' "$@"
}

# Chance alone sets the two sides apart in 2 of C(2N, N) comparisons.
odds=$(awk -v n="$rounds" 'BEGIN { c = 1; for (i = 1; i <= n; i++) c = c * (n + i) / i; printf "%d", c / 2 }')
printf -v command '%q ' scripts/bench-compare.sh "$@"
echo "Command: ${command% }"
echo "Old: ${name[old]}. New: ${name[new]}."
echo "Rounds: $rounds, each old then new. Old and new: the median over the rounds; paired: the median"
echo "of each round's new/old; a range: the lowest and the highest round. \"apart\": every round of"
echo "one side beyond every round of the other, which chance alone gives in 1 of $odds comparisons."
echo
echo "pelorin-list-bench ${pass[*]}"
echo
tabulate "${list_files[@]}"
if [ "$store" = 1 ]; then
    echo "pelorin_bench '$store_filter'"
    echo
    tabulate "${store_files[@]}"
fi
echo "Each run's output: $runs/"
