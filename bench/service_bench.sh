#!/bin/sh
# Measures chasha-reputation on this machine, over loopback with wrk:
#   - import speed (hashes per second) and database size per million hashes, for a generated
#     list of N random digests (default 10 million);
#   - lookups per second and latency percentiles against that database, with keep-alive and
#     with one connection per request (as the program asks), beside /healthz, which answers a
#     constant body from the same server: the ceiling of the HTTP layer.
#   - the in-memory index: its size, its build time at start, and the server's resident memory.
# Usage: [ROUNDS=n] [PIN=1] bench/service_bench.sh [N] [seconds per run]   (builds the default
# preset first; ROUNDS repeats the four runs, interleaved, and prints their medians; PIN=1 keeps
# the server on the first core and wrk on the second, so that they do not preempt each other)
# The generated database stays in build/bench-service/ for repeated runs; delete it to redo.
set -eu
cd "$(dirname "$0")/.."
count="${1:-10000000}"
duration="${2:-10}"
cmake --build --preset default --target chasha-reputation -j 2 >/dev/null
# SERVICE=path measures another build of the service (for before/after comparisons).
service="${SERVICE:-$PWD/build/default/service/chasha-reputation}"
work="$PWD/build/bench-service"
db="$work/hashes-$count.db"
mkdir -p "$work"

# Random digests from a fixed seed; every 10th known good, the rest known bad.
generate() {
  awk -v n="$count" 'BEGIN {
    srand(20261212)
    for (i = 1; i <= n; i++) {
      printf "%04x%04x%04x%04x%04x%04x%04x%04x,%s,bench-sample-%d.exe\n",
        int(rand() * 65536), int(rand() * 65536), int(rand() * 65536), int(rand() * 65536),
        int(rand() * 65536), int(rand() * 65536), int(rand() * 65536), int(rand() * 65536),
        (i % 10 == 0 ? "good" : "bad"), i
    }
  }'
}

if [ ! -f "$db" ]; then
  echo "generating and importing $count hashes ..."
  rm -f "$db.new" "$db.new-wal" "$db.new-shm"
  start=$(date +%s.%N)
  generate | "$service" import --db "sqlite:$db.new" --format list - >/dev/null
  end=$(date +%s.%N)
  mv "$db.new" "$db"
  awk -v n="$count" -v s="$start" -v e="$end" 'BEGIN {
    printf "import: %d hashes in %.1f s = %.0f hashes/s (generator included)\n", n, e - s, n / (e - s) }'
fi
size=$(stat -c %s "$db")
awk -v n="$count" -v b="$size" 'BEGIN {
  printf "database: %.1f MiB, %.1f MiB per million hashes\n", b / 1048576, b / 1048576 / (n / 1e6) }'

# 10 000 digests that are in the database, and wrk scripts that ask for them at random. The
# requests are formatted once; the ceiling runs send the same requests to /healthz, so both
# runs cost the load generator, which shares the cores with the server, the same work.
generate | head -n 10000 | cut -d, -f1 >"$work/targets.txt"
for kind in lookup health; do
  path=/secure/isAnalysised
  [ "$kind" = health ] && path=/healthz
  cat >"$work/$kind.lua" <<LUA
local requests = {}
init = function()
  for line in io.lines("$work/targets.txt") do
    requests[#requests + 1] = wrk.format("GET", "$path?md5=" .. line .. "&sha1=")
  end
end
request = function() return requests[math.random(#requests)] end
LUA
done

port=18089
# With PIN=1 the server runs on core 0 and the load generator on core 1.
server_cpu=""
client_cpu=""
if [ "${PIN:-0}" = 1 ]; then
  server_cpu="taskset -c 0"
  client_cpu="taskset -c 1"
fi
$server_cpu "$service" serve --db "sqlite:$db" --listen "127.0.0.1:$port" --threads 2 --quiet 2>"$work/serve.err" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 100); do
  curl -fs -o /dev/null "http://127.0.0.1:$port/healthz" && break
  sleep 0.1
done
# The in-memory index is built after the start (lookups go to the database meanwhile): the runs
# wait for it, and report its size and build time and the server's resident memory.
if "$service" serve --help | grep -q -- --index-memory; then
  for _ in $(seq 1200); do
    grep -q "index:" "$work/serve.err" && break
    sleep 0.5
  done
  grep "index:" "$work/serve.err" | sed 's/^chasha-reputation: //'
fi
awk '/^VmRSS/ {printf "server resident memory: %.1f MiB\n", $2 / 1024}' "/proc/$pid/status"
reply=$(curl -fs "http://127.0.0.1:$port/secure/isAnalysised?md5=$(head -n 1 "$work/targets.txt")&sha1=")
case "$reply" in *db_stat*) ;; *) echo "lookup of a stored digest failed: $reply" >&2; exit 1 ;; esac

