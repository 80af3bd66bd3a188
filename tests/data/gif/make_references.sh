#!/bin/sh
# Regenerates the GIF samples in this folder and their reference decodes with ImageMagick 6.
# Each <name>.gif has <name>-<n>.rgba: frame n as ImageMagick decodes it, not composed, its own
# width x height, 8-bit RGBA (transparent pixels have alpha 0).
set -eu
cd "$(dirname "$0")"
C=convert-im6.q16
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 72 x 60 noise in 256 colours: codes grow to 12 bits and the string table fills.
$C -size 72x60 plasma:fractal -seed 7 +noise Random -colors 256 lzw.gif
# Interlaced, with a height that is not a multiple of 8.
$C -size 13x11 gradient:red-blue -colors 40 -interlace GIF interlaced.gif
# Two frames: the second smaller, placed at +3+2, with its own colour table; the first has
# a transparent colour.
$C -size 9x7 xc:orange -fill navy -draw "point 2,3" -transparent navy "$tmp/f1.png"
$C -size 5x4 gradient:green-yellow -colors 6 "$tmp/f2.png"
$C "$tmp/f1.png" \( "$tmp/f2.png" -set page +3+2 \) -set delay 20 -loop 0 local.gif

for name in lzw interlaced local; do
  $C "$name.gif" -depth 8 +adjoin "rgba:$name-%d.rgba"
done
