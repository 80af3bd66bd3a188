#include "platform/windows/wic_decode.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <climits>
#include <vector>

namespace platform::windows {
namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_ != nullptr)
      p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() { return &p_; }

 private:
  T* p_ = nullptr;
};

// Enters COM on this thread for the lifetime of the object, unless the thread already is in
// an apartment of another kind (a front end's single-threaded one), which serves as well.
class ComScope {
 public:
  ComScope() {
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    entered_ = SUCCEEDED(hr);
    usable_ = entered_ || hr == RPC_E_CHANGED_MODE;
  }
  ~ComScope() {
    if (entered_)
      ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool usable() const { return usable_; }

 private:
  bool entered_ = false;
  bool usable_ = false;
};

const GUID& ContainerGuid(WicContainer container) {
  return container == WicContainer::kJpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatPng;
}

bool SizeAllowed(UINT width, UINT height) {
  return width > 0 && height > 0 && width <= static_cast<UINT>(imaging::kMaxImageSide) &&
         height <= static_cast<UINT>(imaging::kMaxImageSide) &&
         static_cast<std::int64_t>(width) * height <= imaging::kMaxImagePixels;
}

}  // namespace

std::optional<imaging::Image> DecodeWithWic(std::span<const std::uint8_t> data,
                                            WicContainer container) {
  if (data.empty() || data.size() > UINT_MAX)
    return std::nullopt;
  ComScope com;
  if (!com.usable())
    return std::nullopt;

  ComPtr<IWICImagingFactory> factory;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out())))) {
    return std::nullopt;
  }
  ComPtr<IWICStream> stream;
  // The stream only reads the memory it is given.
  if (FAILED(factory->CreateStream(stream.out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data.data()),
                                          static_cast<DWORD>(data.size())))) {
    return std::nullopt;
  }
  // The decoder of the asked-for format only: bytes of another format are refused, not
  // decoded by whichever codec recognises them.
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(ContainerGuid(container), nullptr, decoder.out())) ||
      FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand))) {
    return std::nullopt;
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0;
  UINT height = 0;
  if (FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&width, &height)) ||
      !SizeAllowed(width, height)) {
    return std::nullopt;
  }
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return std::nullopt;
  }
  const UINT stride = width * 4;
  std::vector<BYTE> bgra(static_cast<std::size_t>(stride) * height);
  if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(bgra.size()), bgra.data())))
    return std::nullopt;

  imaging::Image image(static_cast<int>(width), static_cast<int>(height));
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const BYTE* p = &bgra[4 * i];
    image.pixels[i] = imaging::MakePixel(p[2], p[1], p[0], p[3]);
  }
  return image;
}

}  // namespace platform::windows
