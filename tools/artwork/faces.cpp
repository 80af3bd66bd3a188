// The three verdict icons: small 24 x 24 animated faces and a penguin.
#include <functional>

#include "pictures.h"
#include "quantize.h"

namespace artwork {
namespace {

// Every face is drawn on a 24x24 canvas, which is also the GIF's size.
constexpr int kSide = 24;
// Palette index 255, the last slot, is filled with white by EncodeFaces and marked transparent.
constexpr std::uint8_t kClear = 255;  // the see-through palette slot

const Color kFaceRim = Hex(0xB8700C);
const Color kFeature = Hex(0x4A2A0A);

// Holds one drawn frame and its GIF delay, in hundredths of a second, with its disposal method.
struct Frame {
  Canvas canvas;
  int delay;
  int disposal;
};

// Draws a gradient-filled ellipse, its rim outline, and a white highlight at 0.55 opacity. squash
// scales only the horizontal radii, and the default of 1.0 gives a circle of radius 10.6.
void FaceBase(Canvas& c, Pt centre, double squash = 1.0) {
  const Contour face = Ellipse(centre, 10.6 * squash, 10.6);
  c.Fill({face}, RadialGradient(centre + Pt{-3, -4}, 15, Hex(0xFFF27C), Hex(0xF4AE12)));
  c.Fill(OutlineOf(face, 1.0), kFaceRim);
  c.Fill({Ellipse(centre + Pt{-4.2 * squash, -5.6}, 2.6 * squash, 1.4, -0.5)}, Hex(0xFFFFFF), 0.55);
}

void OpenEyes(Canvas& c, Pt left, Pt right, double rx, double ry) {
  c.Fill({Ellipse(left, rx, ry), Ellipse(right, rx, ry)}, kFeature);
}

void Line(Canvas& c, std::vector<Pt> line, double width, Color colour = kFeature) {
  c.Fill(Stroke(line, width), colour);
}

Canvas Blank() {
  return Canvas(kSide, kSide);
}

// A plain face that does not know what to make of the file.
Canvas Wondering(int look) {
  Canvas c = Blank();
  const Pt o{12, 12};
  FaceBase(c, o);
  switch (look) {
    case 0:  // eyes open
    case 2:  // eyes open, one brow raised
      OpenEyes(c, o + Pt{-3.5, -1.5}, o + Pt{3.5, -1.5}, 0.9, 1.9);
      if (look == 2)
        Line(c, QuadCurve(o + Pt{1.8, -6.4}, o + Pt{3.6, -7.6}, o + Pt{5.4, -6.6}, 5), 0.9);
      Line(c, QuadCurve(o + Pt{-3.6, 4.6}, o + Pt{0, 3.8}, o + Pt{3.6, 5.0}, 6), 1.1);
      break;
    case 1:  // blink
      Line(c, QuadCurve(o + Pt{-4.8, -1.8}, o + Pt{-3.4, -0.8}, o + Pt{-2.0, -1.8}, 5), 1.0);
      Line(c, QuadCurve(o + Pt{2.0, -1.8}, o + Pt{3.4, -0.8}, o + Pt{4.8, -1.8}, 5), 1.0);
      Line(c, QuadCurve(o + Pt{-3.6, 4.6}, o + Pt{0, 3.8}, o + Pt{3.6, 5.0}, 6), 1.1);
      break;
    case 3:  // starting to squint: lids come down over the eyes
      c.Fill({Ellipse(o + Pt{-3.5, -0.9}, 0.9, 1.0), Ellipse(o + Pt{3.5, -0.9}, 0.9, 1.0)},
             kFeature);
      Line(c, {o + Pt{-5.0, -1.9}, o + Pt{-2.0, -1.7}}, 1.0);
      Line(c, {o + Pt{2.0, -1.7}, o + Pt{5.0, -1.9}}, 1.0);
      Line(c, QuadCurve(o + Pt{-2.8, 4.8}, o + Pt{0, 4.2}, o + Pt{2.8, 4.8}, 6), 1.1);
      break;
    case 4:  // squinting hard
      Line(c, {o + Pt{-5.0, -2.6}, o + Pt{-2.0, -1.6}}, 1.1);
      Line(c, {o + Pt{2.0, -1.6}, o + Pt{5.0, -2.6}}, 1.1);
      Line(c, {o + Pt{-5.0, -0.4}, o + Pt{-2.0, -1.2}}, 0.8);
      Line(c, {o + Pt{2.0, -1.2}, o + Pt{5.0, -0.4}}, 0.8);
      Line(c, QuadCurve(o + Pt{-2.0, 5.2}, o + Pt{0, 4.4}, o + Pt{2.0, 5.2}, 6), 1.1);
      break;
    default: {  // turned away to the left: features crowd to one side
      OpenEyes(c, o + Pt{-6.5, -1.5}, o + Pt{-1.5, -1.5}, 0.75, 1.9);
      Line(c, QuadCurve(o + Pt{-7.4, 4.8}, o + Pt{-5.2, 4.3}, o + Pt{-2.6, 5.0}, 6), 1.1);
      // The far side of the head, in shade.
      c.Fill({Ellipse(o + Pt{4.5, 0.5}, 5.5, 9.5)}, Hex(0xE89A10), 0.35);
      break;
    }
  }
  return c;
}

// A broad grin with eyes screwed up in delight; `wide` opens the mouth a little more.
Canvas Grinning(bool wide) {
  Canvas c = Blank();
  const Pt o{12, 12};
  FaceBase(c, o);
  Line(c, QuadCurve(o + Pt{-5.4, -1.2}, o + Pt{-3.6, -4.4}, o + Pt{-1.8, -1.2}, 6), 1.3);
  Line(c, QuadCurve(o + Pt{1.8, -1.2}, o + Pt{3.6, -4.4}, o + Pt{5.4, -1.2}, 6), 1.3);
  // The wide grin's mouth is deeper, reaching 8.6 instead of 7.6, and wider, with a half-width of
  // 6.6 instead of 6.2.
  const double depth = wide ? 8.6 : 7.6;
  const double half = wide ? 6.6 : 6.2;
  // The mouth is a straight top edge followed by a Bezier curve back to its start, closed into one
  // polygon. Teeth, tongue and outline are then painted over it in that order.
  const Contour mouth = Polygon(Chain({
      {o + Pt{-half, 1.4}, o + Pt{half, 1.4}},
      Bezier(o + Pt{half, 1.4}, o + Pt{half - 0.5, depth - 1.5}, o + Pt{-half + 0.5, depth - 1.5},
             o + Pt{-half, 1.4}, 12),
  }));
  c.Fill({mouth}, Hex(0x7A2410));
  c.Fill({Polygon({o + Pt{-half + 0.6, 1.7}, o + Pt{half - 0.6, 1.7}, o + Pt{half - 1.2, 3.4},
                   o + Pt{-half + 1.2, 3.4}})},
         Hex(0xFFFFFF));
  c.Fill({Ellipse(o + Pt{0, depth - 2.6}, 2.6, 1.3)}, Hex(0xF0646A));
  c.Fill(OutlineOf(mouth, 0.9), Hex(0x5A1A08));
  c.Fill({Ellipse(o + Pt{-7.2, 2.6}, 1.8, 1.1), Ellipse(o + Pt{7.2, 2.6}, 1.8, 1.1)}, Hex(0xFF6A5A),
         0.4);
  return c;
}

Canvas Penguin() {
  Canvas c = Blank();
  const Color ink = Hex(0x1D2230);
  // Flippers behind the body.
  c.Fill({Ellipse({5.6, 14.5}, 1.9, 5.0, 0.45), Ellipse({18.4, 14.5}, 1.9, 5.0, -0.45)}, ink);
  // The body is three Bezier pieces, each starting where the previous one ends, closed into one
  // outline.
  const Contour body = Polygon(Chain({Bezier({12, 1.6}, {19.5, 1.6}, {20, 13}, {18.4, 19}, 10),
                                      Bezier({18.4, 19}, {17, 22.5}, {7, 22.5}, {5.6, 19}, 10),
                                      Bezier({5.6, 19}, {4, 13}, {4.5, 1.6}, {12, 1.6}, 10)}));
  c.Fill({body}, LinearGradient({6, 4}, Hex(0x3A4358), {18, 20}, ink));
  const Contour belly =
      Polygon(Chain({Bezier({12, 8.2}, {16.8, 8.2}, {17, 15}, {16.4, 18.5}, 8),
                     Bezier({16.4, 18.5}, {15.4, 21.4}, {8.6, 21.4}, {7.6, 18.5}, 8),
                     Bezier({7.6, 18.5}, {7, 15}, {7.2, 8.2}, {12, 8.2}, 8)}));
  c.Fill({belly}, RadialGradient({11, 12}, 9, Hex(0xFFFFFF), Hex(0xD9DEE8)));
  // Eyes.
  c.Fill({Ellipse({9.6, 7.0}, 2.1, 2.4), Ellipse({14.4, 7.0}, 2.1, 2.4)}, Hex(0xFFFFFF));
  c.Fill({Ellipse({10.1, 7.4}, 1.0, 1.3), Ellipse({13.9, 7.4}, 1.0, 1.3)}, ink);
  c.Fill({Ellipse({9.8, 6.9}, 0.35, 0.4), Ellipse({13.6, 6.9}, 0.35, 0.4)}, Hex(0xFFFFFF));
  // Beak and feet.
  const Contour beak = Polygon(Chain({QuadCurve({9.4, 10}, {12, 8.6}, {14.6, 10}, 6),
                                      QuadCurve({14.6, 10}, {12, 13.2}, {9.4, 10}, 6)}));
  c.Fill({beak}, LinearGradient({12, 9}, Hex(0xFFC23A), {12, 12}, Hex(0xF08A10)));
  c.Fill({Ellipse({8.8, 21.9}, 2.7, 1.2, -0.1), Ellipse({15.2, 21.9}, 2.7, 1.2, 0.1)},
         Hex(0xF59A16));
  // The outline is painted last so it lies over the body's gradient.
  c.Fill(OutlineOf(body, 0.7), Hex(0x0E1118), 0.9);
  return c;
}

// Encodes frames of one shared 256-colour table with a see-through slot.
Bytes EncodeFaces(std::vector<Frame> frames, std::optional<int> loop) {
  const Color white = Hex(0xFFFFFF);
  // One threshold decides both which pixels feed the palette and which pixels get colour indices,
  // so the two always agree. Alpha of 0.04 or less becomes see-through.
  auto covered = [](const Canvas& c, int x, int y) { return c.Alpha(x, y) > 0.04; };
  std::vector<Rgb8> samples;
  for (const Frame& f : frames) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        if (covered(f.canvas, x, y))
          samples.push_back(ToRgb8(f.canvas.Over(x, y, white)));
      }
    }
  }
  // The chosen colours are padded or cut to exactly 255 entries, and white is appended at index
  // 255 (kClear). That gives 256 entries, the largest table a GIF allows.
  std::vector<Rgb8> palette = ChoosePalette(samples, 255);
  palette.resize(255);
  palette.push_back({255, 255, 255});
  GifImage gif{kSide, kSide, palette, kClear, loop, {}};
  for (const Frame& f : frames) {
    // Every frame covers the whole 24x24 image at 0,0 and uses the transparent slot.
    GifFrame out{0, 0, kSide, kSide, {}, f.delay, f.disposal, true};
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        out.indices.push_back(covered(f.canvas, x, y)
                                  ? Nearest(palette, ToRgb8(f.canvas.Over(x, y, white)), kClear)
                                  : kClear);
      }
    }
    gif.frames.push_back(std::move(out));
  }
  return EncodeGif(gif);
}

}  // namespace

Bytes UnknownVerdict() {
  std::vector<Frame> frames;
  const int delays[] = {100, 50, 100, 10, 50, 30};
  for (int i = 0; i < 6; ++i)
    frames.push_back({Wondering(i), delays[i], 1});
  return EncodeFaces(std::move(frames), 0);
}

// Two grins alternate every 0.1 second. The first frame uses disposal 2 and the second disposal 1.
Bytes SafeVerdict() {
  std::vector<Frame> frames;
  frames.push_back({Grinning(false), 10, 2});
  frames.push_back({Grinning(true), 10, 1});
  return EncodeFaces(std::move(frames), 0);
}

// A single still frame. nullopt writes no loop extension.
Bytes VirusVerdict() {
  std::vector<Frame> frames;
  frames.push_back({Penguin(), 0, 1});
  return EncodeFaces(std::move(frames), std::nullopt);
}

}  // namespace artwork