# ROUNDS=N repeats the four runs N times, interleaved, and ends with the medians.
rounds="${ROUNDS:-1}"
: >"$work/runs.txt"
run() {  # name, wrk arguments...
  name=$1
  shift
  # The server's CPU time (user + system) per request: unlike requests per second, it does not
  # move with what else runs on the machine.
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  $client_cpu wrk -t 2 -c 32 -d "${duration}s" --latency "$@" >"$work/wrk.txt"
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  requests=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
  cpu=$(awk -v b="$before" -v a="$after" -v n="$requests" -v hz="$(getconf CLK_TCK)" \
    'BEGIN {printf "%.1f", (a - b) / hz * 1e6 / n}')
  rps=$(awk '/^Requests\/sec/ {print $2}' "$work/wrk.txt")
  p50=$(awk '/^ +50%/ {print $2}' "$work/wrk.txt")
  p99=$(awk '/^ +99%/ {print $2}' "$work/wrk.txt")
  errors=$(awk '/Socket errors|Non-2xx/ {printf "%s ", $0}' "$work/wrk.txt")
  printf "%-34s %10s req/s   p50 %8s   p99 %8s   server CPU %6s us/req   %s\n" "$name" "$rps" \
    "$p50" "$p99" "$cpu" "$errors"
  printf "%s|%s|%s|%s|%s\n" "$name" "$rps" "$p50" "$p99" "$cpu" >>"$work/runs.txt"
}
if [ -n "$server_cpu" ]; then
  echo "wrk -t 2 -c 32 -d ${duration}s over loopback on core 1; server --threads 2 on core 0"
else
  echo "wrk -t 2 -c 32 -d ${duration}s over loopback; server --threads 2 (both on this machine's $(nproc) cores)"
fi
for _ in $(seq "$rounds"); do
  run "lookup, keep-alive" -s "$work/lookup.lua" "http://127.0.0.1:$port"
  run "constant /healthz, keep-alive" -s "$work/health.lua" "http://127.0.0.1:$port"
  run "lookup, connection per request" -H "Connection: close" -s "$work/lookup.lua" \
    "http://127.0.0.1:$port"
  run "constant /healthz, conn. per request" -H "Connection: close" -s "$work/health.lua" \
    "http://127.0.0.1:$port"
done
if [ "$rounds" -gt 1 ]; then
  echo "medians of $rounds runs (latencies in microseconds):"
  # wrk prints latencies as 512.00us, 1.23ms or 1.02s.
  awk -F'|' '
    function us(t) {
      if (t ~ /us$/) return t + 0
      if (t ~ /ms$/) return t * 1000
      if (t ~ /s$/) return t * 1000000
      return t
    }
    function median(list, n,   i, j, v, a) {
      split(list, a, " ")
      for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j > 0 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { if (!($1 in n)) order[++names] = $1
      n[$1]++; rps[$1] = rps[$1] " " $2; p50[$1] = p50[$1] " " us($3); p99[$1] = p99[$1] " " us($4)
      cpu[$1] = cpu[$1] " " $5 }
    END {
      for (i = 1; i <= names; i++) {
        k = order[i]; m[k] = median(rps[k], n[k]); c[k] = median(cpu[k], n[k])
        printf "%-34s %10.0f req/s   p50 %8.0f   p99 %8.0f   server CPU %6.1f us/req\n", k, m[k],
          median(p50[k], n[k]), median(p99[k], n[k]), c[k]
      }
      printf "lookup cost against the constant body: keep-alive %.1f %%, connection per request %.1f %%\n",
        100 * (1 - m["lookup, keep-alive"] / m["constant /healthz, keep-alive"]),
        100 * (1 - m["lookup, connection per request"] / m["constant /healthz, conn. per request"])
      printf "server CPU per lookup over the constant body: keep-alive %+.1f %%, connection per request %+.1f %%\n",
        100 * (c["lookup, keep-alive"] / c["constant /healthz, keep-alive"] - 1),
        100 * (c["lookup, connection per request"] / c["constant /healthz, conn. per request"] - 1)
    }' "$work/runs.txt"
fi
