#!/usr/bin/env bash
# Text conversions of plyswap-convert beside the PLY converters Debian
# packages, in one run, against cp of the ASCII file.
#
#   bash bench/text_peers.sh [--quick] [--rounds N] [--dir PATH]
#
# Builds Release into build-bench/ (the options of bench/throughput.sh) and
# generates a scan mesh (float x y z, float normals, uchar colours, faces as
# `list uchar int`) of 1,000,000 vertices and 2,000,000 faces, about 53 MB
# binary little-endian, and its ASCII form from plyswap-convert, about
# 123 MB. Each round times, in this order: cp --reflink=never of the ASCII
# file, then for each tool ASCII -> binary little-endian and binary
# little-endian -> ASCII. The tools are plyswap-convert and, installed here
# when missing (apt-get, through sudo when not root), pcl_ply2ply
# (pcl-tools), the meshio command (meshio-tools) and Open3D's reading and
# writing (python3-open3d, through Debian's /usr/bin/python3). A
# peer that cannot be installed, or fails on the file, gets a row that says
# so and is not run again; the others go on.
#
# Times are of whole commands, start-up included, with the input files read
# once beforehand so they come from the page cache. Each row gives the
# median and the range over the rounds, the median as a multiple of cp's
# median, and the highest peak resident memory of any round (GNU time %M).
#
# Checks, untimed: plyswap-convert's binary output has the bytes of the
# generated mesh and its ASCII output those of the ASCII file, so text ->
# binary -> text gives the same bytes. A peer's output must have the format
# line asked for and the vertex and face counts in its header, and its body
# must read whole in plyswap-convert (converted to the other form, exit
# status 0).
#
# --quick makes the mesh ten times smaller and runs 2 rounds. The scratch
# folder (under $TMPDIR or /tmp, or under --dir PATH) is removed at the end;
# the full run needs under 1 GB in it. Sizes are in MB of 10^6 bytes, memory
# in MiB.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

rounds=5
divisor=1
scratch_parent="${TMPDIR:-/tmp}"
usage() {
    echo "usage: bash bench/text_peers.sh [--quick] [--rounds N] [--dir PATH]" >&2
    exit 2
}
while (($#)); do
    case "$1" in
        --quick) divisor=10 rounds=2 ;;
        --rounds) rounds="${2:-}" && shift ;;
        --dir) scratch_parent="${2:-}" && shift ;;
        *) usage ;;
    esac
    shift
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || usage

fail() {
    echo "text_peers.sh: $*" >&2
    exit 1
}
note() { echo "-- $*" >&2; }

# Build.
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYSWAP_TESTS=OFF -DPLYSWAP_WINDOW=ON >/dev/null
cmake --build build-bench --target plyswap-convert plyswap_make_mesh >&2
convert="$PWD/build-bench/plyswap-convert"
make_mesh="$PWD/build-bench/plyswap_make_mesh"

# The peers, each installed only when missing; a failed installation leaves
# that peer out, not the run.
install_peers() {
    local missing=() package sudo_cmd=()
    for package in pcl-tools meshio-tools python3-open3d; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update >&2 || note "apt-get update failed"
    for package in "${missing[@]}"; do
        "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "$package" >&2 ||
            note "cannot install $package"
    done
}
install_peers

# Debian's Python; the python3 first on PATH may be another one.
python=/usr/bin/python3
# read_triangle_mesh gives an empty mesh rather than an error on a file it
# cannot read; the header check catches that.
open3d_rewrite='import sys, open3d
mesh = open3d.io.read_triangle_mesh(sys.argv[1])
sys.exit(0 if open3d.io.write_triangle_mesh(sys.argv[2], mesh, write_ascii=sys.argv[3] == "ascii") else 1)'

tools=(plyswap-convert pcl_ply2ply meshio open3d)
# Whether TOOL can run here.
available() {
    case "$1" in
        plyswap-convert) true ;;
        pcl_ply2ply) command -v pcl_ply2ply >/dev/null ;;
        meshio) command -v meshio >/dev/null ;;
        open3d) "$python" -c 'import open3d' 2>/dev/null ;;
    esac
}
# The command by which TOOL converts $2 into $3, as `command` for the
# direction $4: binary (little-endian) or ascii.
command_for() {
    local tool="$1" in="$2" out="$3" to="$4"
    case "$tool" in
        plyswap-convert) command=("$convert" --to "$([ "$to" = ascii ] && echo ascii || echo little)"
                                  "$in" "$out") ;;
        pcl_ply2ply) command=(pcl_ply2ply "--format=$([ "$to" = ascii ] && echo ascii ||
                              echo binary_little_endian)" "$in" "$out") ;;
        meshio) command=(meshio convert "$in" "$out")
                [ "$to" = binary ] || command+=(--ascii) ;;
        open3d) command=("$python" -c "$open3d_rewrite" "$in" "$out" "$to") ;;
    esac
}
# pcl_ply2ply's exit status does not tell success from failure (in trials it
# was 1 after complete conversions, and 0 after an input cut short that it
# reported): it is recorded, and only its messages and its output judge it.
status_counts() { [ "$1" != pcl_ply2ply ]; }

