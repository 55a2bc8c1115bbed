# shellcheck shell=bash disable=SC2154,SC2034
# Shared by the paired benchmarks (bench/reshape.sh, bench/convert_pairs.sh):
# runs timed one after another, ours then the baseline's, as pairs whose
# ratio is what is reported, so that both runs of a pair see the same load.
# Sourced, not run. The caller calls prepare_bench, sets $pairs, and may define
# verify OUTPUT RUN INPUTS... to check one untimed output of ours.

# The Release build both use (the same options as bench/throughput.sh, so
# that none reconfigures another) and a scratch folder under $1 named for
# $2, removed at the end whatever happens: sets $convert, $make_mesh, $dir
# and $load_before.
prepare_bench() {
    scripts/install-deps.sh
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYSWAP_TESTS=OFF \
        -DPLYSWAP_WINDOW=ON -DPLYSWAP_WERROR=ON >/dev/null
    cmake --build build-bench --target plyswap-convert plyswap_make_mesh >&2
    convert="$PWD/build-bench/plyswap-convert"
    make_mesh="$PWD/build-bench/plyswap_make_mesh"
    mkdir -p "$1"
    dir="$(mktemp -d "$(cd "$1" && pwd)/plyswap-$2.XXXXXX")"
    # shellcheck disable=SC2064
    trap "rm -rf '$dir'" EXIT
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
}

now_us() { echo "${EPOCHREALTIME/./}"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# "min max" of numbers.
extremes() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { low = $1 } { high = $1 }
    END { print low, high }'; }
size_of() { stat -c %s "$1"; }

# One run: removes the output $2, syncs, times the run $1 with output $2,
# memory file $3 and inputs after them into $took; fails on an exit status
# other than 0 or anything on standard error.
timed_run() {
    local run="$1" out="$2" rss="$3"
    shift 3
    rm -f "$out"
    sync
    local start status=0
    start=$(now_us)
    "$run" "$out" "$rss" "$@" 2>"$dir/stderr.txt" || status=$?
    took=$(($(now_us) - start))
    if ((status != 0)) || [ -s "$dir/stderr.txt" ]; then
        fail "$run $* failed (status $status): $(head -c 2000 "$dir/stderr.txt")"
    fi
}

rows=()
# One comparison: label $1, ours $2, baseline $3, target ratio $4, then the
# inputs. Bytes are those of the inputs; the baseline's rate is its speed in
# MB/s over them (the median run). Leaves our median time, in microseconds,
# in $ours_median_us.
compare() {
    local label="$1" ours="$2" base="$3" target="$4"
    shift 4
    local out="$dir/ours.out" copy="$dir/base.out" bytes=0 input
    for input in "$@"; do
        bytes=$((bytes + $(size_of "$input")))
        cat "$input" >/dev/null
    done
    # Untimed: ours checked, then one run of each that is not counted.
    note "$label: checking the output"
    timed_run "$ours" "$out" "$dir/rss.txt" "$@"
    if declare -F verify >/dev/null; then
        verify "$out" "$ours" "$@"
    fi
    timed_run "$base" "$copy" "$dir/rss.txt" "$@"
    local ours_us=() base_us=() ratios=() peak=0 base_peak=0 pair
    for ((pair = 1; pair <= pairs; pair++)); do
        note "$label: pair $pair of $pairs"
        timed_run "$ours" "$out" "$dir/rss.txt" "$@"
        ours_us+=("$took")
        peak=$(($(<"$dir/rss.txt") > peak ? $(<"$dir/rss.txt") : peak))
        timed_run "$base" "$copy" "$dir/rss.txt" "$@"
        base_us+=("$took")
        base_peak=$(($(<"$dir/rss.txt") > base_peak ? $(<"$dir/rss.txt") : base_peak))
        ratios+=("$(awk -v a="${ours_us[-1]}" -v b="$took" 'BEGIN { printf "%.4f", a / b }')")
    done
    rm -f "$out" "$copy"
    ours_median_us=$(median "${ours_us[@]}")
    rows+=("$(awk -v label="$label" -v bytes="$bytes" -v target="$target" -v peak="$peak" \
        -v base_peak="$base_peak" -v ours="$(median "${ours_us[@]}")" \
        -v ours_range="$(extremes "${ours_us[@]}")" -v base="$(median "${base_us[@]}")" \
        -v base_range="$(extremes "${base_us[@]}")" -v ratio="$(median "${ratios[@]}")" \
        -v ratio_range="$(extremes "${ratios[@]}")" 'BEGIN {
        split(ours_range, o, " "); split(base_range, b, " "); split(ratio_range, r, " ")
        verdict = (target == "-" ? "-" : (ratio <= target ? "yes" : "NO")) \
            (peak < 65536 ? "" : ", memory NO")
        printf "%-40s %7.1f %15s %15s %6.3f %13s %6s %-9s %7.1f %7.1f %6.0f", label,
            bytes / 1e6, sprintf("%.3f (%.3f-%.3f)", ours / 1e6, o[1] / 1e6, o[2] / 1e6),
            sprintf("%.3f (%.3f-%.3f)", base / 1e6, b[1] / 1e6, b[2] / 1e6), ratio,
            sprintf("%.3f-%.3f", r[1], r[2]), target, verdict, peak / 1024, base_peak / 1024,
            bytes / base
    }')")
}

# The table of every comparison made, after a line saying when and where.
print_rows() {
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $load_before before and" \
        "$(cut -d' ' -f1-3 /proc/loadavg) after; $pairs pairs a comparison"
    printf '%-40s %7s %15s %15s %6s %13s %6s %-9s %7s %7s %6s\n' comparison "in MB" "ours s" \
        "baseline s" ratio "ratio range" target "met" "our MiB" "its MiB" "its MB/s"
    printf '%s\n' "${rows[@]}"
}
