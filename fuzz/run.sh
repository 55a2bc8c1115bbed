#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, then runs each for the given
# number of seconds (default 12) on a copy of its seed corpus in
# fuzz/corpus/. Fails on any crash or property violation; the input that
# caused it is left in build-fuzz/artifacts/.
#
#   bash fuzz/run.sh          # 12 s a target, about a minute and a half in all
#   bash fuzz/run.sh 600      # ten minutes a target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
scripts/install-deps.sh

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPLYSWAP_FUZZ=ON -DPLYSWAP_WINDOW=OFF \
    -DPLYSWAP_TESTS=OFF -DPLYSWAP_BENCH=OFF -DPLYSWAP_WERROR=ON >/dev/null
cmake --build build-fuzz -j 2 --target plyswap_fuzz_all

# Target and the longest input worth trying.
targets=(
    "to_number 600"
    "header_pass 4096"
    "conversion 4096"
    "declared 4096"
    "text_records 4096"
    "line_input 2048"
    "key_translation 1024"
)

mkdir -p build-fuzz/artifacts
failed=()
for entry in "${targets[@]}"; do
    read -r target max_len <<<"$entry"
    corpus=build-fuzz/corpus/$target
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp fuzz/corpus/"$target"/* "$corpus"/
    log=build-fuzz/$target.log
    status=0
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        build-fuzz/plyswap_fuzz_"$target" "$corpus" -max_total_time="$seconds" \
        -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/artifacts/"$target"- >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "fuzz $target: ${executions:-?} executions in ${seconds} s, no failure"
    else
        echo "fuzz $target: FAILED (status $status) after ${executions:-?} executions; log: $log"
        grep -E "PROPERTY VIOLATED|  check:|ERROR:|runtime error|Test unit written" "$log" | head -n 8
        failed+=("$target")
    fi
done

if ((${#failed[@]})); then
    echo "fuzz targets failed: ${failed[*]}"
    exit 1
fi
