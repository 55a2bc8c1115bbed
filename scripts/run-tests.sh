#!/usr/bin/env bash
# Runs the tests of a build folder with ctest and fails when a group of
# tests is missing from it: a run that finds no test, or no test of a
# label given, is a failure, not a pass. Each test that skipped itself is
# named with the reason it gave.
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
status=0
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)" "$@" || status=$?
# ctest lists a skipped test without the reason it gave: said here, so a
# run as an ordinary user shows what it left out and why.
log="$dir/Testing/Temporary/LastTest.log"
if [ -f "$log" ]; then
    awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
         skipped { print "run-tests: skipped " test ": " $0; skipped = 0 }
         /: Skipped$/ { skipped = 1 }' "$log"
fi
exit "$status"
