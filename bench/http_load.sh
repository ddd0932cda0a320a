#!/usr/bin/env bash
# Load test of the HTTP server against nginx on loopback: a 1 KB static file, 64 concurrent
# connections, "Connection: close", the same wrk command for both. Bounded in time
# (DURATION seconds per run, default 5). Prints both results and the ratio, then the server's
# resident memory when idle, after a longer run (about MEMORY_REQUESTS requests, default
# 1,000,000) and once it is idle again, and last the latency of the same load while 1,000 slow
# connections are held open beside it.
#
# Usage: bench/http_load.sh   (after `make build`; installs wrk and nginx-light when missing)
#        BASELINE=/path/to/an/earlier/reportserver bench/http_load.sh   adds an earlier build of the
#        server as a third contender in the same rounds (and beside the slow clients), so that a
#        change is measured before and after under the same background load.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DURATION="${DURATION:-5}"
CONNECTIONS=64
THREADS=2
BINARY="$ROOT/build/bin/reportserver"

for p in wrk nginx-light; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
[ -x "$BINARY" ] || { echo "build first: make build" >&2; exit 2; }

WORK="$(mktemp -d)"
chmod 755 "$WORK"  # nginx workers run as an unprivileged user
SERVER_PID=""
BASELINE_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ -n "$BASELINE_PID" ] && kill "$BASELINE_PID" 2>/dev/null && wait "$BASELINE_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "port $1 did not open" >&2; exit 1
}

start_server() {  # binary site-folder port; prints the process id
  cp -r "$ROOT/site" "$2"
  chmod -R a+rX "$2"
  rm -rf "$2/logs"
  head -c 1024 /dev/zero | tr '\0' 'x' > "$2/htdocs/bench.txt"
  sed -i "s/<set name=\"Port\" value=\"[0-9]*\"/<set name=\"Port\" value=\"$3\"/" "$2/conf/config.xml"
  "$1" --config-folder "$2/conf" >"$2.out" 2>&1 &
  echo $!
}
RS_PORT="$(free_port)"
SERVER_PID="$(start_server "$BINARY" "$WORK/site" "$RS_PORT")"
wait_port "$RS_PORT"
if [ -n "${BASELINE:-}" ]; then
  BASE_PORT="$(free_port)"
  BASELINE_PID="$(start_server "$BASELINE" "$WORK/site-baseline" "$BASE_PORT")"
  wait_port "$BASE_PORT"
fi

NG_PORT="$(free_port)"
mkdir -p "$WORK/nginx"
cat > "$WORK/nginx/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log $WORK/nginx/access.log;
  client_body_temp_path $WORK/nginx;
  proxy_temp_path $WORK/nginx;
  fastcgi_temp_path $WORK/nginx;
  uwsgi_temp_path $WORK/nginx;
  scgi_temp_path $WORK/nginx;
  server {
    listen 127.0.0.1:$NG_PORT;
    root $WORK/site/htdocs;
  }
}
CONF
nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
NGINX_PID=$!
wait_port "$NG_PORT"

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$SERVER_PID/status"; }
IDLE_RSS="$(rss_kb)"

# The two servers take turns (ROUNDS times, default 3) so that both see the same background load;
# the medians are compared.
ROUNDS="${ROUNDS:-3}"
# CPU time (user + system, in clock ticks) of a server process and its children (nginx's workers).
cpu_ticks() {
  local total=0 p
  for p in "$1" $(pgrep -P "$1"); do total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done
  echo "$total"
}
TICK_US=$((1000000 / $(getconf CLK_TCK)))
run() {  # name url round pid
  echo "== $1, round $3"
  local before after
  before="$(cpu_ticks "$4")"
  wrk -t$THREADS -c$CONNECTIONS -d"${DURATION}s" --latency -H "Connection: close" "$2" > "$WORK/$1.$3.txt"
  after="$(cpu_ticks "$4")"
  # The server's CPU time per answered request: less sensitive to the machine's other load than
  # the rate.
  awk -v t=$(((after - before) * TICK_US)) '/requests in/ {printf "server CPU per request: %.1f us\n", t / $1}' \
    "$WORK/$1.$3.txt" >> "$WORK/$1.$3.txt"
  grep -E "Latency  |requests in|Requests/sec|Socket errors|Non-2xx|CPU per request" "$WORK/$1.$3.txt"
}
for round in $(seq "$ROUNDS"); do
  run reportserver "http://127.0.0.1:$RS_PORT/bench.txt" "$round" "$SERVER_PID"
  [ -n "${BASELINE:-}" ] && run baseline "http://127.0.0.1:$BASE_PORT/bench.txt" "$round" "$BASELINE_PID"
  run nginx "http://127.0.0.1:$NG_PORT/bench.txt" "$round" "$NGINX_PID"
