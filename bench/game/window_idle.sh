#!/bin/sh
# CPU time the game's window process uses in 10 s on the main menu with no input: starts the
# game on a fresh data folder (under its own Xvfb when DISPLAY is unset), lets the menu's
# opening animations finish, then reads the process's user + system time before and after.
# Usage: bench/game/window_idle.sh [path/to/quintara] [seconds]
set -eu
game=${1:-build/release/apps/quintara/quintara}
seconds=${2:-10}
data=$(mktemp -d)
xvfb=""
if [ -z "${DISPLAY:-}" ]; then
    Xvfb :93 -screen 0 1280x720x24 >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:93
    sleep 1
fi
"$game" --data-dir "$data" >/dev/null 2>&1 &
pid=$!
cleanup() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$data"
}
trap cleanup EXIT
sleep 4
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v a="$after" -v b="$before" -v hz="$hz" -v s="$seconds" 'BEGIN {
    cpu = (a - b) / hz
    printf "cpu_seconds=%.2f in %d s  share_of_a_core=%.1f%%\n", cpu, s, 100 * cpu / s
}'
