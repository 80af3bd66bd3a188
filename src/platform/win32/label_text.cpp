#include "platform/win32/label_text.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "text/encoding.h"

namespace platform::win32 {
namespace {

std::wstring Wide(const Text& text) {
  const std::u16string utf16 = text::Gb18030ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

UINT FormatOf(LabelLines lines) {
  // Without DT_NOPREFIX, DrawTextW treats "&" as the mnemonic prefix.
  switch (lines) {
    case LabelLines::kSingleCentred:
      return DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    case LabelLines::kWrapFromTop:
      break;
  }
  return DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EXPANDTABS;
}

// A memory DC with the GUI font selected, released with the object.
class FontDc {
 public:
  FontDc() : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_ != nullptr)
      oldFont_ = SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
  }
  ~FontDc() {
    if (dc_ == nullptr)
      return;
    SelectObject(dc_, oldFont_);
    DeleteDC(dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ oldFont_ = nullptr;
};

}  // namespace

void DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip, const Text& text,
                   imaging::Pixel colour, LabelLines lines) {
  const Rect area = Intersect(Intersect(box, clip), Rect{0, 0, canvas.width, canvas.height});
  if (text.empty() || area.empty())
    return;
  const std::wstring wide = Wide(text);
  if (wide.empty())
    return;

  // The area's pixels go into a DIB section, GDI draws the text over them, and they come back.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = area.width;
  info.bmiHeader.biHeight = -area.height;  // rows from the top, as in the canvas
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP surface = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (surface == nullptr || bits == nullptr)
    return;
  auto* pixels = static_cast<imaging::Pixel*>(bits);
  const auto rowBytes = static_cast<std::size_t>(area.width) * sizeof(imaging::Pixel);
  for (int row = 0; row < area.height; ++row) {
    std::memcpy(pixels + static_cast<std::size_t>(row) * area.width,
                &canvas.at(area.x, area.y + row), rowBytes);
  }
  {
    FontDc dc;
    if (dc.get() != nullptr) {
      const HGDIOBJ oldBitmap = SelectObject(dc.get(), surface);
      SetBkMode(dc.get(), TRANSPARENT);
      SetTextColor(dc.get(),
                   RGB(imaging::RedOf(colour), imaging::GreenOf(colour), imaging::BlueOf(colour)));
      // The label's own rectangle, in the surface's coordinates: the text is laid out in the
      // whole label and cut to the area.
      RECT rect{box.x - area.x, box.y - area.y, box.x - area.x + box.width,
                box.y - area.y + box.height};
      DrawTextW(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &rect, FormatOf(lines));
      GdiFlush();
      SelectObject(dc.get(), oldBitmap);
    }
  }
  // GDI leaves the alpha byte of the pixels it draws at 0; the canvas is opaque.
  for (int row = 0; row < area.height; ++row) {
    const imaging::Pixel* from = pixels + static_cast<std::size_t>(row) * area.width;
    imaging::Pixel* to = &canvas.at(area.x, area.y + row);
    std::transform(from, from + area.width, to,
                   [](imaging::Pixel p) { return p | imaging::Pixel{0xFF000000}; });
  }
  DeleteObject(surface);
}

int LabelTextWidth(const Text& line) {
  const std::wstring wide = Wide(line);
  if (wide.empty())
    return 0;
  FontDc dc;
  if (dc.get() == nullptr)
    return 0;
  RECT rect{0, 0, 0, 0};
  DrawTextW(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &rect,
            DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  return rect.right - rect.left;
}

}  // namespace platform::win32
