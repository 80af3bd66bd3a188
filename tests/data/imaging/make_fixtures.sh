#!/bin/sh
# Regenerates the small pictures used by the imaging tests and, for each, its reference decode:
# <name>.ref.png, written by ImageMagick from the picture itself (8-bit RGBA). ImageMagick makes
# most samples; the layouts it does not write are put together by the Python part below.
# Run from anywhere; needs ImageMagick 6 (convert) and python3.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Sources: a 13 x 7 four-corner gradient (odd width, so rows need padding) and a 21 x 13
# picture for JPEG (partial 8 x 8 and 16 x 16 blocks).
convert -size 13x7 xc: -sparse-color bilinear '0,0 red 12,0 yellow 0,6 blue 12,6 lime' \
  "$tmp/src.png"
convert -size 21x13 xc: -sparse-color bilinear '0,0 #e02020 20,0 #f0e040 0,12 #2040c0 20,12 #30c060' \
  -fill white -draw 'circle 10,6 10,2' "$tmp/jsrc.png"
convert "$tmp/src.png" -depth 8 rgb:"$tmp/src.rgb"

# Windows bitmaps.
convert "$tmp/src.png" -monochrome BMP3:bmp_1bit.bmp
convert "$tmp/src.png" -colors 16 BMP3:bmp_4bit.bmp
convert "$tmp/src.png" -colors 100 -type palette -compress None BMP3:bmp_8bit.bmp
convert "$tmp/src.png" -colors 100 -type palette -compress RLE BMP3:bmp_rle8.bmp
convert "$tmp/src.png" -define bmp:subtype=RGB565 BMP:bmp_565_v5.bmp
convert "$tmp/src.png" -define bmp:subtype=RGB555 BMP:bmp_555_v5.bmp
convert "$tmp/src.png" BMP3:bmp_24bit.bmp
convert "$tmp/src.png" -alpha on BMP:bmp_32bit_v5.bmp
convert "$tmp/src.png" -monochrome BMP:bmp_1bit_v4.bmp
convert "$tmp/src.png" -colors 100 -type palette BMP2:bmp_core_8bit.bmp
convert "$tmp/src.png" BMP2:bmp_core_24bit.bmp

# JPEG.
convert "$tmp/jsrc.png" -quality 85 jpeg_colour.jpg
convert "$tmp/jsrc.png" -quality 85 -interlace Plane jpeg_progressive.jpg
convert "$tmp/jsrc.png" -quality 85 -colorspace Gray jpeg_grey.jpg
convert "$tmp/jsrc.png" -quality 85 -colorspace CMYK jpeg_cmyk.jpg

# PCX.
convert "$tmp/src.png" -colors 100 -type palette pcx_8bit.pcx
convert "$tmp/src.png" pcx_24bit.pcx
convert "$tmp/src.png" -monochrome PNG8:- | convert - pcx_1bit.pcx

# Icons and cursors.
convert "$tmp/src.png" -colors 16 ico_4bit.ico
convert "$tmp/src.png" -colors 100 -type palette ico_8bit.ico
convert "$tmp/src.png" -alpha off ico_32bit_opaque.ico
convert -size 12x10 xc:none -fill red -draw 'circle 6,5 6,1' -fill '#0000ffc0' \
  -draw 'rectangle 0,0 3,3' -fill '#00ff0040' -draw 'rectangle 8,0 11,2' ico_32bit_alpha.ico
convert -size 9x6 xc:none -fill '#ff8000' -draw 'rectangle 1,1 6,4' -fill '#8000ff' \
  -draw 'point 0,0' PNG8:"$tmp/png_palette.png"
convert "$tmp/src.png" -depth 16 PNG48:"$tmp/png_rgb16.png"
convert "$tmp/src.png" -alpha on -channel A -fx 'i/w' -interlace PNG PNG32:"$tmp/png_rgba_interlaced.png"
convert -size 48x48 gradient:'#ff4000-#0040ff' -fill white -draw 'circle 24,24 24,12' \
  PNG24:"$tmp/png_truecolour48.png"
