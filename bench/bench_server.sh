#!/usr/bin/env bash
# Throughput and latency of brindlewick-server with a million stored players, beside
# nginx serving a small static file over the same number of connections, for each storage
# backend; then a kill -9 during a post load, counting acknowledged posts lost.
#
#   bench/bench_server.sh [BUILD_DIR]   (default build/bench-release; built when missing)
#
# BACKENDS (default all): sqlite; redis (one instance); clusterN (a Redis Cluster of N
# masters with a replica each, posts answered once a replica holds them); clusterN-nowait
# (the same without waiting for the replica, which tells what the wait costs).
# Each case runs ROUNDS times (default 3), each time right after an nginx run, and the
# medians are reported: on a shared machine nginx's own rate moves a lot between runs.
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
backends="${BACKENDS:-sqlite redis cluster1 cluster3 cluster6 cluster3-nowait}"
rounds="${ROUNDS:-3}"
loads="${LOADS:-quiet busy}"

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
echo "wrk -t$threads -c$connections -d$duration, 1,000,000 stored players, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start, medians of $rounds" | tee -a "$out"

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
  # Requests the case's runs served, for costs a request.
  last_requests="$(printf '%s\n' "${c_rps[@]}" | awk -v d="${duration%s}" '{t += $1 * d} END {printf "%.0f", t}')"
  nr="$(printf '%s\n' "${n_rps[@]}" | median)"; np="$(printf '%s\n' "${n_p99[@]}" | median)"
  cr="$(printf '%s\n' "${c_rps[@]}" | median)"; cp="$(printf '%s\n' "${c_p99[@]}" | median)"
  # Each round's ratio to the nginx run just before it: the machine's load moves between rounds.
  local ratios="" i
  for i in "${!c_rps[@]}"; do ratios+="$(awk -v a="${c_rps[$i]}" -v b="${n_rps[$i]}" 'BEGIN {printf "%.2f ", a / b}')"; done
  printf '%-7s %-11s %10.0f req/s p99 %7.2f ms | nginx %10.0f req/s p99 %6.2f ms | ratio %.2f | runs %s| p99s %s| ratios %s| %s%s\n' \
    "$name" "$kind" "$cr" "$cp" "$nr" "$np" "$(awk -v a="$cr" -v b="$nr" 'BEGIN {print a / b}')" \
    "$(printf '%.0f ' "${c_rps[@]}")" "$(printf '%s ' "${c_p99[@]}")" "$ratios" "${notes:-no errors}" "${note:+ | $note}" | tee -a "$out"
}

# One Redis node on a free port (left in $redis_port) in its own folder; its process joins the
# backend's. A port another program takes before the node binds it is given up for another.
start_redis() {
  local dir="$1" try
  shift
  mkdir -p "$dir"
  for try in 1 2 3 4 5; do
    redis_port="$(free_port)"
    redis-server --bind 127.0.0.1 --port "$redis_port" --dir "$dir" --save "" --appendonly no \
      --repl-diskless-sync-delay 0 "$@" >"$dir/log.txt" 2>&1 &
    local pid=$!
    if wait_port "$redis_port" && kill -0 "$pid" 2>/dev/null; then
      backend_pids+=($pid)
      pids+=($pid)
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "redis-server would not start in $dir (see $dir/log.txt)" >&2
  return 1
}

# Every node agrees the cluster is ok, and every master serving slots has a replica in sync.
cluster_healthy() {
  local p
  for p in "$@"; do
    redis-cli -p "$p" cluster info | grep -q 'cluster_state:ok' || return 1
    if redis-cli -p "$p" role | head -1 | grep -q master &&
       redis-cli -p "$p" cluster nodes | grep myself | awk '{exit !($9 != "")}'; then
      redis-cli -p "$p" info replication | grep -q 'state=online' || return 1
    fi
  done
}

# A cluster of $1 masters with a replica each, in folders named after $2; sets cluster_ports
# (every node).
make_cluster() {
  local masters="$1" name="$2" n p bus buses=()
  cluster_ports=()
  for n in $(seq 1 $((2 * masters))); do
    bus="$(free_port)"
    start_redis "$work/$name-$n" --cluster-enabled yes --cluster-config-file nodes.conf \
      --cluster-node-timeout 5000 --cluster-port "$bus"
    cluster_ports+=("$redis_port")
    buses+=("$bus")
  done
  if [ "$masters" -ge 3 ]; then
    redis-cli --cluster create $(printf '127.0.0.1:%s ' "${cluster_ports[@]}") --cluster-replicas 1 --cluster-yes \
      >"$work/$name-create.txt" || { cat "$work/$name-create.txt" >&2; return 1; }
  else
    # `--cluster create` wants three masters: one master and its replica by hand.
    local id
    for n in $(seq 0 $((masters - 1))); do
      redis-cli -p "${cluster_ports[$n]}" cluster addslotsrange $((n * 16384 / masters)) $(((n + 1) * 16384 / masters - 1)) >/dev/null
    done
    for p in "${cluster_ports[@]:1}"; do
      redis-cli -p "$p" cluster meet 127.0.0.1 "${cluster_ports[0]}" "${buses[0]}" >/dev/null
    done
    for n in $(seq 0 $((masters - 1))); do
      id="$(redis-cli -p "${cluster_ports[$n]}" cluster myid)"
      for _ in $(seq 1 200); do
        redis-cli -p "${cluster_ports[$((masters + n))]}" cluster replicate "$id" 2>/dev/null | grep -q OK && break
        sleep 0.05
      done
    done
  fi
  for _ in $(seq 1 600); do cluster_healthy "${cluster_ports[@]}" && return 0; sleep 0.1; done
  echo "cluster of $masters masters did not come up" >&2
  return 1
}

