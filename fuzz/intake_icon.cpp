// Takes icon groups from arbitrary bytes read as an icon file and as a program or library,
// and writes what it finds as an icon file and a bitmap file. Nothing may read out of bounds,
// loop, allocate without bound or crash, whatever the directory, resource tree or images.
#include <cstddef>
#include <cstdint>
#include <span>

#include "intake/ico_writer.h"
#include "intake/icon_byte_source.h"
#include "intake/icon_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const intake::SpanByteSource source(std::span<const std::uint8_t>(data, size));
  for (auto kind : {intake::IconSourceKind::kIconFile, intake::IconSourceKind::kModule}) {
    for (int number : {1, 2}) {
      const intake::IconGroupResult group = intake::ReadIconGroupFrom(&source, kind, number);
      if (!group.icons)
        continue;
      if (group.groupCount < number || group.icons->empty())
        __builtin_trap();
      // The images together can never be larger than the bytes they were read from.
      const Bytes ico = intake::EncodeIconFile(*group.icons);
      if (ico.size() > 6 + 16 * group.icons->size() + size)
        __builtin_trap();
      (void)intake::EncodeBitmapFile(group.icons->front());
    }
  }
  return 0;
}
