// Random access to the bytes of an icon source: a file on disk or a buffer in memory.
//
// Icon sources can be large programs of which only a few kilobytes are read, so the readers
// ask for the pieces they need instead of holding the whole file. Every piece is checked to
// lie inside the source (in 64-bit arithmetic) before anything is allocated, so a piece can
// never be larger than the source itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "common/types.h"
#include "platform/files.h"

namespace intake {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // The `count` bytes at `offset`; nullopt when they do not lie inside the source or cannot
  // be read.
  std::optional<Bytes> Read(std::uint64_t offset, std::uint64_t count) const;

 protected:
  // Fills `out` from `offset`; the range has already been checked against size().
  virtual bool ReadChecked(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// A view of bytes held by the caller, which must outlive the source.
class SpanByteSource final : public ByteSource {
 public:
  explicit SpanByteSource(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint64_t size() const override { return data_.size(); }

 protected:
  bool ReadChecked(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> data_;
};

// A regular file opened for reading (a GB18030 path); the size is taken once, when it is opened.
// Opening refuses anything but a regular file (a folder, a pipe or a device would block or never
// end).
class FileByteSource final : public ByteSource {
 public:
  static std::unique_ptr<FileByteSource> Open(const Text& path);
  std::uint64_t size() const override { return file_->size(); }

 protected:
  bool ReadChecked(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  explicit FileByteSource(std::unique_ptr<platform::ReadableFile> file) : file_(std::move(file)) {}
  std::unique_ptr<platform::ReadableFile> file_;
};

}  // namespace intake
