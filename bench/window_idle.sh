#!/usr/bin/env bash
# What the window program costs while it waits, in percent of one core over
# 10 seconds each: at the prompt (the cursor blinking), at "Press any key to
# continue", and while Pause holds it. Runs the program on a virtual display
# of its own (Xvfb, Mesa's software renderer).
#
#   bash bench/window_idle.sh [PROGRAM]     # default build-bench/plyswap
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
program="${1:-$PWD/build-bench/plyswap}"
seconds=10

scratch=$(mktemp -d)
display=":$(( (RANDOM % 400) + 400 ))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    kill "$xvfb" "${pid:-}" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$program" >/dev/null 2>&1 &
pid=$!
window=""
for _ in $(seq 300); do
    window=$(xdotool search --name '^Untitled$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "window_idle.sh: no window" >&2; exit 1; }
xdotool windowfocus --sync "$window"

ticks=$(getconf CLK_TCK)
# Percent of one core the program used over the next $seconds seconds.
cpu_over() {
    local before after
    before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$seconds"
    after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    awk -v t="$((after - before))" -v hz="$ticks" -v s="$seconds" \
        'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

sleep 1  # past the start-up
prompt=$(cpu_over)
# A small conversion to the final wait.
printf 'ply\nformat binary_big_endian 1.0\ncomment\nelement vertex -1\nelement face -1\nend_header\n' \
    >"$scratch/in.ply"
xdotool type --delay 20 "$scratch/in.ply"
xdotool key Return
xdotool type --delay 20 "$scratch/out.ply"
xdotool key Return
sleep 1
final=$(cpu_over)
xdotool key Pause
sleep 0.5
paused=$(cpu_over)
xdotool key space

printf '%-36s %s\n' "window at the prompt, % of a core" "$prompt"
printf '%-36s %s\n' "window at the final wait, % of a core" "$final"
printf '%-36s %s\n' "window paused, % of a core" "$paused"
