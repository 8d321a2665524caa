#!/usr/bin/env bash
# Sets up, builds and starts the game: in a window when there is a display, else
# headless (and it says so). Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  BRINDLEWICK_RENDER=ON ./scripts/setup-deps.sh
  cmake -S . -B build/release-window -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF \
    -DBRINDLEWICK_RENDER=ON >/dev/null
  cmake --build build/release-window --target brindlewick
  exec ./build/release-window/app/brindlewick "$@"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running headless." >&2
./scripts/setup-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF >/dev/null
cmake --build build/release --target brindlewick
exec ./build/release/app/brindlewick --headless "$@"