convert "$tmp/src.png" -colorspace Gray -alpha on -channel A -fx 'j/h' -type GrayscaleAlpha \
  PNG:"$tmp/png_grey_alpha.png"

python3 - "$tmp" <<'PY'
import struct, sys, os
tmp = sys.argv[1]
W, H = 13, 7
src = open(os.path.join(tmp, "src.rgb"), "rb").read()
def px(x, y):
    i = 3 * (y * W + x)
    return src[i], src[i + 1], src[i + 2]

def bmp_file(header, table, bits):
    off = 14 + len(header) + len(table)
    return b"BM" + struct.pack("<IHHI", off + len(bits), 0, 0, off) + header + table + bits

def info_header(w, h, bpp, compression, size_image, colours=0):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression, size_image, 2835, 2835,
                       colours, 0)

def padded(row):
    return row + b"\0" * (-len(row) % 4)

# 24-bit, rows stored top to bottom (negative height).
rows = [padded(b"".join(bytes(px(x, y)[::-1]) for x in range(W))) for y in range(H)]
bits = b"".join(rows)
open("bmp_topdown_24bit.bmp", "wb").write(bmp_file(info_header(W, -H, 24, 0, len(bits)), b"", bits))

# 32-bit without bit fields; the fourth byte holds varying values that must not count as alpha.
rows = [b"".join(bytes(px(x, y)[::-1]) + bytes([(x * 40 + y * 7) & 0xFF]) for x in range(W))
        for y in reversed(range(H))]
bits = b"".join(rows)
open("bmp_32bit_rgb.bmp", "wb").write(bmp_file(info_header(W, H, 32, 0, len(bits)), b"", bits))

# 16-bit without bit fields: 5-5-5.
def rgb555(r, g, b):
    return struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
rows = [padded(b"".join(rgb555(*px(x, y)) for x in range(W))) for y in reversed(range(H))]
bits = b"".join(rows)
open("bmp_16bit_rgb.bmp", "wb").write(bmp_file(info_header(W, H, 16, 0, len(bits)), b"", bits))

# A 16-colour table with black first: pixels that RLE data skips show as black.
palette16 = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255),
             (255, 0, 255), (255, 255, 255), (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0),
             (0, 128, 128), (128, 0, 128), (192, 192, 192), (128, 128, 128)]
table16 = b"".join(bytes([b, g, r, 0]) for r, g, b in palette16)

# RLE4, 13 x 7, bottom row first: runs of two alternating colours, literal runs (odd and even
# lengths), a move, an early end of line and the end-of-bitmap code.
rle4 = bytearray()
rle4 += bytes([13, 0x12, 0, 0])                          # row 0: 1,2,1,2,...
rle4 += bytes([5, 0x33, 0, 5, 0x45, 0x67, 0x80, 0]       # row 1: 3 x5, literal 4,5,6,7,8
               + [3, 0x9A, 0, 0])                        #        9,10,9, then end of line
rle4 += bytes([0, 6, 0xBC, 0xDE, 0xF1, 0, 4, 0x77, 0, 0])  # row 2: literal 11..1, 7 x4
rle4 += bytes([13, 0x21, 0, 0])                          # row 3
rle4 += bytes([3, 0x55, 0, 2, 4, 1, 2, 0xEE, 0, 0])      # rows 4-5: move right 4 and up 1
rle4 += bytes([13, 0xF0, 0, 1])                          # row 6, end of bitmap
open("bmp_rle4.bmp", "wb").write(bmp_file(info_header(W, H, 4, 2, len(rle4), 16), table16,
                                          bytes(rle4)))

# RLE8 with a move that leaves pixels unset and absolute runs of odd length (padded).
table256 = table16 + b"\0" * (4 * 240)
rle8 = bytearray()
rle8 += bytes([0, 3, 1, 2, 3, 0])                        # row 0: literal 1,2,3 (padded)
rle8 += bytes([4, 5, 0, 2, 2, 1])                        # 5 x4, move right 2, up 1
rle8 += bytes([2, 6, 0, 0])                              # row 1 from x=6: 6,6
rle8 += bytes([13, 7, 0, 0] * 4)                         # rows 2-5
rle8 += bytes([0, 5, 8, 9, 10, 11, 12, 0, 0, 0, 0, 1])   # row 6: literal, end of bitmap
open("bmp_rle8_delta.bmp", "wb").write(bmp_file(info_header(W, H, 8, 1, len(rle8), 16),
                                                table16, bytes(rle8)))

