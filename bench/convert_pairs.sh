#!/usr/bin/env bash
# plyswap-convert's conversions, checks and repairs against cp and cat,
# timed in pairs.
#
#   bash bench/convert_pairs.sh [--quick] [--pairs N] [--dir PATH] [--only binary|text]
#
# Builds Release into build-bench/ as bench/throughput.sh does and makes the
# bench's meshes: the fixed and the declared layouts at about 45 MB and
# 450 MB in both byte orders, a 248 MB splat file and the scan mesh as text
# (1,000,000 vertices, 2,000,000 faces) with its binary form. Then compares,
# each comparison a number of pairs (ours, then right after it the
# baseline, so that both see the same load; default 9):
#
#   binary conversion (the other byte order) against cp of the input:
#     targets 1.0 on the 450 MB files, 1.1 on the 45 MB ones;
#   binary --check against cat FILE > /dev/null: 0.9;
#   --check --stats of binary files (where the command has --stats) against
#     cat FILE > /dev/null: 2.0;
#   --repair of a sound binary file against cp: 1.2;
#   text: ASCII to binary and binary to ASCII against cp of the ASCII file
#     (targets 4 and 5), and --check of the ASCII file against converting it
#     to binary (1.0), each on one core, two cores and all of them
#     (taskset), then the MB/s of ASCII each of those gives in all and a core.
#
# Reports per comparison the median and range of the pairs' ratios beside
# the median times of each and the baseline's own speed. Every run writes a
# new file (its output removed, the disk synced, first); each output of ours
# is checked once before the pairs. The full run needs about 3 GB of free
# disk in the scratch folder (default under $TMPDIR or /tmp; --dir puts it
# elsewhere), removed at the end. --quick divides the sizes by 10 and runs
# 3 pairs. Sizes in MB of 10^6 bytes, memory in MiB.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

pairs=9
divisor=1
scratch_parent="${TMPDIR:-/tmp}"
only=all
usage() {
    echo "usage: bash bench/convert_pairs.sh [--quick] [--pairs N] [--dir PATH] [--only binary|text]" >&2
    exit 2
}
while (($#)); do
    case "$1" in
        --quick) divisor=10 pairs=3 ;;
        --pairs) pairs="${2:-}" && shift ;;
        --dir) scratch_parent="${2:-}" && shift ;;
        --only) only="${2:-}" && shift ;;
        *) usage ;;
    esac
    shift
done
[[ "$pairs" =~ ^[1-9][0-9]*$ && "$only" =~ ^(all|binary|text)$ ]] || usage

fail() {
    echo "convert_pairs.sh: $*" >&2
    exit 1
}
note() { echo "-- $*" >&2; }

# shellcheck source=bench/paired_runs.sh
. bench/paired_runs.sh
prepare_bench "$scratch_parent" pairs
generate() { "$make_mesh" "$@" >/dev/null || fail "cannot generate $4"; }
mb() { awk -v b="$(size_of "$1")" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }

# The CPUs a run may use: taskset's list, or all of them.
cpus=""
on_cpus() {
    if [ -n "$cpus" ]; then
        taskset -c "$cpus" "$@"
    else
        "$@"
    fi
}

# The runs, each given its output, the file for its peak memory and inputs.
swap() { on_cpus /usr/bin/time -f %M -o "$2" "$convert" "$3" "$1"; }
to_binary() { on_cpus /usr/bin/time -f %M -o "$2" "$convert" --to little "$3" "$1"; }
to_text() { on_cpus /usr/bin/time -f %M -o "$2" "$convert" --to ascii "$3" "$1"; }
check() { on_cpus /usr/bin/time -f %M -o "$2" "$convert" --check "$3" >"$1"; }
stats() { on_cpus /usr/bin/time -f %M -o "$2" "$convert" --check --stats "$3" >"$1"; }
repair() { on_cpus /usr/bin/time -f %M -o "$2" "$convert" --repair "$3" "$1"; }
copy_with_cp() { /usr/bin/time -f %M -o "$2" cp --reflink=never "$3" "$1"; }
read_with_cat() {
    /usr/bin/time -f %M -o "$2" cat "$3" >/dev/null
    : >"$1"
}
# cp of the scan's text, whatever the run's input: the baseline of binary
# to text.
copy_text() { copy_with_cp "$1" "$2" "$dir/scan.txt"; }
# The baseline of --check of text: the conversion of the same file.
text_to_binary() { to_binary "$@"; }

