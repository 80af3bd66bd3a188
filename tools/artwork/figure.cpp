// The bald man in the purple suit: a still picture of him striding and his walking cycle.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "pictures.h"
#include "quantize.h"

namespace artwork {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr double kGround = 110;  // where the soles touch the floor
constexpr double kHipX = 131;
constexpr std::uint8_t kTransparent = 49;
constexpr std::size_t kPaletteSize = 64;

// Patches of the walking cycle stay inside these bounds and sizes.
constexpr int kPatchLeft = 90;
constexpr int kPatchRight = 168;  // exclusive
constexpr int kMinPatchWidth = 53;
constexpr int kMinPatchHeight = 82;

const Color kOutline = Hex(0x2B1636);
const Color kSuit = Hex(0x8345B4);
const Color kSuitShade = Hex(0x5C2888);
const Color kSuitFar = Hex(0x4B1F70);
const Color kSkin = Hex(0xF7CBA2);
const Color kSkinShade = Hex(0xE2A477);
const Color kShoe = Hex(0x24222A);
const Color kShirt = Hex(0xFFFFFF);
const Color kTie = Hex(0xD3262E);
const Color kHair = Hex(0x6A5346);
constexpr double kLine = 1.1;

constexpr double kThigh = 18.5;
constexpr double kShin = 18;
constexpr double kUpperArm = 12.5;
constexpr double kForearm = 11.5;
constexpr double kLean = 0.12;  // the body leans forward, to the left

// Direction of a limb at `angle` from straight down; positive angles point forward (left).
Pt Down(double angle) {
  return {-std::sin(angle), std::cos(angle)};
}

struct Leg {
  Pt hip, knee, ankle;
  double footTurn;
};

struct Pose {
  Pt hip;
  Leg nearLeg, farLeg;
  double nearArm, farArm;      // upper-arm angles
  double nearElbow, farElbow;  // forearm bend forward
};

Contour ShoeOutline(Pt ankle, double turn) {
  const std::vector<Pt> local = {{3.8, -1.8},  {4.2, 1.0},   {3.6, 3.6},
                                 {-8.5, 3.6},  {-11.2, 2.8}, {-11.4, 0.6},
                                 {-9.5, -1.2}, {-5.5, -2.0}, {-1.5, -3.0}};
  Contour c;
  for (const Pt& p : local)
    c.push_back(Rotate(ankle + p, ankle, turn));
  return Oriented(c);
}

Leg MakeLeg(Pt hip, double thigh, double bend) {
  Leg leg;
  leg.hip = hip;
  leg.knee = hip + Down(thigh) * kThigh;
  const double shin = thigh - bend;
  leg.ankle = leg.knee + Down(shin) * kShin;
  leg.footTurn = std::clamp(0.7 * shin, -0.45, 0.35);
  return leg;
}

double LowestPoint(const Leg& leg) {
  double low = -1e9;
  for (const Pt& p : ShoeOutline(leg.ankle, leg.footTurn))
    low = std::max(low, p.y);
  return low;
}

Pose MakePose(double phase) {
  const double w = 2 * std::numbers::pi * phase;
  const double stride = 0.44;
  auto bend = [](double c) { return 0.08 + 0.85 * std::pow(std::max(0.0, c), 1.4); };
  Pose pose;
  pose.nearLeg = MakeLeg({0, 0}, stride * std::sin(w), bend(std::cos(w)));
  pose.farLeg = MakeLeg({0, 0}, -stride * std::sin(w), bend(-std::cos(w)));
  // Stand on whichever foot is lower.
  const double drop = std::max(LowestPoint(pose.nearLeg), LowestPoint(pose.farLeg));
  pose.hip = {kHipX, kGround - drop};
  for (Leg* leg : {&pose.nearLeg, &pose.farLeg}) {
    leg->hip = leg->hip + pose.hip;
    leg->knee = leg->knee + pose.hip;
    leg->ankle = leg->ankle + pose.hip;
  }
  pose.nearArm = -0.5 * std::sin(w);
  pose.farArm = 0.5 * std::sin(w);
  pose.nearElbow = 0.35 + 0.3 * std::max(0.0, -std::sin(w));
  pose.farElbow = 0.35 + 0.3 * std::max(0.0, std::sin(w));
  return pose;
}

// A point of the upper body given relative to the hip before the forward lean.
Pt Body(const Pose& pose, Pt local) {
  return Rotate(pose.hip + local, pose.hip, -kLean);
}

// A limb: dark rim first, then the cloth, so joints stay seamless.
void Limb(Canvas& canvas, const std::vector<Pt>& line, double width, const Paint& cloth) {
  canvas.Fill(Stroke(line, width + 2 * kLine), kOutline);
  canvas.Fill(Stroke(line, width), cloth);
}

void DrawLeg(Canvas& canvas, const Leg& leg, bool near) {
  const Color cloth = near ? kSuit : kSuitFar;
  canvas.Fill(
      Brush({leg.hip, leg.knee, leg.ankle}, {8.6 + 2 * kLine, 7.6 + 2 * kLine, 6.8 + 2 * kLine}),
      kOutline);
  canvas.Fill(
      Brush({leg.hip, leg.knee, leg.ankle}, {8.6, 7.6, 6.8}),
      LinearGradient(leg.hip + Pt{-3, 0}, cloth, leg.hip + Pt{4, 0}, Mix(cloth, kOutline, 0.25)));
  const Contour shoe = ShoeOutline(leg.ankle, leg.footTurn);
  canvas.Fill({shoe}, near ? kShoe : Mix(kShoe, Hex(0x000000), 0.3));
  canvas.Fill(OutlineOf(shoe, kLine), kOutline);
  if (near) {
    // A glint on the toe cap.
    canvas.Fill({Ellipse(Rotate(leg.ankle + Pt{-7.5, -0.4}, leg.ankle, leg.footTurn), 1.8, 0.8,
                         leg.footTurn - 0.25)},
                Hex(0x8B8797), 0.8);
  }
}

void DrawArm(Canvas& canvas, const Pose& pose, double angle, double elbowBend, bool near) {
  const Pt shoulder = Body(pose, {1.5, -21});
  const Pt elbow = shoulder + Down(angle) * kUpperArm;
  const Pt wrist = elbow + Down(angle + elbowBend) * kForearm;
  const Color cloth = near ? kSuit : kSuitFar;
  Limb(canvas, {shoulder, elbow, wrist}, 6.4,
       LinearGradient(shoulder + Pt{-3, 0}, cloth, shoulder + Pt{4, 0}, Mix(cloth, kOutline, 0.2)));
  const Pt hand = wrist + Down(angle + elbowBend) * 2.2;
  canvas.Fill({Ellipse(hand, 3.3 + kLine, 3.3 + kLine)}, kOutline);
  canvas.Fill({Ellipse(hand, 3.3, 3.3)}, near ? kSkin : kSkinShade);
  // Cuff.
  canvas.Fill(Stroke({wrist + Down(angle + elbowBend + 1.57) * 2.6,
                      wrist - Down(angle + elbowBend + 1.57) * 2.6},
                     1.3),
              near ? kShirt : Hex(0xD8D3DE));
}

void DrawTorso(Canvas& canvas, const Pose& pose) {
  auto at = [&](std::initializer_list<Pt> pts) {
    std::vector<Pt> out;
    for (const Pt& p : pts)
      out.push_back(Body(pose, p));
    return out;
  };
  const Contour jacket = Polygon(Chain({
      at({{-5.5, -24.5}}),
      Bezier(Body(pose, {-5.5, -24.5}), Body(pose, {-9.5, -20}), Body(pose, {-10.5, -12}),
             Body(pose, {-8.5, 5}), 8),
      at({{8.5, 5}}),
      Bezier(Body(pose, {8.5, 5}), Body(pose, {9.5, -6}), Body(pose, {9, -20}),
             Body(pose, {4.5, -25.5}), 8),
      QuadCurve(Body(pose, {4.5, -25.5}), Body(pose, {-0.5, -27.5}), Body(pose, {-5.5, -24.5}), 6),
  }));
  canvas.Fill({jacket},
              LinearGradient(Body(pose, {-8, -18}), kSuit, Body(pose, {9, 0}), kSuitShade));
  // Shirt front and tie at the neck opening.
  canvas.Fill({Polygon(at({{-5.8, -24.2}, {-1.8, -25.6}, {-6.8, -15.5}}))}, kShirt);
  canvas.Fill({Polygon(at({{-5.4, -22.8}, {-3.9, -22.6}, {-6.2, -12.5}, {-7.6, -13.2}}))}, kTie);
  // Lapel line, pocket and the seam of the jacket's hem.
  canvas.Fill(
      Stroke(QuadCurve(Body(pose, {-2, -25}), Body(pose, {-3, -18}), Body(pose, {-8, -12}), 6),
             0.9),
      kOutline, 0.8);
  canvas.Fill(Stroke(at({{-6, -2}, {0, -2}}), 0.9), kOutline, 0.7);
  // Two buttons down the front.
  canvas.Fill(
      {Ellipse(Body(pose, {-7.4, -9.5}), 0.8, 0.8), Ellipse(Body(pose, {-7.2, -4.5}), 0.8, 0.8)},
      Hex(0x3A1B52));
  canvas.Fill(OutlineOf(jacket, kLine), kOutline);
}

void DrawHead(Canvas& canvas, const Pose& pose) {
  const Pt neckLow = Body(pose, {-1.5, -24});
  const Pt neckHigh = Body(pose, {-2.5, -29});
  Limb(canvas, {neckLow, neckHigh}, 6, Solid(kSkinShade));
  const Pt centre = Body(pose, {-3, -37.5});
  // Head, wider at the jaw, bald on top.
  const Contour head = Ellipse(centre, 10.4, 11.4, 0.1);
  canvas.Fill({head}, RadialGradient(centre + Pt{-3, -4}, 13, kSkin, kSkinShade));
  // A fringe of hair round the back of the head, in a few short tufts.
  const std::vector<Pt> fringe =
      QuadCurve(centre + Pt{3.2, -6.2}, centre + Pt{11.2, -2.5}, centre + Pt{6.2, 6.8}, 10);
  canvas.Fill(Brush(fringe, {0.8, 2.0, 2.8, 3.2, 3.4, 3.4, 3.3, 3.0, 2.6, 1.8, 0.8}), kHair);
  canvas.Fill(OutlineOf(head, kLine), kOutline);
  for (std::size_t i = 2; i + 2 < fringe.size(); i += 2) {
    canvas.Fill(Stroke({fringe[i] + Pt{-0.6, 0}, fringe[i] + Pt{0.9, 0.5}}, 0.6), kOutline, 0.5);
  }
  // Shine on the bald crown.
  canvas.Fill({Ellipse(centre + Pt{-3.5, -8}, 3.2, 1.6, -0.35)}, Hex(0xFFFFFF), 0.6);
  // Rosy cheek.
  canvas.Fill({Ellipse(centre + Pt{-5.2, 2.8}, 2.4, 1.6)}, Hex(0xF28A7A), 0.35);
  // Ear: rimmed on the back only, open towards the face, with one fold.
  const Pt earCentre = centre + Pt{2.5, 0.6};
  canvas.Fill({Ellipse(earCentre, 2.6, 3.4, 0.15)},
              RadialGradient(earCentre, 3.5, kSkin, kSkinShade));
  std::vector<Pt> rim;
  for (int i = 0; i <= 12; ++i) {
    const double a = -1.9 + 3.8 * i / 12.0;
    rim.push_back(Rotate(earCentre + Pt{2.6 * std::cos(a), 3.4 * std::sin(a)}, earCentre, 0.15));
  }
  canvas.Fill(Stroke(rim, 0.95), kOutline);
  canvas.Fill(Stroke(QuadCurve(earCentre + Pt{0.2, -1.4}, earCentre + Pt{1.4, -0.2},
                               earCentre + Pt{0.4, 1.2}, 5),
                     0.7),
              Hex(0xB9785A), 0.8);
  // Big round nose pointing the way he walks.
  const Contour nose = Ellipse(centre + Pt{-10.8, 1.2}, 3.4, 2.8, -0.2);
  canvas.Fill({nose}, RadialGradient(centre + Pt{-11.5, 0.3}, 3.6, Hex(0xFFD7B8), Hex(0xEE9E78)));
  canvas.Fill(OutlineOf(nose, 1.0), kOutline);
  // Eye and brow.
  canvas.Fill({Ellipse(centre + Pt{-6.6, -2.8}, 1.05, 1.6)}, kOutline);
  canvas.Fill(
      Stroke(QuadCurve(centre + Pt{-9, -6.3}, centre + Pt{-6.8, -7.6}, centre + Pt{-4.6, -6.5}, 5),
             1.1),
      kOutline);
  // Mouth: a small contented line under the nose.
  canvas.Fill(
      Stroke(QuadCurve(centre + Pt{-8.6, 5.2}, centre + Pt{-6.8, 6.6}, centre + Pt{-4.8, 5.2}, 6),
             0.9),
      kOutline);
}

Canvas DrawMan(double phase) {
  const Pose pose = MakePose(phase);
  Canvas canvas(kWidth, kHeight);
  // A soft shadow on the floor keeps him from floating.
  canvas.Fill({Ellipse({kHipX - 2, kGround + 0.2}, 21, 2.6)},
              RadialGradient({kHipX - 2, kGround + 0.2}, 21, Hex(0xB8B4C0), Hex(0xF4F3F6)), 0.7);
  DrawArm(canvas, pose, pose.farArm, pose.farElbow, false);
  DrawLeg(canvas, pose.farLeg, false);
  DrawLeg(canvas, pose.nearLeg, true);
  DrawTorso(canvas, pose);
  DrawHead(canvas, pose);
  DrawArm(canvas, pose, pose.nearArm, pose.nearElbow, true);
  return canvas;
}

// Step positions of the nine frames: one contact pose, the step across, the other contact
// pose and the step back.
constexpr std::array<double, 9> kPhases = {0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.875, 1.0, 1.125};
constexpr std::array<int, 9> kDelays = {48, 16, 16, 16, 32, 48, 16, 16, 16};
constexpr double kStillPhase = 0.25;

bool Covered(const Canvas& c, int x, int y) {
  return c.Alpha(x, y) > 0.04;
}

struct FigureSet {
  std::vector<Rgb8> palette;  // 64 entries; kTransparent is the see-through slot
  std::uint8_t white = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // full pictures; background = white
  std::vector<std::uint8_t> still;                // full picture; background = white
};

FigureSet BuildFigures() {
  std::vector<Canvas> canvases;
  for (double phase : kPhases)
    canvases.push_back(DrawMan(phase));
  canvases.push_back(DrawMan(kStillPhase));
  std::vector<Rgb8> samples;
  const Color white = Hex(0xFFFFFF);
  for (const Canvas& c : canvases) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (Covered(c, x, y))
          samples.push_back(ToRgb8(c.Over(x, y, white)));
      }
    }
  }
  std::vector<Rgb8> chosen = ChoosePalette(samples, kPaletteSize - 2);
  chosen.erase(std::remove(chosen.begin(), chosen.end(), Rgb8{255, 255, 255}), chosen.end());
  chosen.push_back({255, 255, 255});
  while (chosen.size() < kPaletteSize - 1)
    chosen.insert(chosen.begin(), Rgb8{0, 0, 0});
  FigureSet set;
  set.palette = chosen;
  set.palette.insert(set.palette.begin() + kTransparent, Rgb8{255, 255, 255});
  set.white = Nearest(set.palette, {255, 255, 255}, kTransparent);

  auto index = [&](const Canvas& c, std::uint8_t background) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        out.push_back(Covered(c, x, y)
                          ? Nearest(set.palette, ToRgb8(c.Over(x, y, white)), kTransparent)
                          : background);
      }
    }
    return out;
  };
  for (std::size_t i = 0; i < kPhases.size(); ++i)
    set.frames.push_back(index(canvases[i], set.white));
  set.still = index(canvases.back(), set.white);
  return set;
}

}  // namespace

