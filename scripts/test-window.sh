#!/usr/bin/env bash
# Builds the windowed game (-DBRINDLEWICK_RENDER=ON) and runs the window tests
# (tests/render: the renderer's own and the real game's screens) under a virtual
# display with Mesa's software renderer. Extra arguments go to ctest (for example
# -R WindowGame). `--list-pattern` only prints the tests' name pattern.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='^(DrawList|PrimitiveMesh|TextAtlas|Letterbox|TextEngine|OpenAlDevice|SteadyFrame|Window|WindowInput|WindowGame|LookWindow|LookGame)'
if [ "${1:-}" = "--list-pattern" ]; then
  echo "$pattern"
  exit 0
fi
BRINDLEWICK_RENDER=ON ./scripts/setup-deps.sh
build="${BRINDLEWICK_WINDOW_BUILD:-build/window}"
jobs="${BRINDLEWICK_JOBS:-8}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLEWICK_SANITIZE=ON -DBRINDLEWICK_RENDER=ON >/dev/null
cmake --build "$build" -j"$jobs" --target brindlewick bw_test_render
# No sound card is needed: OpenAL's null output, else the game plays silently.
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
# A system library leaks a few hundred bytes through a frame the leak checker cannot
# name (so no suppression can match it); the address checks stay on.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec xvfb-run -a -s "-screen 0 1024x1024x24" \
  ctest --test-dir "$build" -R "$pattern" --output-on-failure -j"$jobs" "$@"
