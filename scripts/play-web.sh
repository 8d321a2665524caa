#!/usr/bin/env bash
# Builds the browser version (scripts/build-web.sh) and serves it on loopback beside our
# leaderboard server (127.0.0.1:8765) and room relay (127.0.0.1:5055, WebSocket on 5056); all
# stop together.
# BRINDLEWICK_WEB_HOST=0.0.0.0 serves on every address instead, so a phone on the same network
# can open the page (the leaderboard server then listens there too).
#   scripts/play-web.sh [PORT]     (default 8080)
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
host="${BRINDLEWICK_WEB_HOST:-127.0.0.1}"
./scripts/build-web.sh
./scripts/setup-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF >/dev/null
cmake --build "$build" --target brindlewick-server --target brindlewick-rooms >/dev/null

pids=()
stop() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; }
trap stop EXIT
data="${XDG_DATA_HOME:-$HOME/.local/share}/brindlewick"
mkdir -p "$data"
token="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
BRINDLEWICK_OPERATOR_TOKEN="$token" "$build/server/brindlewick-server" --listen "$host:8765" \
  --db "$data/brindlewick-server.db" >"$data/brindlewick-server.log" 2>&1 &
pids+=($!)
"$build/server/brindlewick-rooms" --listen "$host:5055" --listen-ws "$host:5056" >/dev/null 2>&1 &
pids+=($!)
python3 web/serve.py build/web "$host" "$port" &
pids+=($!)
echo "Open http://127.0.0.1:$port/ in a browser."
if [ "$host" != "127.0.0.1" ]; then
  for a in $(hostname -I 2>/dev/null); do echo "On a phone on the same network: http://$a:$port/"; done
else
  echo "For a phone on the same network, start with BRINDLEWICK_WEB_HOST=0.0.0.0."
fi
wait "${pids[@]}"
