// Reference PNGs read by Windows Imaging Component (not by the decoders under test).
#include <fstream>
#include <iterator>
#include <vector>

#include "imaging/reference_picture.h"
#include "platform/windows/wic_decode.h"

namespace imagingtest {

std::optional<imaging::Image> ReadReferencePng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return platform::windows::DecodeWithWic(bytes, platform::windows::WicContainer::kPng);
}

}  // namespace imagingtest
