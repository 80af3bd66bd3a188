// Helpers for the icon tests: reading the images out of an icon file independently of the
// code under test, and asking icoutils' wrestool what a program's icon resources hold.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/types.h"

namespace icontest {

struct IcoEntry {
  std::uint8_t width, height, colours;
  std::uint16_t planes, bitCount;
  std::uint32_t size, offset;
  Bytes image;
};

// The directory entries and images of an icon file; empty when it is damaged.
inline std::vector<IcoEntry> ParseIco(const Bytes& ico) {
  ByteReader r(ico);
  std::vector<IcoEntry> out;
  auto count = r.u16_at(4);
  if (r.u16_at(0) != 0 || r.u16_at(2) != 1 || !count)
    return {};
  for (std::uint32_t i = 0; i < *count; ++i) {
    ByteReader e(ico);
    if (!e.seek(6 + 16 * i))
      return {};
    IcoEntry entry{};
    auto w = e.u8(), h = e.u8(), c = e.u8();
    e.skip(1);
    auto p = e.u16(), b = e.u16();
    auto s = e.u32(), o = e.u32();
    if (!w || !h || !c || !p || !b || !s || !o)
      return {};
    auto image = r.slice(*o, *s);
    if (!image)
      return {};
    entry = IcoEntry{*w, *h, *c, *p, *b, *s, *o, Bytes(image->data().begin(), image->data().end())};
    out.push_back(std::move(entry));
  }
  return out;
}

// A bitmap image as this program writes it: the image-size field (bytes 20..23) zeroed. PNG
// images are written unchanged.
inline Bytes WithImageSizeZeroed(Bytes image) {
  const bool png = image.size() >= 4 && image[0] == 0x89 && image[1] == 'P';
  if (!png && image.size() >= 24) {
    for (std::size_t i = 20; i < 24; ++i)
      image[i] = 0;
  }
  return image;
}

// The output of `wrestool <arguments>` as bytes; nullopt when wrestool cannot be run.
inline std::optional<Bytes> RunWrestool(const std::string& arguments) {
  if (std::system("command -v wrestool >/dev/null 2>&1") != 0)
    return std::nullopt;
  std::string command = "wrestool " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return std::nullopt;
  Bytes out;
  std::uint8_t buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  if (::pclose(pipe) != 0)
    return std::nullopt;
  return out;
}

inline std::string Quoted(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

}  // namespace icontest
