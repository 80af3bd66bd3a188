#!/bin/sh
# Installs what is missing, builds chasha and starts it.
# Without a display ($DISPLAY and $WAYLAND_DISPLAY unset) it starts the program on a private
# virtual X server (Xvfb) instead, saves a screenshot of the screen, says where, and ends it.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default -DCHASHA_BUILD_GUI=ON
cmake --build --preset default --target chasha -j 2
program="$PWD/build/default/src/platform/qt/chasha"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

echo "chasha: no display (\$DISPLAY and \$WAYLAND_DISPLAY are unset); starting it on Xvfb."
work=$(mktemp -d)
cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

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
