#include "window/compositor.h"

#include <algorithm>
#include <cstdint>

#include "window/geometry.h"

namespace window {
namespace {

using imaging::Pixel;

Rect CanvasRect(const imaging::Image& canvas) {
  return Rect{0, 0, canvas.width, canvas.height};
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

void DrawPictureBox(imaging::Image& canvas, const LiveControl& box, const Rect& clip) {
  FillRect(canvas, clip, box.design->picBox.background);
  if (!box.picture || box.picture->empty())
    return;
  const imaging::Image& picture = *box.picture;
  const Rect target =
      PlacePicture(box.rect, picture.width, picture.height, box.design->picBox.mode);
  if (target.width == picture.width && target.height == picture.height) {
    DrawPicture(canvas, picture, target.x, target.y, clip);
  } else {
    DrawPictureScaled(canvas, picture, target, clip);
  }
}

void DrawPictureButton(imaging::Image& canvas, const LiveControl& button, const Rect& clip) {
  FillRect(canvas, clip, kBlack);
  DrawPicture(canvas, ButtonImage(button), button.rect.x, button.rect.y, clip);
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
  for (int y = r.y; y < r.y + r.height; ++y) {
    std::fill_n(&canvas.at(r.x, y), r.width, colour);
  }
}

void DrawPicture(imaging::Image& canvas, const imaging::Image& picture, int x, int y,
                 const Rect& clip) {
  if (picture.empty())
    return;
  const Rect r =
      Intersect(Intersect(clip, CanvasRect(canvas)), Rect{x, y, picture.width, picture.height});
  for (int py = r.y; py < r.y + r.height; ++py) {
    const int sy = py - y;
    for (int px = r.x; px < r.x + r.width; ++px) {
      Pixel& dst = canvas.at(px, py);
      dst = Blend(dst, picture.at(px - x, sy));
    }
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
  FillRect(canvas, clip, scene.backgroundColour);
  DrawPicture(canvas, scene.background, 0, 0, clip);
  for (auto it = scene.controls.rbegin(); it != scene.controls.rend(); ++it) {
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
          ports.DrawLabelText(canvas, control.rect, controlClip, control.text,
                              control.design->label.colour, control.design->label.lines);
        }
        break;
      case ControlKind::kEditBox:
        // Never shown in this window's design; drawn as a plain white one-line box if it were.
        FillRect(canvas, controlClip, kWhite);
        if (!control.text.empty()) {
          ports.DrawLabelText(canvas, control.rect, controlClip, control.text, kBlack,
                              platform::LabelLines::kSingleCentred);
        }
        break;
      case ControlKind::kTimer:
      case ControlKind::kDropTarget:
      case ControlKind::kCommonDlg:
        break;
    }
  }
}

}  // namespace window
