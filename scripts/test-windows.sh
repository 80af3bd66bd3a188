#!/bin/sh
# Builds the windows-x64 and windows-x86 presets and runs the 64-bit tests under Wine.
# Without Wine the tests are skipped with a message, except under CI (CI=true), where that
# fails.
set -eu
cd "$(dirname "$0")/.."
for preset in windows-x64 windows-x86; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j 2
done
echo "=== windows-x64 tests under Wine ==="
# Makes the Wine prefix once (wineboot), or says why the tests cannot run.
if ./scripts/wine-run.sh --prepare; then
  ctest --preset windows-x64
else
  status=$?
  if [ "$status" -eq 77 ]; then
    echo "SKIPPED: the Windows tests did not run (no wine64)"
    exit 0
  fi
  exit "$status"
fi
