#include "window/compositor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "common/geometry.h"
#include "text/path_encoding.h"
#include "window/label_fit.h"

namespace window {
namespace {

using imaging::Pixel;

Rect CanvasRect(const imaging::Image& canvas) {
  return Rect{0, 0, canvas.width, canvas.height};
}

std::size_t Index(int value) {
  return static_cast<std::size_t>(value);
}

// Row `y` of an image, which must lie within it.
std::span<Pixel> Row(imaging::Image& image, int y) {
  const std::size_t w = Index(image.width);
  return std::span<Pixel>(image.pixels).subspan(Index(y) * w, w);
}
std::span<const Pixel> Row(const imaging::Image& image, int y) {
  const std::size_t w = Index(image.width);
  return std::span<const Pixel>(image.pixels).subspan(Index(y) * w, w);
}

// Puts `src` over `dst` by the source's alpha; the result is opaque where `dst` was.
Pixel Blend(Pixel dst, Pixel src) {
  const unsigned a = imaging::AlphaOf(src);
  if (a == 255)
    return src;
  if (a == 0)
    return dst;
  auto mix = [a](unsigned s, unsigned d) {
    return static_cast<std::uint8_t>((s * a + d * (255 - a) + 127) / 255);
  };
  return imaging::MakePixel(mix(imaging::RedOf(src), imaging::RedOf(dst)),
                            mix(imaging::GreenOf(src), imaging::GreenOf(dst)),
                            mix(imaging::BlueOf(src), imaging::BlueOf(dst)),
                            std::max(imaging::AlphaOf(dst), imaging::AlphaOf(src)));
}

// Whether every pixel of the row is opaque, so that drawing it is a plain copy.
bool RowOpaque(std::span<const Pixel> row) {
  // Eight independent lanes, so that the processor (or the compiler's vector unit) need not
  // wait for one pixel before the next.
  constexpr std::size_t kLanes = 8;
  std::array<Pixel, kLanes> lanes;
  lanes.fill(~Pixel{0});
  std::size_t i = 0;
  for (; i + kLanes <= row.size(); i += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k)
      lanes[k] &= row[i + k];
  }
  Pixel all = ~Pixel{0};
  for (const Pixel lane : lanes)
    all &= lane;
  for (; i < row.size(); ++i)
    all &= row[i];
  return imaging::AlphaOf(all) == 255;
}

void BlendRow(std::span<Pixel> to, std::span<const Pixel> from) {
  for (std::size_t i = 0; i < to.size(); ++i)
    to[i] = Blend(to[i], from[i]);
}

// Puts one row of picture pixels over the canvas row `to` (of the same length).
void DrawRow(std::span<Pixel> to, std::span<const Pixel> from) {
  if (RowOpaque(from)) {
    std::copy(from.begin(), from.end(), to.begin());
    return;
  }
  BlendRow(to, from);
}

// The same as FillRect(canvas, clip, colour) followed by DrawPicture(canvas, picture, x, y,
// clip), in one pass: opaque rows of the picture are copied without filling under them first.
void FillAndDrawPicture(imaging::Image& canvas, const Rect& clip, Pixel colour,
                        const imaging::Image& picture, int x, int y) {
  const Rect area = Intersect(clip, CanvasRect(canvas));
  if (area.empty())
    return;
  const Rect r =
      picture.empty() ? Rect{} : Intersect(area, Rect{x, y, picture.width, picture.height});
  if (r.empty()) {
    FillRect(canvas, area, colour);
    return;
  }
  // The parts of the area around the picture: above, below, left and right of it.
  const int areaRight = area.x + area.width;
  const int areaBottom = area.y + area.height;
  const int right = r.x + r.width;
  const int bottom = r.y + r.height;
  FillRect(canvas, Rect{area.x, area.y, area.width, r.y - area.y}, colour);
  FillRect(canvas, Rect{area.x, bottom, area.width, areaBottom - bottom}, colour);
  FillRect(canvas, Rect{area.x, r.y, r.x - area.x, r.height}, colour);
  FillRect(canvas, Rect{right, r.y, areaRight - right, r.height}, colour);
  const std::size_t w = Index(r.width);
  for (int py = r.y; py < bottom; ++py) {
    const std::span<const Pixel> from = Row(picture, py - y).subspan(Index(r.x - x), w);
    const std::span<Pixel> to = Row(canvas, py).subspan(Index(r.x), w);
    if (RowOpaque(from)) {
      std::copy(from.begin(), from.end(), to.begin());
    } else {
      std::fill(to.begin(), to.end(), colour);
      BlendRow(to, from);
    }
  }
}

// Whether a control of this kind paints every pixel of its rectangle, whatever lay there.
bool FillsItsRect(ControlKind kind) {
  return kind == ControlKind::kPicBox || kind == ControlKind::kPicBtn;
}

void DrawPictureBox(imaging::Image& canvas, const LiveControl& box, const Rect& clip) {
  const Pixel background = box.design->picBox.background;
  if (!box.picture || box.picture->empty()) {
    FillRect(canvas, clip, background);
    return;
  }
  const imaging::Image& picture = *box.picture;
  const Rect target =
      PlacePicture(box.rect, picture.width, picture.height, box.design->picBox.mode);
  if (target.width == picture.width && target.height == picture.height) {
    FillAndDrawPicture(canvas, clip, background, picture, target.x, target.y);
  } else {
    FillRect(canvas, clip, background);
    DrawPictureScaled(canvas, picture, target, clip);
  }
}

void DrawPictureButton(imaging::Image& canvas, const LiveControl& button, const Rect& clip) {
  FillAndDrawPicture(canvas, clip, kBlack, ButtonImage(button), button.rect.x, button.rect.y);
}

}  // namespace

