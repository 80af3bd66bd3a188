// The headers of a program or library file (PE32 or PE32+): where its sections lie in the
// file and where its resource directory starts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "intake/icon_byte_source.h"

namespace intake {

struct PeSection {
  std::uint32_t virtualAddress = 0;
  std::uint32_t rawSize = 0;    // bytes stored in the file
  std::uint32_t rawOffset = 0;  // where they are stored
};

// A stretch of the file: [offset, offset + size).
struct FileRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

struct PeImage {
  std::vector<PeSection> sections;
  std::uint32_t resourceRva = 0;  // 0 when the file has no resource directory

  // Where the `size` bytes at address `rva` are stored: inside the stored bytes of one
  // section. nullopt when they are not all in the file (the rest of a section is zero-filled
  // memory that a file does not hold).
  std::optional<std::uint64_t> MapRange(std::uint32_t rva, std::uint64_t size) const;
  // The resource directory's bytes: from its start to the end of its section's stored bytes.
  // Offsets inside the directory count from its start.
  std::optional<FileRange> ResourceArea() const;
};

// Reads the DOS header ("MZ", the PE header's offset at 0x3C), the "PE\0\0" signature, the
// file header, the optional header (magic 0x10B for PE32, 0x20B for PE32+) with data
// directory 2 (resources), and the section table. nullopt when any of it is missing or wrong,
// or when a section's stored bytes run past the end of the file.
std::optional<PeImage> ReadPeImage(const ByteSource& file);

}  // namespace intake
