// Stand-in OS services for a system without its own implementation yet (the core's compile
// check for Windows): every file call fails, as a value.
#include "platform/files.h"

namespace platform {

struct ReadableFile::Handle {};

ReadableFile::ReadableFile(std::unique_ptr<Handle> handle, std::uint64_t size)
    : handle_(std::move(handle)), size_(size) {}

ReadableFile::~ReadableFile() = default;

std::unique_ptr<ReadableFile> ReadableFile::Open(const Text&, ReadPattern) {
  return nullptr;
}

std::int64_t ReadableFile::Read(std::span<std::uint8_t>) {
  return -1;
}

bool ReadableFile::ReadAt(std::uint64_t, std::span<std::uint8_t>) const {
  return false;
}

std::optional<PathEntry> LookUpPath(const Text&) {
  return std::nullopt;
}

std::vector<Text> FolderEntries(const Text&) {
  return {};
}

bool ReplaceFileAtomically(const Text&, std::span<const std::uint8_t>) {
  return false;
}

bool EnsurePrivateFolder(const Text&) {
  return false;
}

}  // namespace platform
