#!/usr/bin/env bash
# Conversion of a file larger than memory: plyswap-convert against cp of
# the same file, two rounds, with peak resident memory. Not part of the
# tests: it writes two files of the size given.
#
#   bash bench/large_file.sh [GB] [--dir PATH]     # default 30 GB under /tmp
#
# Needs twice the size in free disk. The file is the fixed layout, big-endian
# (45 bytes a vertex and its two faces); the output is compared, untimed,
# with the same mesh generated little-endian.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

gigabytes=30
scratch_parent="${TMPDIR:-/tmp}"
while (($#)); do
    case "$1" in
        --dir) scratch_parent="${2:-}" && shift ;;
        *) gigabytes="$1" ;;
    esac
    shift
done
[[ "$gigabytes" =~ ^[1-9][0-9]*$ ]] || { echo "usage: bash bench/large_file.sh [GB] [--dir PATH]" >&2; exit 2; }

scripts/install-deps.sh
# The same options as bench/throughput.sh, so neither reconfigures the other.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYSWAP_TESTS=OFF -DPLYSWAP_WINDOW=ON -DPLYSWAP_WERROR=ON >/dev/null
cmake --build build-bench --target plyswap-convert plyswap_make_mesh >&2
convert="$PWD/build-bench/plyswap-convert"

mkdir -p "$scratch_parent"
dir="$(mktemp -d "$(cd "$scratch_parent" && pwd)/plyswap-large.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
vertices=$((gigabytes * 1000000000 / 45))
echo "-- generating $gigabytes GB" >&2
build-bench/plyswap_make_mesh big "$vertices" $((2 * vertices)) "$dir/in.ply"
bytes=$(stat -c %s "$dir/in.ply")

now_us() { echo "${EPOCHREALTIME/./}"; }
# Times a command after sync, so that writes before it do not land in it:
# until it returns into $took, until its data is on disk into $synced.
timed() {
    sync
    local start
    start=$(now_us)
    "$@"
    took=$(($(now_us) - start))
    sync
    synced=$(($(now_us) - start))
}

# Two rounds of cp then plyswap-convert: the first write after the file was
# generated is slower whichever program makes it.
rows=()
for round in 1 2; do
    rm -f "$dir/out.ply"
    echo "-- round $round: cp" >&2
    timed /usr/bin/time -f %M -o "$dir/cp-rss.txt" cp --reflink=never "$dir/in.ply" "$dir/copy.ply"
    cp_us=$took cp_synced=$synced
    rm -f "$dir/copy.ply"
    echo "-- round $round: plyswap-convert" >&2
    timed /usr/bin/time -f %M -o "$dir/convert-rss.txt" "$convert" "$dir/in.ply" "$dir/out.ply"
    rows+=("$(awk -v round="$round" -v bytes="$bytes" -v cp="$cp_us" -v conv="$took" \
        -v cp_s="$cp_synced" -v conv_s="$synced" -v cp_rss="$(<"$dir/cp-rss.txt")" \
        -v conv_rss="$(<"$dir/convert-rss.txt")" 'BEGIN {
        printf "%-6s %8.2f %9.1f %9.1f %7.3f %11.1f %11.1f %7.3f %9.1f %9.1f\n", round,
            bytes / 1e9, cp / 1e6, conv / 1e6, conv / cp, cp_s / 1e6, conv_s / 1e6,
            conv_s / cp_s, cp_rss / 1024, conv_rss / 1024
    }')")
    echo "-- round $round: ${rows[-1]}" >&2
done

echo "-- checking the output against the same mesh generated little-endian" >&2
rm -f "$dir/in.ply"
cmp "$dir/out.ply" <(build-bench/plyswap_make_mesh little "$vertices" $((2 * vertices)) /dev/stdout)

echo "Seconds until the command returned, and until its data was on disk (sync):"
printf "%-6s %8s %9s %9s %7s %11s %11s %7s %9s %9s\n" round "size GB" "cp s" "convert s" \
    "ratio" "cp+sync s" "conv+sync s" "ratio" "cp MiB" "conv MiB"
printf '%s\n' "${rows[@]}"