done

median_rps() { cat "$WORK/$1".*.txt | awk '/Requests\/sec/ {print $2}' | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
errors() { cat "$WORK/$1".*.txt | awk '/Socket errors|Non-2xx/ {print}'; }
median_cpu() { cat "$WORK/$1".*.txt | awk '/CPU per request/ {print $5}' | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
RS="$(median_rps reportserver)"
NG="$(median_rps nginx)"
echo
echo "reportserver: median $RS req/s, $(median_cpu reportserver) us CPU per request $(errors reportserver)"
echo "nginx:        median $NG req/s, $(median_cpu nginx) us CPU per request $(errors nginx)"
python3 -c "print('ratio reportserver/nginx: %.2f' % ($RS / $NG))"
if [ -n "${BASELINE:-}" ]; then
  BASE="$(median_rps baseline)"
  echo "baseline:     median $BASE req/s, $(median_cpu baseline) us CPU per request $(errors baseline)"
  python3 -c "print('ratio baseline/nginx: %.2f' % ($BASE / $NG))"
fi

# Memory: the same load on the report server alone until about MEMORY_REQUESTS requests
# (default 1,000,000, timed from the median rate above; MEMORY_DURATION seconds when given).
MEMORY_REQUESTS="${MEMORY_REQUESTS:-1000000}"
MEMORY_DURATION="${MEMORY_DURATION:-$(python3 -c "import math; print(max(5, math.ceil(1.1 * $MEMORY_REQUESTS / $RS)))")}"
echo
echo "== memory: $MEMORY_DURATION s of the same load on the report server"
wrk -t$THREADS -c$CONNECTIONS -d"${MEMORY_DURATION}s" -H "Connection: close" "http://127.0.0.1:$RS_PORT/bench.txt" \
  | tee "$WORK/memory.txt" | grep -E "requests in|Socket errors|Non-2xx"
PEAK_RSS="$(rss_kb)"
sleep 3
AFTER_RSS="$(rss_kb)"
echo "resident memory: idle $((IDLE_RSS / 1024)) MB, right after the load $((PEAK_RSS / 1024)) MB," \
     "3 s later $((AFTER_RSS / 1024)) MB (difference to idle $(((AFTER_RSS - IDLE_RSS) / 1024)) MB)"

# Slow clients: SLOW_CLIENTS connections (default 1,000, from other loopback addresses) hold a
# request head half sent while the same wrk command runs for DURATION seconds (well within the
# server's 20 s head timeout); its latency distribution shows whether they hold anybody up.
SLOW_CLIENTS="${SLOW_CLIENTS:-1000}"
echo
echo "== $SLOW_CLIENTS slow connections held open, the same load beside them"
slow_phase() {  # name port pid
  coproc SLOW { python3 "$ROOT/bench/slow_clients.py" "$2" "$SLOW_CLIENTS"; }
  read -r -u "${SLOW[0]}" ready
  echo "$1 - slow clients: $ready; server threads: $(awk '/Threads/ {print $2}' "/proc/$3/status")"
  wrk -t$THREADS -c$CONNECTIONS -d"${DURATION}s" --latency -H "Connection: close" "http://127.0.0.1:$2/bench.txt" \
    | tee "$WORK/slow.$1.txt" | grep -E "Latency  |   99%|requests in|Requests/sec|Socket errors|Non-2xx"
  eval "exec ${SLOW[1]}>&-"
  wait "$SLOW_PID" 2>/dev/null || true
}
slow_phase reportserver "$RS_PORT" "$SERVER_PID"
[ -n "${BASELINE:-}" ] && slow_phase baseline "$BASE_PORT" "$BASELINE_PID"
true
