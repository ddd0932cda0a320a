#!/usr/bin/env bash
# Cached report answers through HAProxy in front of three instances against one instance asked
# directly, on this machine in the same run. Three instances (each its own copy of the site,
# sharing a private Redis as report cache when the build has that target, else each its own memory
# cache) behind HAProxy with docs/haproxy/reportserver.cfg, loopback ports. The request is the
# same report with the same variables every time, so after the warm-up every answer is a cache
# hit (the run loads the prepared pages, writes the FP3 file into its session folder and answers
# 301). Rounds alternate: direct, HAProxy, direct, HAProxy... so a drift of the shared machine
# touches both; each round prints wrk's throughput and p99, the last lines the medians and the
# median of the per-round throughput ratios.
#
# Usage: bench/haproxy_instances.sh   (after `make build`; DURATION seconds per round, default 10;
#        ROUNDS pairs, default 3; CONNECTIONS, default 16)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DURATION="${DURATION:-10}"
ROUNDS="${ROUNDS:-3}"
CONNECTIONS="${CONNECTIONS:-16}"
THREADS=2
BINARY="$ROOT/build/bin/reportserver"
TARGET="/result?report=customers.fr3&format=fp3&Region=North"

for tool in wrk haproxy redis-server; do
  command -v "$tool" > /dev/null || { echo "missing $tool: bash scripts/bootstrap.sh" >&2; exit 2; }
done
[ -x "$BINARY" ] || { echo "build first: make build" >&2; exit 2; }

WORK="$(mktemp -d /tmp/rs-haproxy-bench.XXXXXX)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# Ports below the range the system hands out for outgoing connections, which this run uses a lot.
LOW="$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range)"
free_port() {
  python3 -c "
import random, socket, sys
while True:
    p = random.randrange(10000, $LOW)
    s = socket.socket()
    try:
        s.bind(('127.0.0.1', p)); print(p); sys.exit(0)
    except OSError:
        pass
"
}
wait_port() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "port $1 did not open" >&2; exit 1
}
set_setting() {  # config.xml, section, setting, value
  sed -i "/<$2 desc=/,/<\/$2>/ s|<set name=\"$3\" value=\"[^\"]*\"|<set name=\"$3\" value=\"$4\"|" "$1"
}

REDIS_PORT="$(free_port)"
redis-server --port "$REDIS_PORT" --bind 127.0.0.1 --save "" --appendonly no --dir "$WORK" > "$WORK/redis.out" 2>&1 &
PIDS+=($!)
wait_port "$REDIS_PORT"
CACHE="memory (one cache per instance)"
CACHE="redis"

PORTS=()
for n in 1 2 3; do
  cp -r "$ROOT/site" "$WORK/site$n"
  rm -rf "$WORK/site$n/logs" "$WORK/site$n/cache"
  port="$(free_port)"
  while [[ " ${PORTS[*]} $REDIS_PORT " == *" $port "* ]]; do port="$(free_port)"; done
  conf="$WORK/site$n/conf/config.xml"
  set_setting "$conf" http Port "$port"
  if [ "$CACHE" = redis ]; then
    set_setting "$conf" cache Target redis
    set_setting "$conf" cache Redis "127.0.0.1:$REDIS_PORT"
  fi
  "$BINARY" --config-folder "$WORK/site$n/conf" > "$WORK/rs$n.out" 2>&1 &
  PIDS+=($!)
  PORTS+=("$port")
  wait_port "$port"
done

HAPROXY_PORT="$(free_port)"
RS_HAPROXY_BIND="127.0.0.1:$HAPROXY_PORT" RS_HAPROXY_SOCKET="$WORK/api.sock" \
  RS_INSTANCE1="127.0.0.1:${PORTS[0]}" RS_INSTANCE2="127.0.0.1:${PORTS[1]}" RS_INSTANCE3="127.0.0.1:${PORTS[2]}" \
  haproxy -db -f "$ROOT/docs/haproxy/reportserver.cfg" > "$WORK/haproxy.out" 2>&1 &
PIDS+=($!)
wait_port "$HAPROXY_PORT"
sleep 5  # two health checks of each instance

# Warm-up: the report prepared once (and, without Redis, once on every instance).
for _ in 1 2 3 4 5 6; do curl -s -o /dev/null "http://127.0.0.1:$HAPROXY_PORT$TARGET"; done
curl -s -o /dev/null "http://127.0.0.1:${PORTS[0]}$TARGET"

# wrk's figures of one round: "requests/s p99_ms non-2xx/3xx errors".
round() {
  local out rps p99 bad
  out="$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --timeout 10s --latency "$1$TARGET")"
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<< "$out")"
  p99="$(awk '$1 == "99%" {v = $2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000}; print v}' <<< "$out")"
  # Answers other than 2xx/3xx, and connect/read/write errors and timeouts (10 s: the machine is shared).
  bad="$(awk '/Non-2xx or 3xx/ {n += $NF} /Socket errors/ {gsub(/,/, ""); n += $4 + $6 + $8 + $10} END {print n + 0}' <<< "$out")"
  echo "$rps $p99 $bad"
}

echo "cache target: $CACHE; $CONNECTIONS connections, $THREADS wrk threads, ${DURATION}s rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
direct=() proxied=() ratios=()
for r in $(seq "$ROUNDS"); do
  read -r d_rps d_p99 d_bad < <(round "http://127.0.0.1:${PORTS[0]}")
  read -r h_rps h_p99 h_bad < <(round "http://127.0.0.1:$HAPROXY_PORT")
  echo "round $r: one instance $d_rps req/s p99 ${d_p99} ms ($d_bad failed) | HAProxy + three $h_rps req/s p99 ${h_p99} ms ($h_bad failed)"
  direct+=("$d_rps $d_p99") proxied+=("$h_rps $h_p99")
  ratios+=("$(awk -v a="$h_rps" -v b="$d_rps" 'BEGIN {printf "%.2f", a / b}')")
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
echo "median one instance: $(printf '%s\n' "${direct[@]}" | cut -d' ' -f1 | median) req/s, p99 $(printf '%s\n' "${direct[@]}" | cut -d' ' -f2 | median) ms"
echo "median HAProxy + three: $(printf '%s\n' "${proxied[@]}" | cut -d' ' -f1 | median) req/s, p99 $(printf '%s\n' "${proxied[@]}" | cut -d' ' -f2 | median) ms"
echo "median throughput ratio (HAProxy + three / one): $(printf '%s\n' "${ratios[@]}" | median)"
