#!/usr/bin/env bash
# Runs the tests of a build folder with ctest and fails when a group of
# tests is missing from it: a run that finds no test, or no test of a
# label given, is a failure, not a pass.
#
#   scripts/run-tests.sh BUILD_DIR LABEL... [-- CTEST_ARGS...]
set -euo pipefail
dir=$1
shift
labels=()
while (($#)) && [ "$1" != "--" ]; do
    labels+=("$1")
    shift
done
[ "${1:-}" = "--" ] && shift
for label in "${labels[@]}"; do
    count=$(ctest --test-dir "$dir" -N -L "^${label}\$" | sed -n 's/^Total Tests: //p')
    if [ "${count:-0}" -eq 0 ]; then
        echo "run-tests: no test labelled '$label' in $dir: the build left it out" >&2
        exit 1
    fi
    echo "run-tests: $count tests labelled '$label' in $dir"
done
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)" "$@"
