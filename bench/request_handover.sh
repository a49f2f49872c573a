#!/usr/bin/env bash
# The relay's fixed cost per request, side by side with general-purpose anchors: GET /healthz
# against a one-worker nginx answering the same body, and a poll that returns one signal against
# a Redis XRANGE ... COUNT 1. Each pair runs back to back ROUNDS times; one line per run shows
# requests per second and server CPU microseconds per request (user + system time of the server
# process over the run, divided by the requests answered). Not run by CI.
#
# Usage: bench/request_handover.sh [build-dir]   (default: build, a Release build)
# Needs wrk, nginx-light, redis-server (redis-benchmark), curl and openssl; installs what is
# missing from Debian when run as root. Servers are pinned to SERVER_CPUS, load generators to
# LOAD_CPUS when the machine has enough cores.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
relay_bin=$build/services/relay/imbrix
ROUNDS=${ROUNDS:-3}
SECONDS_PER_RUN=${SECONDS_PER_RUN:-10}
CONNECTIONS=${CONNECTIONS:-64}
LOAD_CPUS=${LOAD_CPUS:-0,1}
SERVER_CPUS=${SERVER_CPUS:-2,3,4}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

need() {
  command -v "$1" >/dev/null && return
  [ "$(id -u)" = 0 ] || { echo "missing $1 (apt-get install $2)" >&2; exit 1; }
  apt-get install -y -q "$2" >/dev/null
}
need wrk wrk
need nginx nginx-light
need redis-benchmark redis-server
need curl curl
[ -x "$relay_bin" ] || { echo "no relay at $relay_bin: build it first" >&2; exit 1; }

# Servers start in the background through exec, so that $! is the server's own pid.
if [ "$(nproc)" -lt 5 ]; then
  pin_load() { "$@"; }
  pin_server() { exec "$@"; }
else
  pin_load() { taskset -c "$LOAD_CPUS" "$@"; }
  pin_server() { exec taskset -c "$SERVER_CPUS" "$@"; }
fi

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# User + system clock ticks of every process in the arguments, summed.
cpu_ticks() {
  local total=0 pid fields
  for pid in "$@"; do
    read -r -a fields < <(sed 's/^.*) //' "/proc/$pid/stat")
    total=$((total + fields[11] + fields[12]))
  done
  echo "$total"
}

wait_port() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return
    sleep 0.05
  done
  echo "nothing listens on $1" >&2
  exit 1
}

# run_wrk LABEL URL PID...: one wrk run; prints "LABEL req/s cpu-us/request".
run_wrk() {
  local label=$1 url=$2; shift 2
  local before after out requests rate
  before=$(cpu_ticks "$@")
  out=$(pin_load wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_PER_RUN}s" "$url")
  after=$(cpu_ticks "$@")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  rate=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  report "$label" "$rate" "$requests" $((after - before))
}

report() {  # LABEL RATE REQUESTS TICKS
  awk -v l="$1" -v r="$2" -v n="$3" -v t="$4" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%-14s %10.0f req/s %8.2f us cpu/request\n", l, r, t * 1e6 / hz / n }'
}

# --- the relay -------------------------------------------------------------------------------
relay_port=$(free_port)
RELAY_BIND=127.0.0.1:$relay_port SESSION_SECRET=dev-secret RELAY_DISABLE_CALLBACKS=true \
  pin_server "$relay_bin" >"$work/relay.out" &
relay_pid=$!
pids+=("$relay_pid")
wait_port "$relay_port"
relay=http://127.0.0.1:$relay_port

health_body=$(curl -s "$relay/healthz")

curl -s -o /dev/null -X POST "$relay/sessions" \
  -d '{"session_id":"s1","technician_id":"tech-1","device_id":"device-1"}'
b64url() { base64 -w0 | tr '+/' '-_' | tr -d '='; }
grant() {
  local claims payload signature
  claims=$(printf '{"sessionId":"s1","participantId":"%s","role":"%s","capabilities":["control","signal","file-transfer"],"expiresAt":"2030-01-01T00:00:00Z"}' "$1" "$2")
  payload=$(printf '%s' "$claims" | b64url)
  signature=$(printf '%s' "$payload" | openssl dgst -sha256 -hmac dev-secret -binary | b64url)
  printf '%s.%s' "$payload" "$signature"
}
device=$(grant device-1 device)
curl -s -o /dev/null -X POST "$relay/sessions/s1/signals" -d "$(printf \
  '{"from_participant_id":"device-1","to_participant_id":"tech-1","kind":"mouse.move","payload":{"x":1,"y":2},"token":"%s"}' \
  "$device")"
poll_url="$relay/sessions/s1/signals?participant_id=tech-1"
poll_reply=$(curl -s "$poll_url")
grep -q '"sequence": 1' <<<"$poll_reply" || { echo "the poll returned no signal: $poll_reply" >&2; exit 1; }

# --- nginx, one worker, the same body and content type ---------------------------------------
nginx_port=$(free_port)
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  server_tokens off;
  client_body_temp_path $work/nginx;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$nginx_port;
    location / {
      default_type "application/json; charset=utf-8";
      return 200 '$health_body';
    }
  }
}
EOF
pin_server nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
wait_port "$nginx_port"
nginx_pids=$(pgrep -d ' ' -f "nginx.*$work/nginx/nginx.conf" || true)
nginx_pids="$nginx_pids $(pgrep -d ' ' -P "${nginx_pids// /,}" || true)"

# --- Redis, one stream with one entry ---------------------------------------------------------
redis_port=$(free_port)
pin_server redis-server --port "$redis_port" --save '' --appendonly no --dir "$work" \
  >"$work/redis.out" &
redis_pid=$!
pids+=("$redis_pid")
for _ in $(seq 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.05; done
redis-cli -p "$redis_port" XADD s1 '*' kind mouse.move payload '{"x":1,"y":2}' >/dev/null

run_redis() {
  local before after out rate requests
  requests=$((SECONDS_PER_RUN * 60000))
  before=$(cpu_ticks "$redis_pid")
  out=$(pin_load redis-benchmark -p "$redis_port" -c "$CONNECTIONS" --threads 2 -n "$requests" \
    -q XRANGE s1 - + COUNT 1 2>/dev/null | tr '\r' '\n' | grep 'requests per second' | tail -1)
  after=$(cpu_ticks "$redis_pid")
  rate=$(awk '{for (i = 1; i <= NF; i++) if ($i == "requests") print $(i - 1)}' <<<"$out")
  report "redis-xrange" "$rate" "$requests" $((after - before))
}

for round in $(seq "$ROUNDS"); do
  echo "# round $round"
  run_wrk relay-healthz "$relay/healthz" "$relay_pid"
  # shellcheck disable=SC2086
  run_wrk nginx-return "http://127.0.0.1:$nginx_port/healthz" $nginx_pids
  run_wrk relay-poll-1 "$poll_url" "$relay_pid"
  run_redis
done
