#!/usr/bin/env bash
# plyswap-convert --check --stats against cat FILE > /dev/null, in pairs.
#
#   bash bench/stats_speed.sh [--pairs N] [--dir PATH]
#
# Builds Release into build-rel/ and makes the two files the figures' speed
# is held to, in the scratch folder (default /dev/shm, so that no disk is
# timed): the 450 MB declared mesh (double x y z, float normals, uchar
# colours, faces as `list uint int`) and a 248 MB splat file (62 floats a
# point). Each comparison is a number of pairs (default 11), ours then cat
# right after it, timed and reported as bench/paired_runs.sh does: the
# median and range of the pairs' ratios against the target of 2.0, the
# median times, and peak memory.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

pairs=11
scratch_parent=/dev/shm
usage() {
    echo "usage: bash bench/stats_speed.sh [--pairs N] [--dir PATH]" >&2
    exit 2
}
while (($#)); do
    case "$1" in
        --pairs) pairs="${2:-}" && shift ;;
        --dir) scratch_parent="${2:-}" && shift ;;
        *) usage ;;
    esac
    shift
done
[[ "$pairs" =~ ^[1-9][0-9]*$ ]] || usage

fail() {
    echo "stats_speed.sh: $*" >&2
    exit 1
}
note() { echo "-- $*" >&2; }

cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYSWAP_TESTS=OFF \
    -DPLYSWAP_WINDOW=OFF -DPLYSWAP_WERROR=ON >/dev/null
cmake --build build-rel -j 8 --target plyswap-convert plyswap_make_mesh >&2
convert="$PWD/build-rel/plyswap-convert"
make_mesh="$PWD/build-rel/plyswap_make_mesh"

dir="$(mktemp -d "$scratch_parent/plyswap-stats.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# shellcheck source=bench/paired_runs.sh
. bench/paired_runs.sh

stats() { /usr/bin/time -f %M -o "$2" "$convert" --check --stats "$3" >"$1"; }
read_with_cat() {
    /usr/bin/time -f %M -o "$2" cat "$3" >/dev/null
    : >"$1"
}
verify() {
    grep -q ": ok, " "$1" || fail "--check --stats of $3 did not say ok: $(head -c 500 "$1")"
}

note "generating the files"
"$make_mesh" little 6338028 12676056 "$dir/mesh.ply" declared >/dev/null
"$make_mesh" little 1000000 0 "$dir/splat.ply" splat >/dev/null
compare "--check --stats, declared mesh 450 MB" stats read_with_cat 2.0 "$dir/mesh.ply"
compare "--check --stats, splat 248 MB" stats read_with_cat 2.0 "$dir/splat.ply"
print_rows
