#!/bin/sh
# Installs what is missing, then configures, builds and runs every test: the default build
# first, then the AddressSanitizer + UndefinedBehaviorSanitizer build (which also runs the
# fuzz harnesses for a short time), then the Windows builds: both are cross-compiled, and the
# 64-bit one's tests run under Wine (a 32-bit Windows program cannot run here). The default
# build also writes the .deb packages into build/default/packages. Exits non-zero when anything
# fails.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
for preset in default asan; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j 2
  ctest --preset "$preset"
  if [ "$preset" = default ]; then
    cpack --preset default
  fi
done
./scripts/test-windows.sh
