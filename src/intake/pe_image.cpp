/*
 * Parses the headers of a PE32 or PE32+ file from a ByteSource into a PeImage. The DOS header
 * gives the PE header's offset, the file header gives the section count and optional-header size,
 * the optional header's magic chooses where the resource data directory sits, and the section
 * table follows. MapRange and ResourceArea then turn addresses into file offsets by taking the
 * first section, in table order, whose stored bytes hold them.
 */
#include "intake/pe_image.h"

#include "common/byte_reader.h"

namespace intake {
namespace {

constexpr std::uint64_t kDosHeaderSize = 64;
constexpr std::uint64_t kPeOffsetField = 0x3C;
constexpr std::uint64_t kFileHeaderSize = 20;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint32_t kResourceDirectoryIndex = 2;

// Offsets inside the optional header, which differ between PE32 and PE32+.
struct OptionalHeaderLayout {
  std::uint64_t rvaCountAt;     // NumberOfRvaAndSizes
  std::uint64_t directoriesAt;  // the first data directory
};

std::optional<OptionalHeaderLayout> LayoutFor(std::uint16_t magic) {
  if (magic == 0x10B)
    return OptionalHeaderLayout{92, 96};  // PE32
  if (magic == 0x20B)
    return OptionalHeaderLayout{108, 112};  // PE32+
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> PeImage::MapRange(std::uint32_t rva, std::uint64_t size) const {
  for (const PeSection& s : sections) {
    if (rva < s.virtualAddress)
      continue;
    const std::uint64_t into = std::uint64_t{rva} - s.virtualAddress;
    // Written as a subtraction so into + size cannot overflow. Example: section at 0x1000 with
    // rawSize 0x200, rva 0x1100: size 0x100 maps to rawOffset + 0x100, size 0x101 fails.
    if (into >= s.rawSize || size > s.rawSize - into)
      continue;
    return std::uint64_t{s.rawOffset} + into;
  }
  return std::nullopt;
}

std::optional<FileRange> PeImage::ResourceArea() const {
  if (resourceRva == 0)
    return std::nullopt;
  for (const PeSection& s : sections) {
    if (resourceRva < s.virtualAddress)
      continue;
    const std::uint64_t into = std::uint64_t{resourceRva} - s.virtualAddress;
    // An address in the zero-filled tail beyond the stored bytes has no file offset, so that
    // section is passed over.
    if (into >= s.rawSize)
      continue;
    return FileRange{std::uint64_t{s.rawOffset} + into, s.rawSize - into};
  }
  return std::nullopt;
}

std::optional<PeImage> ReadPeImage(const ByteSource& file) {
  auto dos = file.Read(0, kDosHeaderSize);
  if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z')
    return std::nullopt;
  auto peAt = ByteReader(*dos).u32_at(kPeOffsetField);
  if (!peAt)
    return std::nullopt;

  auto headers = file.Read(*peAt, 4 + kFileHeaderSize);
  if (!headers)
    return std::nullopt;
  ByteReader h(*headers);
  if (h.u32() != 0x00004550u)
    return std::nullopt;  // "PE\0\0"
  // NumberOfSections and SizeOfOptionalHeader sit at file-header bytes 2 and 16, after the 4-byte
  // signature.
  auto sectionCount = h.u16_at(4 + 2);
  auto optionalSize = h.u16_at(4 + 16);
  if (!sectionCount || !optionalSize)
    return std::nullopt;

  const std::uint64_t optionalAt = std::uint64_t{*peAt} + 4 + kFileHeaderSize;
  auto optional = file.Read(optionalAt, *optionalSize);
  if (!optional)
    return std::nullopt;
  ByteReader o(*optional);
  auto magic = o.u16_at(0);
  if (!magic)
    return std::nullopt;
  auto layout = LayoutFor(*magic);
  if (!layout)
    return std::nullopt;

  PeImage image;
  auto rvaCount = o.u32_at(layout->rvaCountAt);
  // Directory index 2 exists only when more than 2 directories are declared.
  if (rvaCount && *rvaCount > kResourceDirectoryIndex) {
    // A directory that the optional header does not hold in full counts as absent.
    if (auto rva = o.u32_at(layout->directoriesAt + 8 * kResourceDirectoryIndex)) {
      if (o.u32_at(layout->directoriesAt + 8 * kResourceDirectoryIndex + 4)) {
        image.resourceRva = *rva;
      }
    }
  }

  // The table starts right after the declared optional-header size. At most 65535 × 40 bytes are
  // asked for.
  auto table = file.Read(optionalAt + *optionalSize, kSectionHeaderSize * *sectionCount);
  if (!table)
    return std::nullopt;
  ByteReader t(*table);
  image.sections.reserve(*sectionCount);
  for (std::uint16_t i = 0; i < *sectionCount; ++i) {
    const std::uint64_t at = kSectionHeaderSize * i;
    // VirtualAddress, SizeOfRawData and PointerToRawData of section header i.
    auto virtualAddress = t.u32_at(at + 12);
    auto rawSize = t.u32_at(at + 16);
    auto rawOffset = t.u32_at(at + 20);
    if (!virtualAddress || !rawSize || !rawOffset)
      return std::nullopt;
    // Stored bytes that would run past the end of the file make the file unloadable.
    if (std::uint64_t{*rawOffset} + *rawSize > file.size())
      return std::nullopt;
    image.sections.push_back(PeSection{*virtualAddress, *rawSize, *rawOffset});
  }
  return image;
}

}  // namespace intake
