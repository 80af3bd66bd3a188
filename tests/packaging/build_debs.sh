#!/bin/sh
# build_debs.sh <build folder> <output folder>: writes the build's .deb packages with cpack into
# the output folder and extracts every one of them into <output folder>/root, as dpkg would
# install them but without running their maintainer scripts.
set -eu
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out/root"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
found=0
for deb in "$out"/*.deb; do
  [ -f "$deb" ] || continue
  dpkg-deb -x "$deb" "$out/root"
  found=$((found + 1))
done
echo "extracted $found package(s) into $out/root"
[ "$found" -gt 0 ]