verify() {
    local out="$1" run="$2" input="$3"
    case "$run" in
        swap | to_binary | to_text | repair)
            "$convert" --check "$out" >"$dir/verify.txt" || fail "$out does not check: $(cat "$dir/verify.txt")"
            grep -q ": ok, " "$dir/verify.txt" || fail "$out does not check ok"
            ;;
        check | stats)
            grep -q ": ok, " "$out" || fail "--check of $input did not say ok: $(head -c 500 "$out")"
            ;;
    esac
    if [ "$run" = repair ]; then
        cmp -s "$out" "$input" || fail "the repair of a sound $input changed it"
    fi
}

has_stats=0
"$convert" --help | grep -q -- --stats && has_stats=1

if [ "$only" != text ]; then
    # As bench/throughput.sh: N fixed vertices and 2N faces take 45N bytes;
    # a declared mesh of as many bytes has 45/71 as many records.
    for size in 45 450; do
        fixed=$((size == 45 ? 1000000 / divisor : 10000000 / divisor))
        declared=$((fixed * 45 / 71))
        for order in big little; do
            note "generating the $size MB $order-endian meshes"
            generate "$order" "$fixed" $((2 * fixed)) "$dir/fixed-$size-$order.ply"
            generate "$order" "$declared" $((2 * declared)) "$dir/declared-$size-$order.ply" declared
        done
    done
    generate little $((1000000 / divisor)) 0 "$dir/splat.ply" splat
    for size in 450 45; do
        target=$([ $size = 450 ] && echo 1.0 || echo 1.1)
        for layout in fixed declared; do
            for order in big little; do
                file="$dir/$layout-$size-$order.ply"
                compare "swap, $layout $(mb "$file") $order" swap copy_with_cp "$target" "$file"
            done
        done
    done
    for layout in fixed declared; do
        for order in big little; do
            file="$dir/$layout-450-$order.ply"
            compare "--check, $layout $(mb "$file") $order" check read_with_cat 0.9 "$file"
        done
    done
    if ((has_stats)); then
        for file in "$dir/declared-450-little.ply" "$dir/fixed-450-big.ply" "$dir/splat.ply"; do
            compare "--check --stats, $(basename "$file" .ply) $(mb "$file")" stats read_with_cat \
                2.0 "$file"
        done
    fi
    compare "--repair, sound declared $(mb "$dir/declared-450-little.ply")" repair copy_with_cp \
        1.2 "$dir/declared-450-little.ply"
    rm -f "$dir"/fixed-* "$dir"/declared-* "$dir/splat.ply"
fi

if [ "$only" != binary ]; then
    note "generating the scan mesh and its text"
    generate little $((1000000 / divisor)) $((2000000 / divisor)) "$dir/scan.ply" scan
    "$convert" --to ascii "$dir/scan.ply" "$dir/scan.txt" 2>/dev/null
    all=$(nproc)
    ascii_bytes=$(size_of "$dir/scan.txt")
    # What each core gives: the ASCII read or written over our median time,
    # shared by the cores.
    per_core=()
    per_core_row() {
        per_core+=("$(awk -v bytes="$ascii_bytes" -v us="$ours_median_us" -v cores="$2" \
            -v what="$1" 'BEGIN { printf "%-28s %2d cores: %6.0f MB/s of ASCII, %5.0f MB/s a core",
                what, cores, bytes / us, bytes / us / cores }')")
    }
    for set in 0 0,1 ""; do
        cpus="$set"
        if [ -z "$set" ]; then
            cores=$all
        else
            cores=$(tr ',' '\n' <<<"$set" | wc -l)
        fi
        compare "text to binary, $(mb "$dir/scan.txt"), $cores cores" to_binary copy_with_cp 4.0 \
            "$dir/scan.txt"
        per_core_row "text to binary" "$cores"
        compare "binary to text, $(mb "$dir/scan.txt") out, $cores cores" to_text copy_text 5.0 \
            "$dir/scan.ply"
        per_core_row "binary to text" "$cores"
        compare "--check of text / to binary, $cores cores" check text_to_binary 1.0 "$dir/scan.txt"
        per_core_row "--check of text" "$cores"
    done
    cpus=""
fi

print_rows
echo "swap: plyswap-convert IN OUT (the other byte order); text: --to little / --to ascii;"
echo "baselines: cp --reflink=never IN OUT, cat FILE > /dev/null, or (for --check of text) the"
echo "conversion of the same file to binary on as many cores; for binary to text, cp of the text"
echo "written (in MB: the binary file read). Times in s, medians with the range"
echo "over the pairs; ratio: the median and range of the pairs' ours / baseline; met: the median"
echo "ratio at most the target and ours under 64 MiB; its MB/s: the baseline's speed."
if [ "$only" != binary ]; then
    printf '%s\n' "${per_core[@]}"
fi
