#!/usr/bin/env bash
# Runs the test suite of build/ several times in a row while two busy
# processes keep both cores loaded, as a CI machine shared with other work
# may be. Stops at the first failing round.
#
#   bash scripts/test-under-load.sh [ROUNDS]     # default 5
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
scripts/install-deps.sh
scripts/configure-build.sh
cmake --build build -j "$(nproc)"

busy=()
stop_busy() {
    ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null || true
}
trap stop_busy EXIT
for _ in 1 2; do
    (while :; do :; done) &
    busy+=($!)
done

for ((round = 1; round <= rounds; round++)); do
    echo "test-under-load: round $round of $rounds, two busy processes beside it"
    if ! scripts/run-tests.sh build unit whole window; then
        echo "test-under-load: round $round failed" >&2
        exit 1
    fi
done
echo "test-under-load: $rounds rounds passed"
