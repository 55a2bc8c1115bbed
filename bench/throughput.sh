#!/usr/bin/env bash
# Conversion throughput of the whole tool and of plyswap-convert against cp
# and cat, in one run.
#
#   bash bench/throughput.sh [--quick] [--busy] [--rounds N] [--size-divisor N] [--dir PATH]
#
# Builds Release into build-bench/, generates meshes of about 45 MB and
# 450 MB in both byte orders, of the fixed layout and of a declared one
# (double x y z, float normals, uchar colours, faces as `list uint int`),
# and for each one runs rounds
# of: cp to a new file, cat into a new file, cat into /dev/null against
# plyswap-convert --check of it, the tool converting it through
# plyswap-headless (typed names to "Press any key to continue"), the tool
# on a file of a few records with names of the same length, and
# plyswap-convert converting it into a new file. The tool's
# conversion time is the median of its whole runs on the large file minus
# the median on the small one, so that typing and the prompt's polling
# cancel out; medians because these machines are noisy. The byte-by-byte
# path is timed on a 5 MB file against cp of that file. Finally the largest
# file goes big -> little -> big through the tool and must come back equal,
# and bench/window_idle.sh gives what the window program costs at rest.
# Times are reported as medians, with the range over the rounds, and as the
# median's ratio to cp's median on the same file (time/cp: below 1 is
# faster than copying). On the large files the replacement of an existing
# file, synced to the disk before it is renamed into place, is timed beside
# cp followed by sync; and a file of about 1 KB converted many times gives
# the cost of a whole small run of plyswap-convert. --busy runs everything
# beside two busy processes that keep both cores loaded, as
# scripts/test-under-load.sh does.
#
# The full run needs about 3 GB of free disk in the scratch folder (default
# under $TMPDIR or /tmp; --dir puts it elsewhere). --quick divides the sizes
# by 10 and runs 2 rounds.
#
# Sizes are in MB of 10^6 bytes; peak resident memory is in MiB.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

rounds=7
divisor=1
scratch_parent="${TMPDIR:-/tmp}"
busy=0
usage() {
    echo "usage: bash bench/throughput.sh [--quick] [--busy] [--rounds N] [--size-divisor N] [--dir PATH]" >&2
    exit 2
}
while (($#)); do
    case "$1" in
        --quick) divisor=10 rounds=2 ;;
        --busy) busy=1 ;;
        --rounds) rounds="${2:-}" && shift ;;
        --size-divisor) divisor="${2:-}" && shift ;;
        --dir) scratch_parent="${2:-}" && shift ;;
        *) usage ;;
    esac
    shift
done
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$divisor" =~ ^[1-9][0-9]*$ ]] || usage

fail() {
    echo "throughput.sh: $*" >&2
    exit 1
}
note() { echo "-- $*" >&2; }

# Build.
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYSWAP_TESTS=OFF -DPLYSWAP_WINDOW=ON -DPLYSWAP_WERROR=ON >/dev/null
cmake --build build-bench --target plyswap plyswap-headless plyswap-convert plyswap_make_mesh \
    plyswap_byte_path_convert >&2
headless="$PWD/build-bench/plyswap-headless"
convert="$PWD/build-bench/plyswap-convert"
make_mesh="$PWD/build-bench/plyswap_make_mesh"
byte_path="$PWD/build-bench/plyswap_byte_path_convert"

