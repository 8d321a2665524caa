#!/usr/bin/env bash
# Throughput and latency of brindlewick-server with a million stored players, beside
# nginx serving a small static file over the same number of connections, for both
# storage backends; then a kill -9 during a post load, counting acknowledged posts lost.
#
#   bench/bench_server.sh [BUILD_DIR]   (default build/bench-release; built when missing)
#
# Needs wrk, nginx, redis-server, redis-cli and python3 (scripts/setup-deps.sh). Runs
# only on 127.0.0.1. Results go to stdout and to $OUT (default bench/results-server.txt).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-release}"
out="${OUT:-$root/bench/results-server.txt}"
threads="${WRK_THREADS:-4}"
connections="${WRK_CONNECTIONS:-50}"
duration="${WRK_DURATION:-10s}"
backends="${BACKENDS:-sqlite redis}"

if [ ! -x "$build/server/brindlewick-server" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF >/dev/null
  cmake --build "$build" -j8 --target brindlewick-server >/dev/null
fi
server_bin="$build/server/brindlewick-server"

work="$(mktemp -d /tmp/bw-bench-XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
wait_port() { for _ in $(seq 1 200); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done; return 1; }

# wrk's summary -> "RPS P99"
measure() {
  local url="$1" script="${2:-}"
  local args=(-t"$threads" -c"$connections" -d"$duration" --latency)
  [ -n "$script" ] && args+=(-s "$script")
  local report
  report="$(wrk "${args[@]}" "$url")"
  local rps p99
  rps="$(awk '/Requests\/sec/ {print $2}' <<<"$report")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$report")"
  local errors
  errors="$(awk '/Non-2xx|Socket errors/ {print}' <<<"$report" | tr '\n' ' ')"
  echo "$rps $p99 ${errors:-}"
}

# nginx with a static file, on its own port and folders.
nginx_port="$(free_port)"
mkdir -p "$work/nginx/www" "$work/nginx/tmp"
printf 'Done' >"$work/nginx/www/static.txt"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp; proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp; uwsgi_temp_path $work/nginx/tmp; scgi_temp_path $work/nginx/tmp;
  keepalive_requests 1000000;
  server { listen 127.0.0.1:$nginx_port; root $work/nginx/www; }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
wait_port "$nginx_port"
read -r nginx_rps nginx_p99 _ <<<"$(measure "http://127.0.0.1:$nginx_port/static.txt")"

report() { printf '%-8s %-7s %12s req/s  p99 %-9s %s\n' "$@" | tee -a "$out"; }
: >"$out"
echo "wrk -t$threads -c$connections -d$duration, 1,000,000 stored players, $(nproc) cores" | tee -a "$out"
report nginx static "$nginx_rps" "$nginx_p99" ""

run_backend() {
  local backend="$1" port redis_port="" store_args=()
  port="$(free_port)"
  if [ "$backend" = sqlite ]; then
    store_args=(--db "$work/scores.db")
    "$server_bin" --listen "127.0.0.1:$port" "${store_args[@]}" >/dev/null &
    local first=$!
    wait_port "$port"; kill "$first"; wait "$first" || true
    python3 "$root/bench/bench_server_seed.py" sqlite "$work/scores.db"
  else
    redis_port="$(free_port)"
    mkdir -p "$work/redis"
    redis-server --bind 127.0.0.1 --port "$redis_port" --dir "$work/redis" --save "" --appendonly no >/dev/null &
    pids+=($!)
    wait_port "$redis_port"
    python3 "$root/bench/bench_server_seed.py" redis "$redis_port"
    store_args=(--redis "127.0.0.1:$redis_port")
  fi
  "$server_bin" --listen "127.0.0.1:$port" "${store_args[@]}" >/dev/null &
  local server=$!
  pids+=($server)
  wait_port "$port"
  read -r rps p99 notes <<<"$(measure "http://127.0.0.1:$port" "$root/bench/bench_server_post.lua")"
  report "$backend" posts "$rps" "$p99" "$notes"
  read -r rps p99 notes <<<"$(measure "http://127.0.0.1:$port" "$root/bench/bench_server_board.lua")"
  report "$backend" boards "$rps" "$p99" "$notes"
  local where="$work/scores.db"
  [ "$backend" = redis ] && where="$redis_port"
  local durability
  durability="$(python3 "$root/bench/bench_server_durability.py" "$port" "$server" "$backend" "$where")"
  echo "$backend   kill -9 during posts: $durability" | tee -a "$out"
}

for b in $backends; do run_backend "$b"; done
