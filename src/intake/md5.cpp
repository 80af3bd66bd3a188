#include "intake/md5.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "platform/files.h"
#include "platform/md5.h"

namespace intake {
namespace {

// Large enough that system calls cost little, small enough to stay in the CPU's caches.
constexpr std::size_t kChunkSize = 256 * 1024;

Text HexOf(const platform::Md5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text out;
  out.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

}  // namespace

Text Md5Hex(const Bytes& bytes) {
  platform::Md5 md5;
  md5.Update(bytes);
  const std::optional<platform::Md5Digest> digest = md5.Finish();
  return digest ? HexOf(*digest) : Text{};
}

std::optional<FileDigest> DigestFile(const Text& path) {
  const std::unique_ptr<platform::ReadableFile> file =
      platform::ReadableFile::Open(path, platform::ReadPattern::kSequential);
  if (!file)
    return std::nullopt;
  // The length the file has now is what is digested: bytes appended meanwhile (a download in
  // progress) are left out, and a file that reports no length (those of /proc) is empty.
  const std::uint64_t length = file->size();
  std::uint64_t left = length;
  std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[kChunkSize]);
  if (!chunk)
    return std::nullopt;
  platform::Md5 md5;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkSize));
    const std::int64_t n = file->Read(std::span<std::uint8_t>(chunk.get(), want));
    if (n < 0)
      return std::nullopt;
    if (n == 0)
      break;
    if (!md5.Update(std::span<const std::uint8_t>(chunk.get(), static_cast<std::size_t>(n))))
      return std::nullopt;
    left -= static_cast<std::uint64_t>(n);
  }
  const std::optional<platform::Md5Digest> digest = md5.Finish();
  if (!digest)
    return std::nullopt;
  return FileDigest{HexOf(*digest), length};
}

std::optional<Text> Md5OfFile(const Text& path) {
  std::optional<FileDigest> digest = DigestFile(path);
  if (!digest)
    return std::nullopt;
  return std::move(digest->md5);
}

}  // namespace intake
