#!/usr/bin/env bash
# Builds the tool into build/ and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DPLYSWAP_TESTS=OFF -DPLYSWAP_BENCH=OFF >/dev/null
cmake --build build --target plyswap
exec build/plyswap
