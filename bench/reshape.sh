#!/usr/bin/env bash
# Reshaping and merging by plyswap-convert against cp and cat, timed in pairs.
#
#   bash bench/reshape.sh [--quick] [--pairs N] [--dir PATH]
#
# Builds Release into build-bench/ as bench/throughput.sh does, generates a
# splat file of 1,000,000 points (62 floats a point, 248 MB) and the declared
# mesh of bench/throughput.sh (450 MB: 10,000,000 * 45 / 71 vertices, twice
# as many faces), each in both byte orders, and compares:
#
#   --drop 'vertex.f_rest_*' on the splat file, same byte order and --to the
#     other one, against cp of the input (target: at most 1.0 times);
#   --cast double=float on the declared file against cp of it (at most 1.2);
#   --merge A B OUT of two declared files of one byte order against
#     cat A B > C (at most 1.1);
#   the peak resident memory (/usr/bin/time -f %M) of every run of ours
#     (under 64 MiB).
#
# Each comparison is a number of pairs, each pair a run of ours and right
# after it a run of the baseline, so that both see the same load: on a
# shared machine the times of single runs drift by more than the differences
# measured. Each pair gives a ratio ours / baseline; a comparison reports the
# median and the range of its ratios beside the median times of each. Every
# run writes a new file: its output is removed, and the disk synced, before
# it starts. Both programs run under /usr/bin/time, which records their
# peak memory. The inputs are read once before the pairs, so all runs read
# from the page cache; before the pairs, one untimed run of ours is checked:
# plyswap-convert --check says ok, the dropped file has the 17 properties
# that are not f_rest_*, the cast one no double left, the merged one the sums
# of the inputs' counts.
#
# The full run needs about 4.5 GB of free disk in the scratch folder (default
# under $TMPDIR or /tmp; --dir puts it elsewhere), removed at the end.
# --quick divides the sizes by 10 and runs 3 pairs. Sizes are in MB of 10^6
# bytes; memory in MiB.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

pairs=11
divisor=1
scratch_parent="${TMPDIR:-/tmp}"
usage() {
    echo "usage: bash bench/reshape.sh [--quick] [--pairs N] [--dir PATH]" >&2
    exit 2
}
while (($#)); do
    case "$1" in
        --quick) divisor=10 pairs=3 ;;
        --pairs) pairs="${2:-}" && shift ;;
        --dir) scratch_parent="${2:-}" && shift ;;
        *) usage ;;
    esac
    shift
done
[[ "$pairs" =~ ^[1-9][0-9]*$ ]] || usage

fail() {
    echo "reshape.sh: $*" >&2
    exit 1
}
note() { echo "-- $*" >&2; }

# shellcheck source=bench/paired_runs.sh
. bench/paired_runs.sh
prepare_bench "$scratch_parent" reshape

generate() { "$make_mesh" "$@" || fail "cannot generate $4"; }

# The runs, each given its output and the file for its peak memory. The
# output is named last so that it can be removed before the run.
drop_same() { /usr/bin/time -f %M -o "$2" "$convert" --drop 'vertex.f_rest_*' "$3" "$1"; }
drop_big() { /usr/bin/time -f %M -o "$2" "$convert" --drop 'vertex.f_rest_*' --to big "$3" "$1"; }
drop_little() {
    /usr/bin/time -f %M -o "$2" "$convert" --drop 'vertex.f_rest_*' --to little "$3" "$1"
}
cast_float() { /usr/bin/time -f %M -o "$2" "$convert" --cast double=float "$3" "$1"; }
merge_two() { /usr/bin/time -f %M -o "$2" "$convert" --merge "$3" "$4" "$1"; }
copy_with_cp() { /usr/bin/time -f %M -o "$2" cp --reflink=never "$3" "$1"; }
join_with_cat() { /usr/bin/time -f %M -o "$2" cat "$3" "$4" >"$1"; }

# The --check --json line of $1, which must say ok.
checked() {
    local json
    json=$("$convert" --check --json "$1") || fail "--check of $1 did not pass: $json"
    [[ "$json" == *'"verdict":"ok"'* && "$json" == *'"problems":[]'* ]] ||
        fail "--check of $1 did not say ok: $json"
    printf '%s\n' "$json"
}
# The count of element $2 in the --check --json line $1.
count_of() {
    grep -o "\"name\":\"$2\",\"count\":[0-9]*" <<<"$1" | head -1 | sed 's/.*://'
}
encoding_of() { grep -o '"encoding":"[a-z_]*"' <<<"$1" | sed 's/.*:"//; s/"//'; }
# The property types, one a line, of the --check --json line $1.
types_of() { grep -o '"type":"[a-z0-9]*"' <<<"$1" | sed 's/.*:"//; s/"//'; }

