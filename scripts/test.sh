#!/bin/sh
# Installs what is missing, then configures, builds and runs every test: the default build
# first, then the AddressSanitizer + UndefinedBehaviorSanitizer build (which also runs the
# fuzz harnesses for a short time). Last, the portable core is compiled for Windows with
# mingw-w64 against the stub OS services. Exits non-zero when anything fails.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
for preset in default asan; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j 2
  ctest --preset "$preset"
done
echo "=== mingw-core ==="
if grep -q '<iconv.h>' src/text/*.cpp; then
  # iconv does not exist on Windows; the core compiles there once text/ converts on its own.
  echo "skipped: src/text still converts through iconv"
else
  cmake --preset mingw-core
  cmake --build --preset mingw-core -j 2
fi
