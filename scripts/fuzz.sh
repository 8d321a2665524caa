#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for the given seconds (default 10), several at a time.
#
#   scripts/fuzz.sh [seconds] [harness...]     e.g. scripts/fuzz.sh 5, scripts/fuzz.sh 3600 png jpeg
#
# Each harness starts from its seeds in fuzz/corpus/<name> and keeps what it learns in
# build/fuzz/corpus/<name>; inputs that fail land in build/fuzz/findings/<name>/.
# Exits non-zero when any harness has a finding (the output names the file; replay it
# with build/fuzz/fuzz/bw_fuzz_<name> <file>).
#
# Environment: BW_FUZZ_JOBS harnesses at once (default 6), BW_BUILD_JOBS compile jobs
# (default 8), BW_FUZZ_NO_BUILD=1 to run what is built, CXX/CC the clang to use (default clang++-16/clang-16, or plain clang),
# BW_FUZZ_ARGS extra libFuzzer flags (for example "-fork=2 -ignore_crashes=1").
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true

[ "${BW_FUZZ_NO_BUILD:-0}" = 1 ] || BRINDLEWICK_FUZZ=ON ./scripts/setup-deps.sh
if [ -z "${CXX:-}" ]; then
  if command -v clang++-16 >/dev/null; then export CXX=clang++-16 CC=clang-16; else export CXX=clang++ CC=clang; fi
fi
build=build/fuzz
[ "${BW_FUZZ_NO_BUILD:-0}" = 1 ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLEWICK_FUZZ=ON \
  -DBRINDLEWICK_SANITIZE=ON -DBRINDLEWICK_TESTS=OFF -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_COMPILER="$CC" >/dev/null
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in fuzz/harnesses/*.cpp; do harnesses+=("$(basename "$f" .cpp)"); done
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("bw_fuzz_$h"); done
# BW_FUZZ_NO_BUILD=1 reuses the programs (several runs side by side share one build).
[ "${BW_FUZZ_NO_BUILD:-0}" = 1 ] || cmake --build "$build" -j "${BW_BUILD_JOBS:-8}" --target "${targets[@]}"

# Stack traces with names.
for s in "$(dirname "$(command -v "$CXX")")/llvm-symbolizer" /usr/lib/llvm-16/bin/llvm-symbolizer; do
  if [ -x "$s" ]; then export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$s}; break; fi
done
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs="$build/logs"
mkdir -p "$logs"

run_one() {
  local h=$1
  local work="$build/corpus/$h" findings="$build/findings/$h/"
  mkdir -p "$work" "$findings"
  touch "$logs/$h.start"  # findings newer than this are this run's
  local args=(-max_total_time="$seconds" -timeout=20 -malloc_limit_mb=512 -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix="$findings")
  [ -f "fuzz/dicts/$h.dict" ] && args+=(-dict="fuzz/dicts/$h.dict")
  # shellcheck disable=SC2086
  "$build/fuzz/bw_fuzz_$h" "${args[@]}" ${BW_FUZZ_ARGS:-} "$work" "fuzz/corpus/$h" >"$logs/$h.log" 2>&1
}

status=0
pids=()
names=()
jobs=${BW_FUZZ_JOBS:-6}
for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$h" &
  pids+=($!)
  names+=("$h")
done
printf '%-16s %12s %10s  %s\n' harness executions "exec/s" result
for i in "${!pids[@]}"; do
  h=${names[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FINDING; status=1; fi
  log="$logs/$h.log"
  # A single process prints final stats; with -fork the last "#N:" line counts them all.
  runs=$( { grep -ho 'stat::number_of_executed_units: *[0-9]*' "$log" || true; } | awk '{s+=$2} END {print s+0}')
  if [ "$runs" = 0 ]; then
    runs=$( { grep -ho '^#[0-9]*:' "$log" || true; } | tail -1 | tr -dc '0-9')
  fi
  rate=$( { grep -ho 'exec/s: *[0-9]*' "$log" || true; } | tail -1 | tr -dc '0-9')
  found=$(find "$build/findings/$h" -type f -newer "$logs/$h.start" | wc -l)
  if [ "$found" -gt 0 ]; then
    result="FINDING ($found new file(s) in $build/findings/$h, log $log)"
    status=1
  fi
  printf '%-16s %12s %10s  %s\n' "$h" "$runs" "$rate" "$result"
done
exit $status