# Checks of one output $1 of ours, from inputs $3..., for comparison kind $2.
verify() {
    local out="$1" kind="$2" input="$3"
    local json in_json
    json=$(checked "$out")
    in_json=$(checked "$input")
    case "$kind" in
        drop_*)
            local expected
            case "$kind" in
                drop_same) expected=$(encoding_of "$in_json") ;;
                drop_big) expected=binary_big_endian ;;
                drop_little) expected=binary_little_endian ;;
            esac
            [ "$(encoding_of "$json")" = "$expected" ] || fail "$out is not $expected"
            [ "$(types_of "$json" | wc -l)" = 17 ] || fail "$out has not 17 properties: $json"
            [[ "$json" != *f_rest_* ]] || fail "$out still has f_rest_ properties"
            [ "$(count_of "$json" vertex)" = "$(count_of "$in_json" vertex)" ] ||
                fail "$out has not the input's vertex count"
            [ "$(size_of "$out")" -lt "$(size_of "$input")" ] || fail "$out is not smaller"
            ;;
        cast_float)
            [ "$(encoding_of "$json")" = "$(encoding_of "$in_json")" ] ||
                fail "$out changed the encoding"
            ! types_of "$json" | grep -qx double || fail "$out still has doubles: $json"
            [ "$(types_of "$json" | wc -l)" = "$(types_of "$in_json" | wc -l)" ] ||
                fail "$out has other properties"
            for element in vertex face; do
                [ "$(count_of "$json" $element)" = "$(count_of "$in_json" $element)" ] ||
                    fail "$out has another $element count"
            done
            ;;
        merge_two)
            local second
            second=$(checked "$4")
            [ "$(encoding_of "$json")" = "$(encoding_of "$in_json")" ] ||
                fail "$out changed the encoding"
            for element in vertex face; do
                [ "$(count_of "$json" $element)" = \
                    $(($(count_of "$in_json" $element) + $(count_of "$second" $element))) ] ||
                    fail "$out's $element count is not the sum of the inputs'"
            done
            [ "$(size_of "$out")" = $(($(size_of "$input") + $(size_of "$4") - \
                $(grep -o '"header_bytes":[0-9]*' <<<"$second" | sed 's/.*://') + \
                $(grep -o '"header_bytes":[0-9]*' <<<"$json" | sed 's/.*://') - \
                $(grep -o '"header_bytes":[0-9]*' <<<"$in_json" | sed 's/.*://'))) ] ||
                fail "$out is not as large as the inputs' records"
            ;;
    esac
}

# The inputs: the splat file of 1,000,000 points and the declared mesh of
# bench/throughput.sh, in both byte orders; a copy of each declared file is
# the second input of the merges.
points=$((1000000 / divisor))
# As in bench/throughput.sh: its fixed mesh's vertex count, times 45 / 71.
fixed_vertices=$((10000000 / divisor))
vertices=$((fixed_vertices * 45 / 71))
for order in big little; do
    note "generating the $order-endian files"
    generate "$order" "$points" 0 "$dir/splat-$order.ply" splat
    generate "$order" "$vertices" $((2 * vertices)) "$dir/declared-$order.ply" declared
    cp --reflink=never "$dir/declared-$order.ply" "$dir/declared-$order-2.ply"
done
mb() { awk -v b="$(size_of "$1")" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }

for order in big little; do
    other=$([ $order = big ] && echo little || echo big)
    splat="$dir/splat-$order.ply"
    compare "drop, splat $(mb "$splat") $order -> $order" drop_same copy_with_cp 1.0 "$splat"
    compare "drop, splat $(mb "$splat") $order -> $other" "drop_$other" copy_with_cp 1.0 "$splat"
done
for order in big little; do
    declared="$dir/declared-$order.ply"
    compare "cast, declared $(mb "$declared") $order" cast_float copy_with_cp 1.2 "$declared"
done
for order in big little; do
    declared="$dir/declared-$order.ply"
    compare "merge, 2 x declared $(mb "$declared") $order" merge_two join_with_cat 1.1 "$declared" \
        "$dir/declared-$order-2.ply"
done

print_rows
echo "drop: --drop 'vertex.f_rest_*' (with --to for the other order); cast: --cast double=float;"
echo "merge: --merge A B OUT. Baseline: cp --reflink=never IN OUT, for merge cat A B > C. Times in s,"
echo "medians with the range over the pairs; ratio: the median and range of the pairs' ours / baseline;"
echo "met: the median ratio at most the target, and ours under 64 MiB; MiB: peak memory over all runs;"
echo "its MB/s: the baseline's speed, the inputs' size over its median time"
