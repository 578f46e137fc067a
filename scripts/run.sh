#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the game on Data/.
# Arguments are passed to the game, for example: scripts/run.sh --fps=30
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target emberhollow

# Without a display the game renders through SDL's offscreen driver.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi

# The game looks for its data in ../Data/ relative to the working folder.
cd "$root/build"
exec "$root/build/bin/emberhollow" "--datadir=$root/Data/" "$@"
