#!/usr/bin/env bash
# Sets up, builds and starts the game: in a window when there is a display, else the
# built-in player plays headless (and it says so), printing one JSON line per run.
# Without BRINDLEWICK_HOST our own leaderboard server runs beside the game on
# 127.0.0.1:8765, and without BRINDLEWICK_ROOMS our room relay of online races on
# 127.0.0.1:5055; both stop when the game does. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
args=("$@")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  BRINDLEWICK_RENDER=ON ./scripts/setup-deps.sh
  build=build/release-window
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF -DBRINDLEWICK_RENDER=ON >/dev/null
  game=()
else
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): the built-in player plays headless." >&2
  ./scripts/setup-deps.sh
  build=build/release
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF >/dev/null
  # Headless, the player plays unless other play was asked for.
  game=(--headless)
  case " ${args[*]-} " in
    *" --bot "* | *" --replay "* | *" --check-data "*) ;;
    *) game+=(--bot) ;;
  esac
fi
targets=(--target brindlewick)
[ -z "${BRINDLEWICK_HOST:-}" ] && targets+=(--target brindlewick-server)
[ -z "${BRINDLEWICK_ROOMS:-}" ] && targets+=(--target brindlewick-rooms)
cmake --build "$build" "${targets[@]}"

server_pid=""
relay_pid=""
stop_server() {
  for pid in $server_pid $relay_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_server EXIT
if [ -z "${BRINDLEWICK_HOST:-}" ]; then
  # The data folder the game uses (BRINDLEWICK_DATA_HOME, else the XDG one).
  data="${BRINDLEWICK_DATA_HOME:-}"
  if [ -z "$data" ]; then
    case "${XDG_DATA_HOME:-}" in
      /*) data="$XDG_DATA_HOME/brindlewick" ;;
      *) data="$HOME/.local/share/brindlewick" ;;
    esac
  fi
  mkdir -p "$data"
  # A fresh operator token each start: the editing pages are for whoever started it.
  token="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  BRINDLEWICK_OPERATOR_TOKEN="$token" "$build/server/brindlewick-server" --listen 127.0.0.1:8765 \
    --db "$data/brindlewick-server.db" >"$data/brindlewick-server.log" 2>&1 &
  server_pid=$!
  export BRINDLEWICK_HOST=http://127.0.0.1:8765
fi
rooms=(--rooms "${BRINDLEWICK_ROOMS:-127.0.0.1:5055}")
if [ -z "${BRINDLEWICK_ROOMS:-}" ]; then
  "$build/server/brindlewick-rooms" --listen 127.0.0.1:5055 >/dev/null 2>&1 &
  relay_pid=$!
fi
"$build/app/brindlewick" "${rooms[@]}" ${game[@]+"${game[@]}"} ${args[@]+"${args[@]}"}