const imaging::Image& ButtonImage(const LiveControl& button) {
  switch (button.buttonState) {
    case ButtonState::kHot:
      if (!button.hotImage.empty())
        return button.hotImage;
      break;
    case ButtonState::kPressed:
      if (!button.pressedImage.empty())
        return button.pressedImage;
      break;
    case ButtonState::kNormal:
      break;
  }
  return button.normalImage;
}

void FillRect(imaging::Image& canvas, const Rect& rect, Pixel colour) {
  const Rect r = Intersect(rect, CanvasRect(canvas));
  if (r.empty())
    return;
  for (int y = r.y; y < r.y + r.height; ++y) {
    const std::span<Pixel> to = Row(canvas, y).subspan(Index(r.x), Index(r.width));
    std::fill(to.begin(), to.end(), colour);
  }
}

void DrawPicture(imaging::Image& canvas, const imaging::Image& picture, int x, int y,
                 const Rect& clip) {
  if (picture.empty())
    return;
  const Rect r =
      Intersect(Intersect(clip, CanvasRect(canvas)), Rect{x, y, picture.width, picture.height});
  if (r.empty())
    return;
  const std::size_t w = Index(r.width);
  for (int py = r.y; py < r.y + r.height; ++py) {
    DrawRow(Row(canvas, py).subspan(Index(r.x), w),
            Row(picture, py - y).subspan(Index(r.x - x), w));
  }
}

void DrawPictureScaled(imaging::Image& canvas, const imaging::Image& picture, const Rect& target,
                       const Rect& clip) {
  if (picture.empty() || target.empty())
    return;
  const Rect r = Intersect(Intersect(clip, CanvasRect(canvas)), target);
  const std::int64_t sw = picture.width;
  const std::int64_t sh = picture.height;
  const std::int64_t tw = target.width;
  const std::int64_t th = target.height;
  for (int py = r.y; py < r.y + r.height; ++py) {
    const std::int64_t dy = py - target.y;
    const int y0 = static_cast<int>(dy * sh / th);
    const int y1 = std::max(y0 + 1, static_cast<int>((dy + 1) * sh / th));
    for (int px = r.x; px < r.x + r.width; ++px) {
      const std::int64_t dx = px - target.x;
      const int x0 = static_cast<int>(dx * sw / tw);
      const int x1 = std::max(x0 + 1, static_cast<int>((dx + 1) * sw / tw));
      // Average the covered source pixels, weighting colours by their alpha.
      std::uint64_t red = 0, green = 0, blue = 0, alpha = 0, count = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const Pixel p = picture.at(sx, sy);
          const unsigned a = imaging::AlphaOf(p);
          red += std::uint64_t{imaging::RedOf(p)} * a;
          green += std::uint64_t{imaging::GreenOf(p)} * a;
          blue += std::uint64_t{imaging::BlueOf(p)} * a;
          alpha += a;
          ++count;
        }
      }
      if (alpha == 0)
        continue;
      const Pixel averaged = imaging::MakePixel(
          static_cast<std::uint8_t>(red / alpha), static_cast<std::uint8_t>(green / alpha),
          static_cast<std::uint8_t>(blue / alpha), static_cast<std::uint8_t>(alpha / count));
      Pixel& dst = canvas.at(px, py);
      dst = Blend(dst, averaged);
    }
  }
}

