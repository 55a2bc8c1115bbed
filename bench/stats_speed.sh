#!/usr/bin/env bash
# plyswap-convert --check --stats against cat FILE > /dev/null, in pairs.
#
#   bash bench/stats_speed.sh [--pairs N] [--dir PATH] [--program PATH]
#
# Builds Release into build-rel/ (unless --program names a build), makes a
# 450 MB declared mesh (double x y z, float normals, uchar colours, faces as
# `list uint int`) and a 248 MB splat file (62 floats a point) in the
# scratch folder (default /dev/shm, so that no disk is timed), and times
# each pair: the check with figures, then cat of the same file. The figure
# is the median of the pairs' ratios, with their range, and the medians of
# both times; peak resident memory of the check in MiB.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

pairs=11
dir=/dev/shm
program=""
while [ $# -gt 0 ]; do
    case "$1" in
        --pairs) pairs="$2"; shift 2 ;;
        --dir) dir="$2"; shift 2 ;;
        --program) program="$2"; shift 2 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

if [ -z "$program" ]; then
    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYSWAP_TESTS=OFF \
        -DPLYSWAP_WINDOW=OFF -DPLYSWAP_WERROR=ON >/dev/null
    cmake --build build-rel -j 8 --target plyswap-convert plyswap_make_mesh >/dev/null
    program=build-rel/plyswap-convert
fi
maker="$(dirname "$program")/plyswap_make_mesh"
scratch="$(mktemp -d "$dir/plyswap-stats.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
"$maker" little 6338028 12676056 "$scratch/mesh.ply" declared
"$maker" little 1000000 0 "$scratch/splat.ply" splat

now() { date +%s%N; }

for file in mesh.ply splat.ply; do
    path="$scratch/$file"
    ratios=()
    ours=()
    theirs=()
    # One run of each before timing: the file and the program in the cache.
    "$program" --check --stats "$path" >/dev/null || true
    cat "$path" >/dev/null
    for _ in $(seq "$pairs"); do
        start=$(now)
        "$program" --check --stats "$path" >/dev/null || true
        middle=$(now)
        cat "$path" >/dev/null
        end=$(now)
        ours+=($((middle - start)))
        theirs+=($((end - middle)))
        ratios+=("$(awk -v a=$((middle - start)) -v b=$((end - middle)) 'BEGIN { printf "%.3f", a / b }')")
    done
    median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    low=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
    high=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
    peak=$( { /usr/bin/time -f '%M' "$program" --check --stats "$path" >/dev/null; } 2>&1 | tail -1)
    printf '%s (%s bytes): --check --stats / cat %s (%s-%s over %s pairs); %.3f s against %.3f s; peak %.1f MiB\n' \
        "$file" "$(stat -c %s "$path")" "$(median "${ratios[@]}")" "$low" "$high" "$pairs" \
        "$(awk -v n="$(median "${ours[@]}")" 'BEGIN { print n / 1e9 }')" \
        "$(awk -v n="$(median "${theirs[@]}")" 'BEGIN { print n / 1e9 }')" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
done
