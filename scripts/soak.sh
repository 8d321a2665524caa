#!/usr/bin/env bash
# Soak of the built-in player: simulated hours of play over many seeds. Each seed runs
#   brindlewick --headless --bot --seed N --seconds S --data-dir DIR
# in a fresh data folder (S = hours / seeds; the player plays run after run and prints one
# JSON line per run), with BRINDLEWICK_BOT_TRACE on so the hero's position and the speed
# come every 300 frames on stderr. Fails on a crash or a non-zero exit, a line that is not
# JSON or holds a number that is not finite, a position or speed that is not finite, or a
# save store that is not whole afterwards (SQLite's check, the game starting on it, both
# copies of every value agreeing). Prints, per seed and overall, the resident memory and
# its growth per simulated hour: a line fitted through the samples taken with each trace
# line, the first tenth of the simulated time left out as warm-up.
#
#   scripts/soak.sh [hours] [seeds] [parallel]     default: 10 20 4
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-10}
seeds=${2:-20}
parallel=${3:-4}
./scripts/setup-deps.sh
build=build/soak
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${BW_BUILD_JOBS:-8}" --target brindlewick bw_test_reliability

game="$build/app/brindlewick"
if ! "$game" --help 2>&1 | grep -q -- '--bot'; then
  echo "soak: this build of brindlewick has no built-in player (--bot); nothing to soak" >&2
  exit 2
fi

exec python3 - "$game" "$build/tests/bw_test_reliability" "$build/soak-runs" "$hours" "$seeds" "$parallel" <<'PY'
import concurrent.futures, json, math, os, re, shutil, subprocess, sys, threading, time

game, checker, runs_dir, hours, seeds, parallel = sys.argv[1:]
hours, seeds, parallel = float(hours), int(seeds), int(parallel)
per_seed = hours * 3600 / seeds
FRAME = 1 / 60  # the headless frame
TRACE = re.compile(r"^frame (\d+) .* hero (\S+),(\S+) speed (\S+)")
shutil.rmtree(runs_dir, ignore_errors=True)
os.makedirs(runs_dir)


def rss_kib(pid, field="VmRSS"):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def non_finite(value, path="$"):
    """Paths of numbers in a parsed line that are not finite."""
    if isinstance(value, float) and not math.isfinite(value):
        return [path]
    if isinstance(value, dict):
        return [p for k, v in value.items() for p in non_finite(v, f"{path}.{k}")]
    if isinstance(value, list):
        return [p for i, v in enumerate(value) for p in non_finite(v, f"{path}[{i}]")]
    return []


def slope_per_hour(samples):
    """Least-squares growth of KiB over simulated seconds, as KiB per simulated hour."""
    if len(samples) < 2:
        return None
    n = len(samples)
    mx = sum(t for t, _ in samples) / n
    my = sum(m for _, m in samples) / n
    den = sum((t - mx) ** 2 for t, _ in samples)
    return None if den == 0 else sum((t - mx) * (m - my) for t, m in samples) / den * 3600


def soak(seed):
    folder = os.path.join(runs_dir, f"seed-{seed}")
    os.makedirs(folder)
    r = {"seed": seed, "problems": [], "lines": 0, "simulated": 0.0, "samples": [], "traces": 0}
    start = time.monotonic()
    p = subprocess.Popen([game, "--headless", "--bot", "--seed", str(seed), "--seconds", str(per_seed),
                          "--data-dir", folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         env={**os.environ, "BRINDLEWICK_BOT_TRACE": "1"})

    def read_trace():
        with open(os.path.join(folder, "stderr.txt"), "w") as other:
            for line in p.stderr:
                m = TRACE.match(line)
                if not m:
                    other.write(line)
                    continue
                r["traces"] += 1
                frame, x, y, speed = int(m[1]), m[2], m[3], m[4]
                values = [float(v) for v in (x, y, speed)]
                if not all(math.isfinite(v) for v in values):
                    r["problems"].append(f"frame {frame}: hero {x},{y} speed {speed}")
                mem = rss_kib(p.pid)
                if mem is not None:
                    r["samples"].append((frame * FRAME, mem))
                    r["peak"] = rss_kib(p.pid, "VmHWM") or r.get("peak")

    tracer = threading.Thread(target=read_trace)
    tracer.start()
    for line in p.stdout:
        line = line.strip()
        if not line:
            continue
        r["lines"] += 1
        try:
            record = json.loads(line, parse_constant=lambda c: float(c))
        except ValueError as e:
            r["problems"].append(f"run {r['lines']}: not JSON ({e}): {line[:120]}")
            continue
        bad = non_finite(record)
        if bad:
            r["problems"].append(f"run {r['lines']}: not finite at {', '.join(bad[:5])}")
        seconds = record.get("simulated_seconds") if isinstance(record, dict) else None
        if isinstance(seconds, (int, float)):
            r["simulated"] += seconds
    code = p.wait()
    tracer.join()
    r["wall"] = time.monotonic() - start
    if code != 0:
        r["problems"].append(f"exit {code}" + (" (killed by signal)" if code < 0 else "") +
                             f", see {folder}/stderr.txt")
    if r["lines"] == 0:
        r["problems"].append("no run reported")
    if r["traces"] == 0:
        r["problems"].append("no position and speed traced")
    check = subprocess.run([checker, "--gtest_filter=StoreLeftByTheGameTest.*"],
                           env={**os.environ, "BW_CHECK_STORE_DIR": folder}, capture_output=True, text=True)
    r["store"] = check.returncode == 0
    if not r["store"]:
        r["problems"].append("save store not valid: " + check.stdout[-600:])
    r["growth"] = slope_per_hour([s for s in r["samples"] if s[0] >= per_seed / 10])
    return r


with concurrent.futures.ThreadPoolExecutor(max_workers=parallel) as pool:
    results = list(pool.map(soak, range(1, seeds + 1)))

mib = lambda k: "-" if k is None else f"{k / 1024:.1f}"
print(f"{'seed':>4} {'runs':>5} {'run h':>6} {'wall s':>7} {'RSS first':>9} {'last':>6} {'peak':>6} "
      f"{'KiB/sim h':>10} store  result")
for r in results:
    first = r["samples"][0][1] if r["samples"] else None
    last = r["samples"][-1][1] if r["samples"] else None
    growth = "-" if r["growth"] is None else f"{r['growth']:+.0f}"
    print(f"{r['seed']:>4} {r['lines']:>5} {r['simulated'] / 3600:>6.2f} {r['wall']:>7.0f} {mib(first):>9} "
          f"{mib(last):>6} {mib(r.get('peak')):>6} {growth:>10} {'ok' if r['store'] else 'BAD':>5}  "
          f"{'ok' if not r['problems'] else 'FAIL'}")
    for problem in r["problems"]:
        print(f"       {problem}")
growths = sorted(r["growth"] for r in results if r["growth"] is not None)
total = sum(r["simulated"] for r in results) / 3600
failed = [r["seed"] for r in results if r["problems"]]
print(f"simulated {hours:g} h over {seeds} seeds ({total:.2f} h inside runs); memory growth per simulated hour: "
      + (f"median {growths[len(growths) // 2]:+.0f} KiB, worst {max(growths):+.0f} KiB" if growths else "not measured"))
print("failed seeds: " + (", ".join(map(str, failed)) if failed else "none"))
sys.exit(1 if failed else 0)
PY
