#!/usr/bin/env bash
# Builds everything into build/ and runs every test: unit tests, whole runs
# of the headless program and of plyswap-convert, the real window under
# Xvfb; then builds the two Debian packages, checks them with lintian and
# tries them unpacked. Then builds the unit tests and whole runs again with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ and
# runs them there too; then runs each fuzz target for a short while
# (fuzz/run.sh: building them, then a minute and a half of runs). Warnings are errors in
# every one of these builds. A group of tests missing from a build fails the
# run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/configure-build.sh
cmake --build build -j "$jobs"
scripts/run-tests.sh build unit whole window
scripts/check-package.sh build

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLYSWAP_SANITIZE=ON \
    -DPLYSWAP_TESTS=ON -DPLYSWAP_BENCH=OFF -DPLYSWAP_WINDOW=OFF -DPLYSWAP_FUZZ=OFF -DPLYSWAP_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    scripts/run-tests.sh build-sanitize unit whole

bash fuzz/run.sh 12
