#!/bin/sh
# A walk through chasha on a virtual screen, with screenshots:
#   1. starts a stand-in for the reputation service on the loopback interface (answering
#      "safe" unless CHASHA_DEMO_STATUS says otherwise: 2 safe, 3 virus, "" unknown);
#   2. builds chasha in build/demo with that stand-in as its reputation host;
#   3. starts it on a private Xvfb, drops a sample program onto it by a real XDND drag,
#      clicks 查杀, and lets the figure walk;
#   4. drops a Windows shortcut to C:\Tools\app.exe, which the program finds in a Wine prefix
#      made for the demo (holding the same sample), then a file with a 60-character Chinese
#      name (shown in two lines, shortened in its middle), and
#      scans it;
#   5. saves 1-start.png, 2-dropped.png, 3-verdict.png, 4-walking.png, 5-shortcut.png and
#      6-long-name.png (the window only) and screen.png (the whole virtual screen at the end) in
#      the folder it names, then ends.
# Usage: scripts/demo.sh [output folder] [file to drop]
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
out="${1:-$root/build/demo-shots/$(date +%Y%m%d-%H%M%S)}"
sample="${2:-}"
if [ -z "$sample" ]; then
  for candidate in "$root/../shared/fixtures/pe/wine-notepad-pe64.exe" \
                   /work/shared/fixtures/pe/wine-notepad-pe64.exe \
                   "$root/resources/DefaultIcon.ico"; do
    if [ -f "$candidate" ]; then sample="$candidate"; break; fi
  done
fi
sample=$(readlink -f "$sample")
mkdir -p "$out"
out=$(readlink -f "$out")
status="${CHASHA_DEMO_STATUS-2}"

./scripts/install-deps.sh
build="$root/build/demo"
work=$(mktemp -d)
cleanup() {
  for pid in ${program_pid:-} ${standin_pid:-} ${xvfb_pid:-}; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The stand-in needs building before it can listen; its port goes into the program's build.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCHASHA_BUILD_TESTS=OFF -DCHASHA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target reputation-standin xdnd-source -j 2
# A fixed port keeps the build unchanged between runs; when it is taken, any free port serves.
for port in "${CHASHA_DEMO_PORT:-18931}" 0; do
  "$build/tools/reputation-standin/reputation-standin" --port "$port" \
    --status "$status" >"$work/standin" 2>"$out/requests.log" &
  standin_pid=$!
  for _ in $(seq 50); do
    { [ -s "$work/standin" ] || ! kill -0 "$standin_pid" 2>/dev/null; } && break
    sleep 0.1
  done
  [ -s "$work/standin" ] && break
done
host=$(head -n 1 "$work/standin")
[ -n "$host" ] || { echo "demo: the reputation stand-in did not start" >&2; exit 1; }
echo "demo: reputation stand-in at $host, answering status '$status'"
cmake -S "$root" -B "$build" -DCHASHA_REPUTATION_SERVICE_HOST="$host" >/dev/null
cmake --build "$build" --target chasha -j 2

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP || true

# A Wine prefix whose drive C: holds the sample as C:\Tools\app.exe, the target of a shortcut
# made by Wine's shell.
shortcut=""
for candidate in "$root/../shared/fixtures/lnk/02_app_noargs.lnk" \
                 /work/shared/fixtures/lnk/02_app_noargs.lnk; do
  if [ -f "$candidate" ]; then shortcut=$(readlink -f "$candidate"); break; fi
done
mkdir -p "$work/wine/dosdevices" "$work/wine/drive_c/Tools"
ln -s ../drive_c "$work/wine/dosdevices/c:"
cp "$sample" "$work/wine/drive_c/Tools/app.exe"
long_name="$work/关于二〇二五年度第三季度财务报表审计意见及其补充说明的正式回复函件与附件清单目录汇总表格及其说明文字最终定稿版本.exe"
cp "$sample" "$long_name"

WINEPREFIX="$work/wine" XDG_CACHE_HOME="$work/cache" "$build/src/platform/qt/chasha" &
program_pid=$!
sleep 2
# The window opens centred on the 1024 x 768 screen.
left=$(( (1024 - 358) / 2 ))
top=$(( (768 - 249) / 2 ))
shot() {
  import -window root -crop "358x249+$left+$top" +repage "$out/$1"
  echo "demo: saved $out/$1"
}
shot 1-start.png
drop() {
  "$build/tools/xdnd-source/xdnd-source" --from 40,40 --to $((left + 179)),$((top + 180)) \
    --files "$1" >>"$out/drop.log"
  sleep 1
}

echo "demo: dropping $sample"
: >"$out/drop.log"
drop "$sample"
shot 2-dropped.png

xdotool mousemove $((left + 288)) $((top + 13)) click 1
sleep 1.5
shot 3-verdict.png
xdotool mousemove $((left + 40)) $((top + 200))
sleep 5
shot 4-walking.png

if [ -n "$shortcut" ]; then
  echo "demo: dropping the shortcut $shortcut"
  drop "$shortcut"
  shot 5-shortcut.png
fi
echo "demo: dropping $long_name"
drop "$long_name"
xdotool mousemove $((left + 288)) $((top + 13)) click 1
sleep 1.5
xdotool mousemove $((left + 40)) $((top + 200))
sleep 0.5
shot 6-long-name.png
import -window root "$out/screen.png"

xdotool key Escape
code=0
wait "$program_pid" || code=$?
program_pid=""
echo "demo: chasha ended with exit code $code"
echo "demo: request seen by the stand-in: $(cat "$out/requests.log")"
echo "demo: pictures in $out"
