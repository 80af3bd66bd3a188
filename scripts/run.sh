#!/bin/sh
# Installs what is missing, builds chasha and its reputation service, starts the service on
# 127.0.0.1:80 (where the program asks by default) and then the program. Ctrl+C ends both.
# The service's database lives in $XDG_DATA_HOME/chasha-reputation (~/.local/share/...); on the
# first start it is filled with the known-good digests of this machine's Debian packages.
# Without a display ($DISPLAY and $WAYLAND_DISPLAY unset) it starts the program on a private
# virtual X server (Xvfb) instead, saves a screenshot of the screen, says where, and ends it.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default -DCHASHA_BUILD_GUI=ON
cmake --build --preset default --target chasha chasha-reputation -j 2
program="$PWD/build/default/src/platform/qt/chasha"
service="$PWD/build/default/service/chasha-reputation"

work=$(mktemp -d)
cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -n "${service_pid:-}" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

data="${XDG_DATA_HOME:-$HOME/.local/share}/chasha-reputation"
db="$data/hashes.db"
mkdir -p "$data"
if [ ! -f "$db" ]; then
  echo "chasha: first start: filling $db with this machine's package digests"
  rm -f "$db.new" "$db.new-wal" "$db.new-shm"
  # Built beside the real file and renamed when complete, so an interrupted seed is redone.
  "$service" import --db "sqlite:$db.new" --format dpkg
  mv "$db.new" "$db"
fi
"$service" serve --db "sqlite:$db" --listen 127.0.0.1:80 >>"$data/access.log" &
service_pid=$!
for _ in $(seq 50); do
  curl -fs -o /dev/null http://127.0.0.1:80/healthz && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$service_pid" 2>/dev/null; then
  service_pid=""
  echo "chasha: the reputation service could not listen on 127.0.0.1:80 (in use, or not root);" \
    "scans will show the unknown-file verdict" >&2
else
  echo "chasha: reputation service on http://127.0.0.1:80/ (access log: $data/access.log)"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$program" &
  program_pid=$!
  wait "$program_pid" || true
  program_pid=""
  exit 0
fi

echo "chasha: no display (\$DISPLAY and \$WAYLAND_DISPLAY are unset); starting it on Xvfb."

# Xvfb picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "chasha: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

"$program" &
program_pid=$!
sleep 3
if ! kill -0 "$program_pid" 2>/dev/null; then
  wait "$program_pid" || true
  echo "chasha: the program ended early" >&2
  exit 1
fi

shots="$PWD/build/screenshots"
mkdir -p "$shots"
shot="$shots/chasha-$(date +%Y%m%d-%H%M%S).png"
import -window root "$shot"
echo "chasha: screenshot of the virtual screen saved to $shot"
