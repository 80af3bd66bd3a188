#!/bin/sh
# Measures chasha-reputation on this machine, over loopback with wrk:
#   - import speed (hashes per second) and database size per million hashes, for a generated
#     list of N random digests (default 10 million);
#   - lookups per second and latency percentiles against that database, with keep-alive and
#     with one connection per request (as the program asks), beside /healthz, which answers a
#     constant body from the same server: the ceiling of the HTTP layer.
# Usage: bench/service_bench.sh [N] [seconds per run]   (builds the default preset first)
# The generated database stays in build/bench-service/ for repeated runs; delete it to redo.
set -eu
cd "$(dirname "$0")/.."
count="${1:-10000000}"
duration="${2:-10}"
cmake --build --preset default --target chasha-reputation -j 2 >/dev/null
service="$PWD/build/default/service/chasha-reputation"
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

# 10 000 digests that are in the database, and a wrk script that asks for them at random.
generate | head -n 10000 | cut -d, -f1 >"$work/targets.txt"
cat >"$work/lookup.lua" <<LUA
local targets = {}
for line in io.lines("$work/targets.txt") do targets[#targets + 1] = line end
request = function()
  return wrk.format("GET", "/secure/isAnalysised?md5=" .. targets[math.random(#targets)] .. "&sha1=")
end
LUA

port=18089
"$service" serve --db "sqlite:$db" --listen "127.0.0.1:$port" --threads 2 --quiet &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 100); do
  curl -fs -o /dev/null "http://127.0.0.1:$port/healthz" && break
  sleep 0.1
done
reply=$(curl -fs "http://127.0.0.1:$port/secure/isAnalysised?md5=$(head -n 1 "$work/targets.txt")&sha1=")
case "$reply" in *db_stat*) ;; *) echo "lookup of a stored digest failed: $reply" >&2; exit 1 ;; esac

run() {  # name, wrk arguments...
  name=$1
  shift
  wrk -t 2 -c 32 -d "${duration}s" --latency "$@" >"$work/wrk.txt"
  rps=$(awk '/^Requests\/sec/ {print $2}' "$work/wrk.txt")
  p50=$(awk '/^ +50%/ {print $2}' "$work/wrk.txt")
  p99=$(awk '/^ +99%/ {print $2}' "$work/wrk.txt")
  errors=$(awk '/Socket errors|Non-2xx/ {printf "%s ", $0}' "$work/wrk.txt")
  printf "%-34s %10s req/s   p50 %8s   p99 %8s   %s\n" "$name" "$rps" "$p50" "$p99" "$errors"
}
echo "wrk -t 2 -c 32 -d ${duration}s over loopback; server --threads 2 (both on this machine's $(nproc) cores)"
run "lookup, keep-alive" -s "$work/lookup.lua" "http://127.0.0.1:$port"
run "constant /healthz, keep-alive" "http://127.0.0.1:$port/healthz"
run "lookup, connection per request" -H "Connection: close" -s "$work/lookup.lua" \
  "http://127.0.0.1:$port"
run "constant /healthz, conn. per request" -H "Connection: close" \
  "http://127.0.0.1:$port/healthz"