Bytes FigureStill() {
  const FigureSet set = BuildFigures();
  GifImage gif{kWidth, kHeight, set.palette, kTransparent, std::nullopt, {}};
  gif.frames.push_back({0, 0, kWidth, kHeight, set.still, 32, 0, false});
  return EncodeGif(gif);
}

Bytes WalkingFigure() {
  const FigureSet set = BuildFigures();
  GifImage gif{kWidth, kHeight, set.palette, kTransparent, 0, {}};
  // The first frame is opaque: when playback loops it must wipe out the last pose.
  gif.frames.push_back({0, 0, kWidth, kHeight, set.frames[0], kDelays[0], 1, true});
  // What the viewer sees so far.
  std::vector<std::uint8_t> shown = set.frames[0];
  for (std::size_t f = 1; f < set.frames.size(); ++f) {
    const auto& next = set.frames[f];
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t p = static_cast<std::size_t>(y * kWidth + x);
        if (shown[p] == next[p])
          continue;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
    // Every change must lie in the walking lane, or the patches would leave stale pixels.
    if (x1 < 0 || x0 < kPatchLeft || x1 >= kPatchRight)
      return {};
    // Grow the patch round the change to the figure's usual size, inside the walking lane.
    auto grow = [](int& lo, int& hi, int minimum, int floor, int ceiling) {
      while (hi - lo + 1 < minimum) {
        if (lo > floor)
          --lo;
        if (hi - lo + 1 < minimum && hi < ceiling - 1)
          ++hi;
      }
    };
    grow(x0, x1, kMinPatchWidth, kPatchLeft, kPatchRight);
    grow(y0, y1, kMinPatchHeight, 0, kHeight);
    GifFrame frame{x0, y0, x1 - x0 + 1, y1 - y0 + 1, {}, kDelays[f], 1, true};
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const std::size_t p = static_cast<std::size_t>(y * kWidth + x);
        if (shown[p] == next[p]) {
          frame.indices.push_back(kTransparent);
        } else {
          frame.indices.push_back(next[p]);
          shown[p] = next[p];
        }
      }
    }
    gif.frames.push_back(std::move(frame));
  }
  return EncodeGif(gif);
}

}  // namespace artwork
