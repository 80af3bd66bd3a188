// FileByteSource on the platform's file service.
#include "intake/icon_byte_source.h"

namespace intake {

// Returns null when the platform cannot open the path. The constructor is private, so Open is the
// only way to make one.
std::unique_ptr<FileByteSource> FileByteSource::Open(const Text& path) {
  std::unique_ptr<platform::ReadableFile> file = platform::ReadableFile::Open(path);
  if (!file)
    return nullptr;
  return std::unique_ptr<FileByteSource>(new FileByteSource(std::move(file)));
}

// Read has already bounded the range against the size taken at opening.
bool FileByteSource::ReadChecked(std::uint64_t offset, std::span<std::uint8_t> out) const {
  return file_->ReadAt(offset, out);
}

}  // namespace intake