Rect PlacePicture(const Rect& box, int width, int height, DisplayMode mode) {
  switch (mode) {
    case DisplayMode::kTopLeft:
      return Rect{box.x, box.y, width, height};
    case DisplayMode::kStretch:
      return box;
    case DisplayMode::kCentred:
      break;
  }
  std::int64_t w = width;
  std::int64_t h = height;
  const std::int64_t bw = box.width;
  const std::int64_t bh = box.height;
  if (w > bw || h > bh) {
    if (w * bh > h * bw) {  // relatively wider than the box: width decides
      h = std::max<std::int64_t>(1, h * bw / w);
      w = bw;
    } else {
      w = std::max<std::int64_t>(1, w * bh / h);
      h = bh;
    }
  }
  return Rect{box.x + static_cast<int>((bw - w) / 2), box.y + static_cast<int>((bh - h) / 2),
              static_cast<int>(w), static_cast<int>(h)};
}

void ComposeArea(imaging::Image& canvas, const Rect& area, const Scene& scene,
                 platform::Ports& ports) {
  const Rect clip = Intersect(area, CanvasRect(canvas));
  if (clip.empty())
    return;
  // Boxes, buttons and edit boxes fill their whole rectangle before drawing on it: when one of
  // them covers the area, nothing under it can show, so drawing starts with it.
  std::span<const LiveControl> drawn = scene.controls;
  const auto cover = std::find_if(drawn.begin(), drawn.end(), [&](const LiveControl& c) {
    return c.visual() && FillsItsRect(c.kind()) && Intersect(clip, c.rect) == clip;
  });
  if (cover != drawn.end()) {
    drawn = drawn.first(static_cast<std::size_t>(cover - drawn.begin()) + 1);
  } else {
    FillAndDrawPicture(canvas, clip, scene.backgroundColour, scene.background, 0, 0);
  }
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    const LiveControl& control = *it;
    if (!control.visual())
      continue;
    const Rect controlClip = Intersect(clip, control.rect);
    if (controlClip.empty())
      continue;
    switch (control.kind()) {
      case ControlKind::kPicBox:
        DrawPictureBox(canvas, control, controlClip);
        break;
      case ControlKind::kPicBtn:
        DrawPictureButton(canvas, control, controlClip);
        break;
      case ControlKind::kTransLabel:
        if (!control.text.empty()) {
          // Labels show file names and paths: bytes of a name that are not UTF-8 show as the
          // GB18030 characters they form (GBK names), not as their escape code points.
          const LabelDesign& label = control.design->label;
          const Text readable = text::PathForDisplay(control.text);
          const Text shown =
              label.firstParagraphLines > 0
                  ? FitFirstParagraph(readable, label.firstParagraphLines, control.rect.width,
                                      [&](const Text& line) { return ports.LabelTextWidth(line); })
                  : readable;
          ports.DrawLabelText(canvas, control.rect, controlClip, shown, label.colour, label.lines);
        }
        break;
      case ControlKind::kEditBox:  // the design keeps them hidden: they only hold texts
      case ControlKind::kTimer:
      case ControlKind::kDropTarget:
      case ControlKind::kCommonDlg:
        break;
    }
  }
}

}  // namespace window