# PCX, 1 bit in 4 planes (16 colours from the header table), run-length coded.
def pcx_header(bpp, planes, bytes_per_line, palette48=b"\0" * 48):
    h = struct.pack("<BBBBHHHHHH", 0x0A, 5, 1, bpp, 0, 0, W - 1, H - 1, 72, 72)
    h += palette48 + b"\0" + bytes([planes]) + struct.pack("<HH", bytes_per_line, 1)
    return h + b"\0" * (128 - len(h))

def pcx_rle(data):
    out = bytearray()
    i = 0
    while i < len(data):
        n = 1
        while i + n < len(data) and data[i + n] == data[i] and n < 63:
            n += 1
        if n > 1 or data[i] >= 0xC0:
            out += bytes([0xC0 | n, data[i]])
        else:
            out.append(data[i])
        i += n
    return bytes(out)

pal48 = b"".join(bytes(c) for c in palette16)
bpl = 2
raw = bytearray()
for y in range(H):
    indices = [(x + 3 * y) % 16 for x in range(W)]
    for p in range(4):
        line = bytearray(bpl)
        for x, v in enumerate(indices):
            if (v >> p) & 1:
                line[x // 8] |= 0x80 >> (x % 8)
        raw += line
open("pcx_4plane.pcx", "wb").write(pcx_header(1, 4, bpl, pal48) + pcx_rle(bytes(raw)))

# PCX, 8 bits in one plane without the trailing colour table: grey levels.
raw = bytearray()
for y in range(H):
    raw += bytes([(x * 19 + y * 5) & 0xFF for x in range(W)]) + b"\0"
open("pcx_grey_no_table.pcx", "wb").write(pcx_header(8, 1, W + 1) + pcx_rle(bytes(raw)))

# Icons holding one PNG image each.
def icon_file(images, kind=1):
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    blobs = b""
    for width, height, colours, blob in images:
        out += struct.pack("<BBBBHHII", width, height, colours, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs += blob
    return out + blobs

for name in ("png_truecolour48", "png_palette", "png_rgb16", "png_rgba_interlaced", "png_grey_alpha"):
    blob = open(os.path.join(tmp, name + ".png"), "rb").read()
    w, h = struct.unpack(">II", blob[16:24])
    open("ico_" + name + ".ico", "wb").write(icon_file([(w, h, 0, blob)]))

# A cursor: the 4-bit icon with the cursor type and a hot spot.
ico = bytearray(open("ico_4bit.ico", "rb").read())
ico[2] = 2
ico[10:14] = struct.pack("<HH", 3, 2)
open("cur_4bit.cur", "wb").write(bytes(ico))
PY

# Reference decodes of the image of each shared sample icon that is shown.
shared=${CHASHA_FIXTURES_DIR:-../../../../shared/fixtures}/ico
for pick in alpha:0 col16:0 mixed:1 png256:1 zeta:0; do
  name=${pick%:*}
  index=${pick#*:}
  convert "$shared/$name.ico[$index]" -depth 8 -define png:exclude-chunks=date,time \
    PNG32:"shared_${name}_$index.ref.png"
done

# Reference decodes.
# ImageMagick does not read an 8-bit PCX without its colour table (its test spells out the grey
# levels instead), and it reads and writes 1-bit PCX with 1 as black where other readers and the
# format's own convention take 1 as white: that reference comes from netpbm.
for f in *.bmp *.jpg *.pcx *.ico *.cur; do
  [ "$f" = pcx_grey_no_table.pcx ] && continue
  if [ "$f" = pcx_1bit.pcx ]; then
    pcxtoppm "$f" | convert - -depth 8 -define png:exclude-chunks=date,time PNG32:"${f%.*}.ref.png"
    continue
  fi
  convert "$f" -depth 8 -define png:exclude-chunks=date,time PNG32:"${f%.*}.ref.png"
done