# Scratch folder, removed at the end whatever happens.
mkdir -p "$scratch_parent"
dir="$(mktemp -d "$(cd "$scratch_parent" && pwd)/plyswap-text-peers.XXXXXX")"
trap 'rm -rf "$dir"' EXIT

vertices=$((1000000 / divisor))
faces=$((2 * vertices))
binary="$dir/scan.ply"
text="$dir/scan-ascii.ply"
note "generating $vertices vertices and $faces faces"
"$make_mesh" little "$vertices" "$faces" "$binary" scan || fail "cannot generate $binary"
"$convert" --to ascii "$binary" "$text" || fail "plyswap-convert cannot write $text"
size_of() { stat -c %s "$1"; }

# Timing: microseconds from bash's clock; medians of integers.
now_us() { echo "${EPOCHREALTIME/./}"; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# Runs a command under GNU time after sync (so earlier writes do not land
# in it), with a limit of 30 minutes in case a peer hangs: microseconds into
# $took, peak KB into $rss, exit status into $status, output and messages
# into $dir/stdout.txt and $dir/stderr.txt.
timed() {
    sync
    local start
    start=$(now_us)
    status=0
    timeout 1800 /usr/bin/time -f %M -o "$dir/rss.txt" "$@" >"$dir/stdout.txt" \
        2>"$dir/stderr.txt" || status=$?
    took=$(($(now_us) - start))
    rss=$(tail -n 1 "$dir/rss.txt")
    [[ "$rss" =~ ^[0-9]+$ ]] || rss=0
}

# The header of $1 (at most 64 KB read, carriage returns and NULs dropped).
header_of() { head -c 65536 "$1" | tr -d '\r\0' | sed -n '1,/^end_header$/p'; }
# Why the converted file $1 fails the sanity checks for the direction $2,
# or nothing when it passes.
output_fault() {
    local out="$1" to="$2" header format back
    [ -s "$out" ] || { echo "no output"; return; }
    header=$(header_of "$out")
    format=$([ "$to" = ascii ] && echo "format ascii 1.0" || echo "format binary_little_endian 1.0")
    grep -qx "$format" <<<"$header" || { echo "no '$format' line"; return; }
    grep -qx "element vertex $vertices" <<<"$header" || { echo "vertex count not $vertices"; return; }
    grep -qx "element face $faces" <<<"$header" || { echo "face count not $faces"; return; }
    [ "$(tail -n 1 <<<"$header")" = end_header ] || { echo "no end_header"; return; }
    back=$([ "$to" = ascii ] && echo little || echo ascii)
    "$convert" --to "$back" "$out" "$dir/check.ply" 2>"$dir/check-stderr.txt" ||
        echo "body does not read whole: $(head -c 300 "$dir/check-stderr.txt")"
    rm -f "$dir/check.ply"
}

# Results per row, keyed "TOOL DIRECTION": times (microseconds), peak KB,
# exit statuses seen, and why the row stopped.
declare -A times peak statuses failure
directions=(binary ascii)
for tool in "${tools[@]}"; do
    for to in "${directions[@]}"; do
        times["$tool:$to"]="" peak["$tool:$to"]=0 statuses["$tool:$to"]=""
        failure["$tool:$to"]=$(available "$tool" || echo "not installed")
    done
done
cp_times=()
cp_peak=0

# Inputs into the page cache, and the peers' programs and libraries too
# (each converting a mesh of a few records).
cat "$binary" "$text" >/dev/null
"$make_mesh" little 4 2 "$dir/tiny.ply" scan || fail "cannot generate $dir/tiny.ply"
for tool in pcl_ply2ply meshio open3d; do
    available "$tool" || continue
    command_for "$tool" "$dir/tiny.ply" "$dir/warm.ply" ascii
    "${command[@]}" >/dev/null 2>&1 || true
    rm -f "$dir/warm.ply"
done

for ((round = 1; round <= rounds; round++)); do
    note "round $round of $rounds: cp"
    timed cp --reflink=never "$text" "$dir/copy.ply"
    ((status == 0)) || fail "cp failed: $(<"$dir/stderr.txt")"
    cp_times+=("$took")
    cp_peak=$((rss > cp_peak ? rss : cp_peak))
    rm -f "$dir/copy.ply"
    for tool in "${tools[@]}"; do
        for to in "${directions[@]}"; do
            key="$tool:$to"
            [ -z "${failure[$key]}" ] || continue
            note "round $round of $rounds: $tool to $to"
            in=$([ "$to" = ascii ] && echo "$binary" || echo "$text")
            out="$dir/out.ply"
            rm -f "$out"
            command_for "$tool" "$in" "$out" "$to"
            timed "${command[@]}"
            statuses[$key]+="$status "
            fault=""
            if ((status == 124)); then
                fault="no result within 30 minutes"
            elif ((status != 0)) && status_counts "$tool"; then
                fault="exit status $status"
            elif [ "$tool" = pcl_ply2ply ] && [ -s "$dir/stderr.txt" ]; then
                fault="message: $(head -c 200 "$dir/stderr.txt" | tr '\n' ' ')"
            elif [ "$tool" = plyswap-convert ]; then
                expected=$([ "$to" = ascii ] && echo "$text" || echo "$binary")
                cmp -s "$out" "$expected" || fault="output differs from $(basename "$expected")"
            else
                fault=$(output_fault "$out" "$to")
            fi
            if [ -n "$fault" ]; then
                [ "$tool" != plyswap-convert ] || fail "plyswap-convert to $to: $fault"
                failure[$key]="failed in round $round: $fault"
                note "$tool to $to ${failure[$key]}; its messages:"
                tail -n 5 "$dir/stderr.txt" >&2
            else
                times[$key]+="$took "
                peak[$key]=$((rss > ${peak[$key]} ? rss : ${peak[$key]}))
            fi
            rm -f "$out"
        done
    done
done

text_bytes=$(size_of "$text")
cp_median=$(median "${cp_times[@]}")
# One table row: tool, what, times (microseconds, space-separated), peak KB,
# and a note; the ratio is to cp's median.
row() {
    tr -s ' ' '\n' <<<"$3" | sed '/^$/d' | sort -n |
        awk -v tool="$1" -v what="$2" -v peak_kb="$4" -v note="$5" -v cp="$cp_median" '
        { v[NR] = $1 }
        END {
            median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%-16s %-15s %9.3f %8.3f-%-8.3f %8.2f %9.1f%s\n", tool, what, median / 1e6,
                v[1] / 1e6, v[NR] / 1e6, median / cp, peak_kb / 1024, note == "" ? "" : "  " note
        }'
}
label() { [ "$1" = ascii ] && echo "binary->ASCII" || echo "ASCII->binary"; }

echo "ASCII file $(awk -v b="$text_bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB," \
    "binary little-endian $(awk -v b="$(size_of "$binary")" 'BEGIN { printf "%.1f", b / 1e6 }') MB;" \
    "$vertices vertices, $faces faces; rounds: $rounds"
printf '%-16s %-15s %9s %17s %8s %9s  %s\n' tool conversion "median s" "range s" "x cp" \
    "peak MiB" note
row "cp" "copy of ASCII" "${cp_times[*]}" "$cp_peak" \
    "$(awk -v b="$text_bytes" -v us="$cp_median" 'BEGIN { printf "%.1f MB/s", b / us }')"
notes=()
for tool in "${tools[@]}"; do
    for to in "${directions[@]}"; do
        key="$tool:$to"
        if [ -n "${failure[$key]}" ]; then
            printf '%-16s %-15s %9s %17s %8s %9s  %s\n' "$tool" "$(label "$to")" - - - - \
                "${failure[$key]}"
        else
            row "$tool" "$(label "$to")" "${times[$key]}" "${peak[$key]}" ""
        fi
        if ! status_counts "$tool" && [ -n "${statuses[$key]}" ]; then
            notes+=("$tool $(label "$to") exit statuses, not used: ${statuses[$key]% }")
        fi
    done
done
((${#notes[@]} == 0)) || printf '%s\n' "${notes[@]}"
echo "plyswap-convert: ASCII -> binary gave the generated mesh's bytes and binary -> ASCII" \
    "the ASCII file's in every round, so text -> binary -> text is unchanged"