# Scratch folder, removed at the end whatever happens. Its name is typed at
# the prompt, where a comma, a quote or a backslash would mean something else.
mkdir -p "$scratch_parent"
dir="$(mktemp -d "$(cd "$scratch_parent" && pwd)/plyswap-throughput.XXXXXX")"
busy_loops=()
finish() {
    ((${#busy_loops[@]})) && kill "${busy_loops[@]}" 2>/dev/null
    rm -rf "$dir"
}
trap finish EXIT
if ((busy)); then
    for _ in 1 2; do
        (while :; do :; done) &
        busy_loops+=($!)
    done
    note "two busy processes run beside the benchmark"
fi
[[ "$dir" != *[,\"\\]* && ${#dir} -lt 200 ]] || fail "unusable scratch folder name: $dir"

# Timing: microseconds from bash's clock; medians of integers.
now_us() { echo "${EPOCHREALTIME/./}"; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# "min max" of microseconds.
extremes() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { low = $1 } { high = $1 }
    END { print low, high }'; }
# Times a command (after sync, so earlier writes do not land in it) into $took.
timed() {
    sync
    local start
    start=$(now_us)
    "$@" || fail "failed: $*"
    took=$(($(now_us) - start))
}

copy_with_cp() { cp --reflink=never "$1" "$2"; }
copy_and_sync() { cp --reflink=never "$1" "$2" && sync "$2"; }
copy_with_cat() { cat "$1" >"$2"; }
read_with_cat() { cat "$1" >/dev/null; }
check_with_convert() { "$convert" --check "$1" >/dev/null; }

# One whole run of the tool converting $1 into $2; peak RSS in KB into $3.
tool_run() {
    local script
    script=$(printf 'text %s\nkey enter\ntext %s\nkey enter\nwait Press any key\nkey space\n' \
        "$1" "$2")
    local status=0
    printf '%s\n' "$script" | /usr/bin/time -f %M -o "$3" "$headless" >"$dir/page.txt" \
        2>"$dir/dialogs.txt" || status=$?
    if ((status != 0)) || [ -s "$dir/dialogs.txt" ] ||
        ! grep -q "Press any key to continue" "$dir/page.txt"; then
        cat "$dir/page.txt" "$dir/dialogs.txt" >&2
        fail "tool run $1 -> $2 failed (status $status; 1 is the runner's 60 s wait limit)"
    fi
}
# Removes $2, then times plyswap-convert converting $1 into $2; checks it
# against $3. The peak RSS (KB, into $dir/convert-rss.txt) comes from a run
# of its own, untimed: /usr/bin/time would add its own start to the time.
timed_convert_run() {
    rm -f "$2"
    timed "$convert" "$1" "$2"
    cmp -s "$2" "$3" || fail "plyswap-convert $1 did not give the bytes of $3"
    rm -f "$2"
    /usr/bin/time -f %M -o "$dir/convert-rss.txt" "$convert" "$1" "$2" ||
        fail "plyswap-convert $1 failed"
}
# Removes $2, then times the tool converting $1 into $2; checks it against $3.
timed_tool_run() {
    rm -f "$2"
    timed tool_run "$1" "$2" "$dir/rss.txt"
    cmp -s "$2" "$3" || fail "converting $1 did not give the bytes of $3"
}

generate() { "$make_mesh" "$@" || fail "cannot generate $4"; }
size_of() { stat -c %s "$1"; }

rows=()
# A table row: case, bytes, microseconds of every round, cp's MB/s or empty,
# RSS KB or empty. Shows the median, the range, the median's speed and its
# ratio to cp's time.
add_row() {
    local name="$1" bytes="$2" cp_rate="$3" rss="$4"
    shift 4
    local us range
    us=$(median "$@")
    range=$(extremes "$@")
    rows+=("$(awk -v name="$name" -v bytes="$bytes" -v us="$us" -v range="$range" \
        -v cp_rate="$cp_rate" -v rss="$rss" 'BEGIN {
        split(range, r, " ")
        time = "n/a"; span = "n/a"; rate = "n/a"; ratio = "n/a"; memory = ""
        if (us > 0) {
            time = sprintf("%.4f", us / 1e6)
            span = sprintf("%.4f-%.4f", r[1] / 1e6, r[2] / 1e6)
            rate = sprintf("%.1f", bytes / us)
            ratio = cp_rate == "" ? "1" : sprintf("%.3g", us * cp_rate / bytes)
        }
        if (rss != "") memory = sprintf("%.1f", rss / 1024)
        printf "%-40s %9.2f %10s %15s %10s %9s %9s", name, bytes / 1e6, time, span, rate,
            ratio, memory
    }')")
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.4f", us / 1e6 }'; }
rate_of() { awk -v bytes="$1" -v us="$2" 'BEGIN { print bytes / us }'; }

# One large file $1 (label $2), expected conversion $3, small file $4 whose
# conversion is $5, all names of the same length; $6 is "replace" to time
# the replacement of an existing file against cp and sync too.
bench_file() {
    local large="$1" label="$2" expected="$3" small="$4" small_expected="$5" replace="${6:-}"
    local out="${large%.ply}.out" small_out="${small%.ply}.out" copy="${large%.ply}.cpy"
    local cp_us=() cat_us=() tool_us=() large_us=() small_us=() convert_us=() peak=0
    local convert_peak=0 round cp_sync_us=() replace_us=() read_us=() check_us=() check_peak=0
    for ((round = 1; round <= rounds; round++)); do
        note "$label: round $round of $rounds"
        timed copy_with_cp "$large" "$copy"
        cp_us+=("$took")
        rm -f "$copy"
        timed copy_with_cat "$large" "$copy"
        cat_us+=("$took")
        rm -f "$copy"
        timed read_with_cat "$large"
        read_us+=("$took")
        timed check_with_convert "$large"
        check_us+=("$took")
        /usr/bin/time -f %M -o "$dir/check-rss.txt" "$convert" --check "$large" >/dev/null ||
            fail "plyswap-convert --check $large failed"
        check_peak=$(($(<"$dir/check-rss.txt") > check_peak ? $(<"$dir/check-rss.txt") : check_peak))
        timed_tool_run "$large" "$out" "$expected"
        large_us+=("$took")
        peak=$(($(<"$dir/rss.txt") > peak ? $(<"$dir/rss.txt") : peak))
        rm -f "$out"
        timed_tool_run "$small" "$small_out" "$small_expected"
        small_us+=("$took")
        tool_us+=($((large_us[-1] - took)))
        timed_convert_run "$large" "$out" "$expected"
        convert_us+=("$took")
        convert_peak=$(($(<"$dir/convert-rss.txt") > convert_peak ? \
            $(<"$dir/convert-rss.txt") : convert_peak))
        if [ "$replace" = replace ]; then
            # The output of the run before is replaced, synced before the rename.
            timed "$convert" "$large" "$out"
            replace_us+=("$took")
            cmp -s "$out" "$expected" || fail "replacing with $large gave other bytes"
            timed copy_and_sync "$large" "$copy"
            cp_sync_us+=("$took")
            rm -f "$copy"
        fi
        rm -f "$out"
    done
    local bytes cp_rate
    bytes=$(size_of "$large")
    cp_rate=$(rate_of "$bytes" "$(median "${cp_us[@]}")")
    add_row "cp $label" "$bytes" "" "" "${cp_us[@]}"
    add_row "cat $label" "$bytes" "$cp_rate" "" "${cat_us[@]}"
    add_row "plyswap $label" "$bytes" "$cp_rate" "$peak" "${tool_us[@]}"
    add_row "plyswap-convert $label" "$bytes" "$cp_rate" "$convert_peak" "${convert_us[@]}"
    # Checking is set against reading the file with cat, not against cp.
    local read_rate
    read_rate=$(rate_of "$bytes" "$(median "${read_us[@]}")")
    add_row "cat > /dev/null $label" "$bytes" "" "" "${read_us[@]}"
    add_row "--check $label, time/cat" "$bytes" "$read_rate" "$check_peak" "${check_us[@]}"
    if [ "$replace" = replace ]; then
        local sync_rate
        sync_rate=$(rate_of "$bytes" "$(median "${cp_sync_us[@]}")")
        add_row "cp + sync $label" "$bytes" "$cp_rate" "" "${cp_sync_us[@]}"
        add_row "plyswap-convert replacing $label" "$bytes" "$cp_rate" "" "${replace_us[@]}"
        notes+=("plyswap-convert replacing $label: $(awk -v a="$(median "${replace_us[@]}")" \
            -v b="$(median "${cp_sync_us[@]}")" 'BEGIN { printf "%.3g", a / b }') times cp + sync")
    fi
    local note
    note="plyswap $label: median whole run $(seconds "$(median "${large_us[@]}")") s,"
    notes+=("$note on the file of $(size_of "$small") bytes $(seconds "$(median "${small_us[@]}")") s")
}

notes=()
tiny_vertices=4
tiny_faces=2
generate big "$tiny_vertices" "$tiny_faces" "$dir/tiny-be.ply"
generate little "$tiny_vertices" "$tiny_faces" "$dir/tiny-le.ply"

# A fixed vertex is 19 bytes and a face of three indices 13, so N vertices
# and 2N faces take 45N bytes after the header. A declared vertex is 39
# bytes and a face 16, 71N bytes for N and 2N: fewer records make a file of
# about the same size.
for size in 1 2; do
    fixed_vertices=$(((size == 1 ? 1000000 : 10000000) / divisor))
    for layout in fixed declared; do
        if [ $layout = fixed ]; then
            vertices=$fixed_vertices extra=()
        else
            vertices=$((fixed_vertices * 45 / 71)) extra=(declared)
        fi
        for order in be le; do
            other=$([ $order = be ] && echo le || echo be)
            for o in $order $other; do
                [ -e "$dir/L$size$layout$o.ply" ] && continue
                note "generating $dir/L$size$layout$o.ply"
                generate "$([ "$o" = be ] && echo big || echo little)" "$vertices" \
                    $((2 * vertices)) "$dir/L$size$layout$o.ply" "${extra[@]}"
                cp "$dir/tiny-$o.ply" "$dir/T$size$layout$o.ply"
            done
            bench_file "$dir/L$size$layout$order.ply" \
                "$(awk -v b="$(size_of "$dir/L$size$layout$order.ply")" \
                    'BEGIN { printf "%.3g MB", b / 1e6 }') $layout $order" \
                "$dir/L$size$layout$other.ply" "$dir/T$size$layout$order.ply" \
                "$dir/T$size$layout$other.ply" "$([ "$size" = 2 ] && echo replace)"
        done
        # The large files of this size are not needed again.
        [ "$size" = 2 ] || rm -f "$dir/L$size$layout"*.ply
    done
done

# The byte-by-byte path on about 5 MB, against cp of the same file.
byte_vertices=111111
generate big "$byte_vertices" $((2 * byte_vertices)) "$dir/byte-be.ply"
generate little "$byte_vertices" $((2 * byte_vertices)) "$dir/byte-le.ply"
byte_us=()
cp_us=()
for round in 1 2; do
    note "byte-by-byte path: round $round of 2"
    timed copy_with_cp "$dir/byte-be.ply" "$dir/byte.cpy"
    cp_us+=("$took")
    rm -f "$dir/byte.cpy" "$dir/byte.out"
    timed "$byte_path" "$dir/byte-be.ply" "$dir/byte.out"
    byte_us+=("$took")
    cmp -s "$dir/byte.out" "$dir/byte-le.ply" || fail "the byte-by-byte path gave other bytes"
done
bytes=$(size_of "$dir/byte-be.ply")
add_row "cp 5 MB be" "$bytes" "" "" "${cp_us[@]}"
add_row "byte-by-byte path 5 MB be" "$bytes" "$(rate_of "$bytes" "$(median "${cp_us[@]}")")" "" \
    "${byte_us[@]}"

# A whole small run: a file of about 1 KB converted into a new file, beside
# cp of it; each round times a hundred runs in a row, so that the shell's
# own clock reading is spread over them.
generate big 20 20 "$dir/kilo-be.ply"
generate little 20 20 "$dir/kilo-le.ply"
kilo_runs=100
kilo_us=()
kilo_cp_us=()
for round in $(seq 1 "$rounds"); do
    note "1 KB runs: round $round of $rounds"
    start=$(now_us)
    for ((run = 0; run < kilo_runs; run++)); do
        "$convert" "$dir/kilo-be.ply" "$dir/kilo$run.out" || fail "the 1 KB conversion failed"
    done
    kilo_us+=($((($(now_us) - start) / kilo_runs)))
    start=$(now_us)
    for ((run = 0; run < kilo_runs; run++)); do
        cp --reflink=never "$dir/kilo-be.ply" "$dir/kilo$run.cpy"
    done
    kilo_cp_us+=($((($(now_us) - start) / kilo_runs)))
    cmp -s "$dir/kilo0.out" "$dir/kilo-le.ply" || fail "the 1 KB conversion gave other bytes"
    rm -f "$dir"/kilo*.out "$dir"/kilo*.cpy
done
bytes=$(size_of "$dir/kilo-be.ply")
add_row "cp $bytes bytes be, one run" "$bytes" "" "" "${kilo_cp_us[@]}"
add_row "plyswap-convert $bytes bytes be, one run" "$bytes" \
    "$(rate_of "$bytes" "$(median "${kilo_cp_us[@]}")")" "" "${kilo_us[@]}"

# Round trip of the largest file through the tool.
largest="$dir/L2fixedbe.ply"
note "round trip of $largest"
rm -f "$dir"/L2*.out "$dir"/L2fixedle.ply "$dir"/L2declared*.ply
tool_run "$largest" "$dir/RT2le.ply" "$dir/rss.txt"
tool_run "$dir/RT2le.ply" "$dir/RT2be.ply" "$dir/rss.txt"
if ! cmp "$largest" "$dir/RT2be.ply"; then
    echo "ROUND TRIP FAILED: $(size_of "$largest") bytes big -> little -> big differ" >&2
    exit 1
fi

# What the window program costs while it waits.
note "window program at rest"
idle=$(bash bench/window_idle.sh "$PWD/build-bench/plyswap")

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores$( ((busy)) && echo ", two busy processes beside it")"
printf '%-40s %9s %10s %15s %10s %9s %9s\n' case "size MB" "median s" "range s" "MB/s" \
    "time/cp" "RSS MiB"
printf '%s\n' "${rows[@]}"
printf '%s\n' "${notes[@]}"
printf '%s\n' "$idle"
echo "rounds: $rounds; byte-by-byte path: 2; round trip of $(size_of "$largest") bytes: equal"
