#!/usr/bin/env bash
# Builds the three programs into build/ (the window tool, its headless
# twin and plyswap-convert) and starts the tool in its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/configure-build.sh
cmake --build build --target plyswap plyswap-headless plyswap-convert
if [ -z "${DISPLAY:-}" ]; then
    cat >&2 <<'TEXT'
No display: plyswap shows its console in a window and needs an X display.
To run it on a virtual one:

    Xvfb :1 -screen 0 1280x1024x24 & DISPLAY=:1 build/plyswap

and type into it with xdotool (DISPLAY=:1 xdotool search --name '^Untitled$'
finds the window), or run the same program from a script without any
display: build/plyswap-headless (see the README).
TEXT
    exit 1
fi
exec build/plyswap
