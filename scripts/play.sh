#!/usr/bin/env bash
# Builds Quintara and opens its window. Extra arguments go to the game (e.g. --screen 1024x768).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quintara_app
game=build/release/apps/quintara/quintara
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
There is no display here, so the window cannot open. Run the game headless instead:
  $game --headless --automation --seed 7
and type JSON commands, for example {"cmd":"tree"} or {"cmd":"advance","seconds":1}.
With Xvfb:  xvfb-run -s "-screen 0 1280x720x24" $game
MSG
  exit 0
fi
exec "$game" "$@"
