#!/usr/bin/env bash
# Throughput and latency of brindlewick-server with a million stored players, beside
# nginx serving a small static file over the same number of connections, for both
# storage backends; then a kill -9 during a post load, counting acknowledged posts lost.
#
#   bench/bench_server.sh [BUILD_DIR]   (default build/bench-release; built when missing)
#
# Each case runs ROUNDS times (default 3), each time right after an nginx run, and the
# medians are reported: on a shared machine nginx's own rate moves a lot between runs.
# The Redis store spreads its players over REDIS_INSTANCES instances (default 5).
# LOADS (default "quiet busy") picks the post cases: "busy" runs them again with a competing
# load, as many busy processes as cores started before the nginx and server runs and
# stopped after; every line tells the machine's load average when it started.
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
rounds="${ROUNDS:-3}"
loads="${LOADS:-quiet busy}"
redis_instances="${REDIS_INSTANCES:-5}"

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

: >"$out"
echo "wrk -t$threads -c$connections -d$duration, 1,000,000 stored players, $(nproc) cores, medians of $rounds, Redis over $redis_instances instances" | tee -a "$out"

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# p99 as wrk prints it (us, ms, s) -> ms
to_ms() { awk '{v=$1; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; printf "%.2f\n", v}'; }

# Alternates nginx and the case; prints one line with both medians and the ratio.
compare() {
  local name="$1" kind="$2" url="$3" script="$4" note="${5:-}"
  local n_rps=() n_p99=() c_rps=() c_p99=() notes="" rps p99 extra
  for _ in $(seq 1 "$rounds"); do
    read -r rps p99 _ <<<"$(measure "http://127.0.0.1:$nginx_port/static.txt")"
    n_rps+=("$rps"); n_p99+=("$(to_ms <<<"$p99")")
    read -r rps p99 extra <<<"$(measure "$url" "$script")"
    c_rps+=("$rps"); c_p99+=("$(to_ms <<<"$p99")"); notes+="$extra"
  done
  local nr np cr cp
  nr="$(printf '%s\n' "${n_rps[@]}" | median)"; np="$(printf '%s\n' "${n_p99[@]}" | median)"
  cr="$(printf '%s\n' "${c_rps[@]}" | median)"; cp="$(printf '%s\n' "${c_p99[@]}" | median)"
  printf '%-7s %-11s %10.0f req/s p99 %7.2f ms | nginx %10.0f req/s p99 %6.2f ms | ratio %.2f | runs %s| p99s %s| %s%s\n' \
    "$name" "$kind" "$cr" "$cp" "$nr" "$np" "$(awk -v a="$cr" -v b="$nr" 'BEGIN {print a / b}')" \
    "$(printf '%.0f ' "${c_rps[@]}")" "$(printf '%s ' "${c_p99[@]}")" "${notes:-no errors}" "${note:+ | $note}" | tee -a "$out"
}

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
    # The players spread over several instances, as one Redis core is the limit of a post load.
    local ports=() list=""
    for n in $(seq 1 "$redis_instances"); do
      local p
      p="$(free_port)"
      mkdir -p "$work/redis$n"
      redis-server --bind 127.0.0.1 --port "$p" --dir "$work/redis$n" --save "" --appendonly no >/dev/null &
      pids+=($!)
      wait_port "$p"
      ports+=("$p")
      list+="${list:+,}127.0.0.1:$p"
    done
    redis_port="$(IFS=,; echo "${ports[*]}")"
    python3 "$root/bench/bench_server_seed.py" redis "$redis_port"
    store_args=(--redis "$list")
  fi
  "$server_bin" --listen "127.0.0.1:$port" "${store_args[@]}" >/dev/null &
  local server=$!
  pids+=($server)
  wait_port "$port"
  compare_posts "$backend" "http://127.0.0.1:$port"
  compare "$backend" boards "http://127.0.0.1:$port" "$root/bench/bench_server_board.lua"
  echo "$backend   server memory after the runs: $(awk '/VmRSS|VmHWM/ {printf "%s %.0f MiB  ", $1, $2 / 1024}' "/proc/$server/status")" | tee -a "$out"
  local where="$work/scores.db"
  [ "$backend" = redis ] && where="$redis_port"
  local durability
  durability="$(python3 "$root/bench/bench_server_durability.py" "$port" "$server" "$backend" "$where")"
  echo "$backend   kill -9 during posts: $durability" | tee -a "$out"
}

# --- competing load -------------------------------------------------------------------
# As many busy processes as cores, each a shell spinning on nothing: the other work of a
# shared machine, at the same priority as nginx and the server.
hogs=()
start_competing_load() {
  for _ in $(seq 1 "$(nproc)"); do
    bash -c 'while :; do :; done' &
    hogs+=($!)
  done
  pids+=("${hogs[@]}")
  sleep 2  # the load average starts to show them, and they hold every core
}
stop_competing_load() {
  for h in "${hogs[@]}"; do kill "$h" 2>/dev/null || true; done
  for h in "${hogs[@]}"; do wait "$h" 2>/dev/null || true; done
  hogs=()
}
# The post case under each of $loads; "busy" with the competing load around the whole case.
compare_posts() {
  local backend="$1" url="$2" load
  for load in $loads; do
    if [ "$load" = busy ]; then start_competing_load; fi
    local before
    before="$(cut -d' ' -f1-3 /proc/loadavg)"
    compare "$backend" "posts-$load" "$url" "$root/bench/bench_server_post.lua" "load average $before"
    if [ "$load" = busy ]; then stop_competing_load; fi
  done
}

for b in $backends; do run_backend "$b"; done
