#!/usr/bin/env bash
# The browser build's tests: builds it (scripts/build-web.sh), serves it on loopback beside a
# leaderboard server and a room relay of its own, and drives it in Debian's chromium (headless, a phone's
# viewport, touch) with playwright-core (web/tests). Skips, saying why, when emscripten, the
# browser or playwright-core cannot be had on this machine; fails on any other fault.
#   BRINDLEWICK_SERVER_BUILD   build folder holding server/brindlewick-server, server/brindlewick-rooms
#                              and app/brindlewick (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
skip() { echo "test-web: SKIPPED: $*" >&2; exit 0; }

rc=0; ./scripts/build-web.sh --check || rc=$?
[ "$rc" -eq 3 ] && skip "emscripten cannot be installed here"
[ "$rc" -ne 0 ] && exit "$rc"
if [ ! -x /usr/bin/chromium ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends chromium >&2 || skip "chromium cannot be installed"
  else
    skip "chromium is not installed (apt-get install chromium)"
  fi
fi
(cd web/tests && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund >&2; }) ||
  skip "playwright-core cannot be installed from npm"

./scripts/build-web.sh
server_build="${BRINDLEWICK_SERVER_BUILD:-build/release}"
# The leaderboard server, the room relay, and the game whose headless built-in player races
# the browser's player through the relay.
if [ ! -x "$server_build/server/brindlewick-server" ] || [ ! -x "$server_build/server/brindlewick-rooms" ] ||
   [ ! -x "$server_build/app/brindlewick" ]; then
  cmake -S . -B "$server_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF >/dev/null
  cmake --build "$server_build" -j "${BRINDLEWICK_JOBS:-6}" --target brindlewick-server brindlewick-rooms brindlewick >/dev/null
fi

work="$(mktemp -d)"
pids=()
# Each helper asked to stop, and made to after five seconds.
stop() {
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT
# Ports of their own, away from a game someone plays here (8080, 8765).
web_port="${BRINDLEWICK_WEB_TEST_PORT:-18091}"
server_port="${BRINDLEWICK_SERVER_TEST_PORT:-18765}"
rooms_port="${BRINDLEWICK_ROOMS_TEST_PORT:-18055}"   # UDP, and the WebSocket listener one above
rooms_ws_port=$((rooms_port + 1))
for port in "$web_port" "$server_port" "$rooms_ws_port"; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "test-web: port $port is taken" >&2; exit 1; fi
done
"$server_build/server/brindlewick-server" --listen "127.0.0.1:$server_port" --db "$work/server.db" \
  --operator-token "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" >"$work/server.log" 2>&1 &
pids+=($!)
"$server_build/server/brindlewick-rooms" --listen "127.0.0.1:$rooms_port" --listen-ws "127.0.0.1:$rooms_ws_port" \
  --status-every 0 >"$work/rooms.log" 2>&1 &
pids+=($!)
python3 web/serve.py build/web 127.0.0.1 "$web_port" >"$work/serve.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$web_port") 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null &&
    (exec 3<>"/dev/tcp/127.0.0.1/$rooms_ws_port") 2>/dev/null && break
  sleep 0.1
done
desktop="$(cd "$server_build" && pwd)/app/brindlewick"
cd web/tests
BW_WEB_URL="http://127.0.0.1:$web_port/?server=http://127.0.0.1:$server_port&rooms=ws://127.0.0.1:$rooms_ws_port" \
BW_SERVER_URL="http://127.0.0.1:$server_port" BW_ROOMS="127.0.0.1:$rooms_port" \
BW_DESKTOP="$desktop" node --test
