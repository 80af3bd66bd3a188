// The window's labels are drawn with DrawTextW in DEFAULT_GUI_FONT. Where the font (and the fonts
// linked to it) has no glyph for a character, GDI draws the missing-glyph box instead, and a box
// has ink like any glyph: these tests draw each character of a label alone and require that
// every one gives its own picture. Boxes are all alike, so two equal pictures mean boxes.
#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A label text of the window: Chinese, a full-width colon, Latin letters and digits.
constexpr wchar_t kLabel[] = L"文件名：abc 123";

constexpr std::uint32_t kWhite = 0x00FFFFFF;

// Pixels of one drawing, top-down rows of 0x00RRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  int Ink() const {
    int ink = 0;
    for (std::uint32_t p : pixels)
      ink += (p & 0x00FFFFFF) != kWhite ? 1 : 0;
    return ink;
  }
  bool operator==(const Picture&) const = default;
};

// Draws `text` black on white into a top-down 32-bit DIB section, as a label is drawn.
Picture Draw(const std::wstring& text, int width, int height) {
  Picture picture{width, height, {}};
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr)
    return picture;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr && bits != nullptr) {
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    RECT box{2, 2, width, height};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_LEFT | DT_TOP);
    ::GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    picture.pixels.assign(first, first + static_cast<std::size_t>(width) * height);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
  }
  if (bitmap != nullptr)
    ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return picture;
}

std::string Utf8(const std::wstring& text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

// Writes `picture` as a PNG file through WIC, so a person can look at what was drawn.
bool SavePng(const Picture& picture, const std::wstring& path) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
    return false;
  bool saved = false;
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  const UINT stride = static_cast<UINT>(picture.width) * 4;
  const UINT size = stride * static_cast<UINT>(picture.height);
  auto* bytes = reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(picture.pixels.data()));
  if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) &&
      SUCCEEDED(frame->Initialize(nullptr)) &&
      SUCCEEDED(
          frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height))) &&
      SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGR &&
      SUCCEEDED(frame->WritePixels(static_cast<UINT>(picture.height), stride, size, bytes)) &&
      SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit())) {
    saved = true;
  }
  if (frame != nullptr)
    frame->Release();
  if (encoder != nullptr)
    encoder->Release();
  if (stream != nullptr)
    stream->Release();
  if (factory != nullptr)
    factory->Release();
  ::CoUninitialize();
  return saved;
}

// The run under LANG=zh_CN.UTF-8 (see CMakeLists.txt) names the code page it expects, so that
// it cannot pass under the other locale's code page without saying so.
TEST(LabelGlyphs, RunsUnderTheExpectedAnsiCodePage) {
  const char* expected = std::getenv("CHASHA_EXPECT_ANSI_CODE_PAGE");
  if (expected == nullptr)
    GTEST_SKIP() << "no code page expected in this run";
  EXPECT_EQ(std::to_string(::GetACP()), expected);
}

TEST(LabelGlyphs, EveryCharacterOfALabelHasInkAndItsOwnShape) {
  std::vector<std::wstring> characters;
  std::vector<Picture> pictures;
  for (const wchar_t* c = kLabel; *c != L'\0'; ++c) {
    if (*c == L' ')
      continue;
    characters.emplace_back(1, *c);
    pictures.push_back(Draw(characters.back(), 32, 32));
    ASSERT_FALSE(pictures.back().pixels.empty()) << "could not draw into a DIB section";
    EXPECT_GT(pictures.back().Ink(), 0) << Utf8(characters.back()) << " drew nothing";
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    for (std::size_t j = i + 1; j < pictures.size(); ++j) {
      EXPECT_FALSE(pictures[i] == pictures[j])
          << Utf8(characters[i]) << " and " << Utf8(characters[j])
          << " drew the same picture: the missing-glyph box";
    }
  }
}

// The whole label, saved as a PNG (file name from CHASHA_FONT_SNAPSHOT) for a person to look at.
TEST(LabelGlyphs, WholeLabelIsDrawnAndSaved) {
  const Picture label = Draw(kLabel, 160, 24);
  ASSERT_FALSE(label.pixels.empty());
  EXPECT_GT(label.Ink(), 0);
  const char* snapshot = std::getenv("CHASHA_FONT_SNAPSHOT");
  if (snapshot == nullptr)
    return;
  std::wstring path(snapshot, snapshot + std::char_traits<char>::length(snapshot));
  EXPECT_TRUE(SavePng(label, path)) << "could not write " << snapshot;
}

}  // namespace
