#!/usr/bin/env bash
# Frame time of the windowed game at 480 x 800 under Xvfb with Mesa's llvmpipe on two
# threads: the built-in player plays the real game (start-up, main page, a run) in a
# release build; the frames of the run are measured (the first ten seconds, start-up
# and the main page, are left out) for the median and the 99th percentile of the frame
# times (update + draw + swap), the peak memory of the game process and the heap
# allocations of each frame (counted by bench/window_alloc_count.cc, preloaded: the
# game's operator new calls, and every malloc of its thread, the OpenGL driver's included).
# Anti-aliasing is on as the game ships it (the FXAA pass); BRINDLEWICK_FXAA=0 measures
# without it, BRINDLEWICK_MSAA=4 with 4x multisampling instead.
# Targets: median <= 6 ms, p99 <= 10 ms, peak memory <= 150 MB, no allocation in a steady frame.
#   bench/bench_window_frame.sh [frames]
set -euo pipefail
cd "$(dirname "$0")/.."
frames="${1:-2400}"
build="${BRINDLEWICK_BENCH_BUILD:-build/bench-window}"
BRINDLEWICK_RENDER=ON ./scripts/setup-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF -DBRINDLEWICK_RENDER=ON >/dev/null
cmake --build "$build" -j"${BRINDLEWICK_JOBS:-8}" --target brindlewick >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -shared -fPIC -o "$work/alloc_count.so" bench/window_alloc_count.cc -ldl
export LP_NUM_THREADS=2 LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null
xvfb-run -a -s "-screen 0 480x800x24" env LD_PRELOAD="$work/alloc_count.so" BW_ALLOC_FILE="$work/allocs.json" \
  "$build/app/brindlewick" --data-dir "$work/home" --seed 1 \
  --bot --frames "$frames" --frame-times "$work/times.json" >"$work/runs" 2>"$work/log" ||
  { cat "$work/log" >&2; exit 1; }
python3 - "$work/times.json" "$work/allocs.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
a = json.load(open(sys.argv[2]))
skip = 600  # start-up and the main page: the run starts within ten seconds
ms = sorted(u + w for u, w in zip(d["updateMs"][skip:], d["drawMs"][skip:]))
if not ms:
    sys.exit("no frames measured")
def pct(values, p):
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]
med, p99, mem = pct(ms, 50), pct(ms, 99), d["peakMemoryKb"] / 1024
update, draw = sorted(d["updateMs"][skip:]), sorted(d["drawMs"][skip:])
print(f"frames measured : {len(ms)}")
print(f"median frame    : {med:6.2f} ms  (target <= 6 ms)    {'ok' if med <= 6 else 'OVER'}")
print(f"p99 frame       : {p99:6.2f} ms  (target <= 10 ms)   {'ok' if p99 <= 10 else 'OVER'}")
print(f"peak memory     : {mem:6.1f} MB  (target <= 150 MB)  {'ok' if mem <= 150 else 'OVER'}")
print(f"  of the median : update {pct(update, 50):.2f} ms, draw and swap {pct(draw, 50):.2f} ms")
news, mallocs = a["newPerFrame"][skip:], a["mallocPerFrame"][skip:]
if news:
    steady = sorted(news)
    print(f"operator new    : {sum(news) / len(news):6.2f} a frame on average, median {pct(steady, 50)}, "
          f"p99 {pct(steady, 99)}, frames with none {sum(1 for n in news if n == 0) * 100 / len(news):.0f} %  (target 0)")
    print(f"malloc (all)    : {sum(mallocs) / len(mallocs):6.2f} a frame on average, median {pct(sorted(mallocs), 50)}")
PY
echo "the player's runs (one JSON line each; \"ended\": false is the run cut by the last frame):"
cat "$work/runs"
