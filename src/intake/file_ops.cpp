#include "intake/file_ops.h"

#include <memory>
#include <new>
#include <stdexcept>

#include "platform/files.h"

namespace intake {
namespace {

// Reads a regular file whole when its length is at most `max_size`. A length of 0 gives empty
// bytes; a file that shrinks meanwhile gives what arrived.
std::optional<Bytes> ReadRegularFile(const Text& path, std::uint64_t max_size) {
  const std::unique_ptr<platform::ReadableFile> file =
      platform::ReadableFile::Open(path, platform::ReadPattern::kSequential);
  if (!file || file->size() > max_size)
    return std::nullopt;
  Bytes out;
  try {
    out.resize(static_cast<std::size_t>(file->size()));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  std::size_t got = 0;
  while (got < out.size()) {
    const std::int64_t n = file->Read(std::span<std::uint8_t>(out).subspan(got));
    if (n < 0)
      return std::nullopt;
    if (n == 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

}  // namespace

Bytes ReadWholeFile(const Text& path) {
  auto bytes = ReadRegularFile(path, UINT64_MAX);
  return bytes ? std::move(*bytes) : Bytes{};
}

std::optional<Bytes> ReadFileUpTo(const Text& path, std::uint64_t max_size) {
  return ReadRegularFile(path, max_size);
}

std::int64_t FileSizeOf(const Text& path) {
  const std::optional<platform::PathEntry> entry = platform::LookUpPath(path);
  if (!entry)
    return -1;
  return entry->folder ? 0 : entry->size;
}

}  // namespace intake
