#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every
# test with CTest: the headless suite, a short run of every fuzz harness, then the window
# tests under a virtual display (scripts/test-window.sh, on the same build) and the browser
# build's (scripts/test-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BRINDLEWICK_RENDER=ON ./scripts/setup-deps.sh
jobs=$(nproc)
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLEWICK_SANITIZE=ON -DBRINDLEWICK_RENDER=ON >/dev/null
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The window tests need a display; they run below, under Xvfb.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$(./scripts/test-window.sh --list-pattern)"
# Every fuzz harness for a few seconds on its seeds (scripts/fuzz.sh SECONDS runs them longer).
BW_BUILD_JOBS="$jobs" ./scripts/fuzz.sh "${BRINDLEWICK_FUZZ_SECONDS:-3}"
BRINDLEWICK_WINDOW_BUILD="$build" BRINDLEWICK_JOBS="$jobs" ./scripts/test-window.sh
# The browser build in headless chromium (skips, saying why, when emscripten, chromium or
# playwright-core cannot be had); the leaderboard server it reads is this build's.
BRINDLEWICK_JOBS="$jobs" BRINDLEWICK_SERVER_BUILD="$build" ./scripts/test-web.sh
