#!/bin/sh
# Builds the windows-x64 and windows-x86 presets, writes their packages (zip, and the NSIS
# installer when makensis is installed) into build/<preset>/packages, and runs the 64-bit tests
# under Wine. The 32-bit build's tests cannot run here (no 32-bit Wine): its zip and its
# programs' imports are checked on the build machine. Without Wine the tests are skipped with a
# message, except under CI (CI=true), where that fails.
set -eu
cd "$(dirname "$0")/.."
for preset in windows-x64 windows-x86; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j 2
  (cd "build/$preset" && cpack)
done
echo "=== windows-x86 packages ==="
sh build/windows-x86/tests/packaging/windows/check_packages.sh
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
