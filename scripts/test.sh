#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every
# test with CTest: the headless suite, then the window tests under a virtual display
# (scripts/test-window.sh, on the same build).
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
BRINDLEWICK_WINDOW_BUILD="$build" BRINDLEWICK_JOBS="$jobs" ./scripts/test-window.sh
