#!/usr/bin/env bash
# Kills a saving game with SIGKILL the given number of times (default 1000) and checks
# after each kill that every value reported saved reads back, that both copies of each
# value agree and that no write of several values is half applied. Prints the figures.
#
#   scripts/killtest.sh [kills]
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
./scripts/setup-deps.sh
build=build/killtest
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${BW_BUILD_JOBS:-8}" --target bw_test_reliability
BW_KILLS=$kills "$build/tests/bw_test_reliability" --gtest_filter='SaveStoreKillTest.*'
