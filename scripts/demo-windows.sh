#!/bin/sh
# The Windows program's walk-through under Wine on a virtual screen, with screenshots, as
# scripts/demo.sh does for the Linux program:
#   1. builds chasha_under_test.exe in build/windows-x64 (the shipped Win32 front end, whose
#      reputation host the environment may point elsewhere) and, in build/demo, the Linux tools
#      that drive it: a reputation stand-in and an XDND drag source;
#   2. starts the stand-in on loopback (answering "safe" unless CHASHA_DEMO_STATUS says
#      otherwise: 2 safe, 3 virus, "" unknown) and the program under Wine (LANG=zh_CN.UTF-8,
#      Wine prefix build/demo-wine-prefix) on a private Xvfb;
#   3. drops a sample program onto it by a real XDND drag (Wine makes it an OLE drop), clicks
#      查杀, lets the figure walk, then drops and scans a file with a Chinese name;
#   4. saves 1-start.png, 2-dropped.png, 3-verdict.png, 4-walking.png and 5-chinese-name.png
#      (the window only) in the folder it names, and ends the program with Esc.
# Usage: scripts/demo-windows.sh [output folder] [file to drop]
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
out="${1:-$root/build/demo-windows-shots/$(date +%Y%m%d-%H%M%S)}"
sample="${2:-}"
if [ -z "$sample" ]; then
  for candidate in "$root/../shared/fixtures/pe/wine-notepad-pe64.exe" \
                   /work/shared/fixtures/pe/wine-notepad-pe64.exe; do
    if [ -f "$candidate" ]; then sample="$candidate"; break; fi
  done
fi
mkdir -p "$out"
out=$(readlink -f "$out")
status="${CHASHA_DEMO_STATUS-2}"

./scripts/install-deps.sh
build="$root/build/demo"
work=$(mktemp -d)
CHASHA_WINEPREFIX="$root/build/demo-wine-prefix"
export CHASHA_WINEPREFIX
cleanup() {
  for pid in ${program_pid:-} ${standin_pid:-} ${xvfb_pid:-}; do
    kill "$pid" 2>/dev/null || true
  done
  # Every Wine process of the demo's prefix ends with the demo.
  WINEPREFIX="$CHASHA_WINEPREFIX" "$(command -v wineserver || echo /usr/lib/wine/wineserver64)" \
    -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 --target chasha_under_test -j 2
program="$root/build/windows-x64/tests/e2e/wine/chasha_under_test.exe"
# Without a sample, the program drops a copy of itself: a Windows program with an icon.
[ -n "$sample" ] || sample="$program"
sample=$(readlink -f "$sample")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCHASHA_BUILD_TESTS=OFF -DCHASHA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target reputation-standin xdnd-source -j 2
./scripts/wine-run.sh --prepare

"$build/tools/reputation-standin/reputation-standin" --status "$status" \
  >"$work/standin" 2>"$out/requests.log" &
standin_pid=$!
for _ in $(seq 50); do [ -s "$work/standin" ] && break; sleep 0.1; done
host=$(head -n 1 "$work/standin")
[ -n "$host" ] || { echo "demo: the reputation stand-in did not start" >&2; exit 1; }
echo "demo: reputation stand-in at $host, answering status '$status'"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

chinese_name="$work/样本 文件.exe"
cp "$sample" "$chinese_name"
cp "$sample" "$work/sample.exe"

LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 CHASHA_E2E_REPUTATION_HOST="$host" \
  ./scripts/wine-run.sh "$program" &
program_pid=$!
# The window opens centred on the 1024 x 768 screen.
left=$(( (1024 - 358) / 2 ))
top=$(( (768 - 249) / 2 ))
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q "358x249+$left+$top" && break
  sleep 0.2
done
sleep 1
shot() {
  import -window root -crop "358x249+$left+$top" +repage "$out/$1"
  echo "demo: saved $out/$1"
}
shot 1-start.png
drop() {
  "$build/tools/xdnd-source/xdnd-source" --from 40,40 --to $((left + 179)),$((top + 180)) \
    --files "$1" >>"$out/drop.log"
  sleep 1.5
}

echo "demo: dropping $sample"
: >"$out/drop.log"
drop "$work/sample.exe"
shot 2-dropped.png

xdotool mousemove $((left + 288)) $((top + 13)) click 1
sleep 1.5
shot 3-verdict.png
xdotool mousemove $((left + 40)) $((top + 200))
sleep 5
shot 4-walking.png

echo "demo: dropping $chinese_name"
drop "$chinese_name"
xdotool mousemove $((left + 288)) $((top + 13)) click 1
sleep 1.5
xdotool mousemove $((left + 40)) $((top + 200))
sleep 0.5
shot 5-chinese-name.png

# Esc goes to the window that has the keyboard: a press on the body gives it.
xdotool mousemove $((left + 40)) $((top + 200)) click 1
sleep 0.3
xdotool key Escape
code=0
wait "$program_pid" || code=$?
program_pid=""
echo "demo: chasha.exe ended with exit code $code"
echo "demo: requests seen by the stand-in:"
cat "$out/requests.log"
echo "demo: pictures in $out"