# The nodes among "$@" that are masters serving slots (or the one instance).
masters_of() {
  local p
  for p in "$@"; do
    redis-cli -p "$p" role | head -1 | grep -q master || continue
    if redis-cli -p "$p" info cluster | grep -q 'cluster_enabled:1'; then
      redis-cli -p "$p" cluster nodes | grep myself | awk '{exit !($9 != "")}' || continue
    fi
    echo "$p"
  done
}

# Seconds of CPU the Redis nodes "$@" have used so far, together.
redis_cpu() {
  local p
  for p in "$@"; do redis-cli -p "$p" info cpu; done | tr -d '\r' |
    awk -F: '/^used_cpu_(user|sys):/ {t += $2} END {printf "%.3f", t}'
}

run_backend() {
  local backend="$1" port store_args=() where="" check="" redis_nodes=()
  backend_pids=()
  port="$(free_port)"
  case "$backend" in
    sqlite)
      store_args=(--db "$work/scores.db")
      "$server_bin" --listen "127.0.0.1:$port" "${store_args[@]}" >/dev/null &
      local first=$!
      wait_port "$port"; kill "$first"; wait "$first" || true
      python3 "$root/bench/bench_server_seed.py" sqlite "$work/scores.db"
      where="$work/scores.db"; check=sqlite
      ;;
    redis)
      start_redis "$work/redis"
      local rp="$redis_port"
      python3 "$root/bench/bench_server_seed.py" redis "$rp"
      store_args=(--redis "127.0.0.1:$rp")
      where="$rp"; check=redis; redis_nodes=("$rp")
      ;;
    cluster*)
      local masters="${backend#cluster}"
      masters="${masters%-nowait}"
      clusters_made=$((${clusters_made:-0} + 1))
      make_cluster "$masters" "$backend-$clusters_made"
      python3 "$root/bench/bench_server_seed.py" cluster "${cluster_ports[0]}"
      for _ in $(seq 1 600); do cluster_healthy "${cluster_ports[@]}" && break; sleep 0.1; done
      store_args=(--redis-cluster "$(printf '127.0.0.1:%s,' "${cluster_ports[@]}" | sed 's/,$//')")
      [ "${backend%-nowait}" != "$backend" ] && store_args+=(--redis-wait-replicas 0)
      where="${cluster_ports[0]}"; check=cluster; redis_nodes=("${cluster_ports[@]}")
      ;;
  esac
  "$server_bin" --listen "127.0.0.1:$port" "${store_args[@]}" >/dev/null &
  local server=$!
  pids+=($server)
  wait_port "$port"
  local masters_now=()
  [ "$check" != sqlite ] && mapfile -t masters_now < <(masters_of ${redis_nodes[@]})
  compare_posts "$backend" "http://127.0.0.1:$port"
  compare "$backend" boards "http://127.0.0.1:$port" "$root/bench/bench_server_board.lua"
  echo "$backend   server memory after the runs: $(awk '/VmRSS|VmHWM/ {printf "%s %.0f MiB  ", $1, $2 / 1024}' "/proc/$server/status")" | tee -a "$out"
  local durability
  durability="$(python3 "$root/bench/bench_server_durability.py" "$port" "$server" "$check" "$where")"
  echo "$backend   kill -9 during posts: $durability" | tee -a "$out"
  # The backend's Redis processes go before the next one starts.
  for p in "${backend_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${backend_pids[@]}"; do wait "$p" 2>/dev/null || true; done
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
    local cpu_before=""
    [ "${check:-sqlite}" != sqlite ] && cpu_before="$(redis_cpu "${masters_now[@]}")"
    compare "$backend" "posts-$load" "$url" "$root/bench/bench_server_post.lua" "load average $before"
    if [ "$load" = busy ]; then stop_competing_load; fi
    if [ -n "$cpu_before" ]; then
      # The nginx runs between leave Redis idle: its time is the posts'.
      awk -v a="$cpu_before" -v b="$(redis_cpu "${masters_now[@]}")" -v n="${#masters_now[@]}" -v r="$last_requests" \
        -v t="$((rounds * ${duration%s}))" -v name="$backend" -v load="$load" \
        'BEGIN {printf "%-7s Redis in the post runs (%s): %d masters, each %.0f %% of a core busy, %.1f us of master CPU a post\n", name, load, n, 100 * (b - a) / n / t, 1e6 * (b - a) / r}' |
        tee -a "$out"
    fi
  done
}

for b in $backends; do run_backend "$b"; done
