// The one bounds-checked reader through which every parser reads untrusted bytes.
//
// Reads never go past the end: a read that does not fit fails (returns std::nullopt or false)
// and leaves the position where it was. Offsets and sizes are checked in 64-bit arithmetic
// before they are used, so a hostile offset or count cannot wrap around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ == data_.size(); }
  std::span<const std::uint8_t> data() const { return data_; }

  // Moves to an absolute offset; false (position unchanged) when it lies past the end.
  bool seek(std::uint64_t offset) {
    if (offset > data_.size())
      return false;
    pos_ = static_cast<std::size_t>(offset);
    return true;
  }
  bool skip(std::uint64_t count) {
    if (count > remaining())
      return false;
    pos_ += static_cast<std::size_t>(count);
    return true;
  }

  std::optional<std::uint8_t> u8() { return read_le<std::uint8_t>(); }
  std::optional<std::uint16_t> u16() { return read_le<std::uint16_t>(); }
  std::optional<std::uint32_t> u32() { return read_le<std::uint32_t>(); }
  std::optional<std::uint64_t> u64() { return read_le<std::uint64_t>(); }
  std::optional<std::int16_t> i16() { return read_le<std::int16_t>(); }
  std::optional<std::int32_t> i32() { return read_le<std::int32_t>(); }
  std::optional<std::uint16_t> u16be() { return read_be<std::uint16_t>(); }
  std::optional<std::uint32_t> u32be() { return read_be<std::uint32_t>(); }

  // The next `count` bytes as a view into the data, advancing past them.
  std::optional<std::span<const std::uint8_t>> bytes(std::uint64_t count) {
    if (count > remaining())
      return std::nullopt;
    auto out = data_.subspan(pos_, static_cast<std::size_t>(count));
    pos_ += static_cast<std::size_t>(count);
    return out;
  }

  // A reader over [offset, offset + count) of the same data; nullopt when it does not fit.
  std::optional<ByteReader> slice(std::uint64_t offset, std::uint64_t count) const {
    if (offset > data_.size() || count > data_.size() - offset)
      return std::nullopt;
    return ByteReader(
        data_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
  }
  // The rest of the data from `offset` on.
  std::optional<ByteReader> slice_from(std::uint64_t offset) const {
    if (offset > data_.size())
      return std::nullopt;
    return ByteReader(data_.subspan(static_cast<std::size_t>(offset)));
  }

  // Reads without moving: value at an absolute offset.
  std::optional<std::uint8_t> u8_at(std::uint64_t offset) const {
    return peek_le<std::uint8_t>(offset);
  }
  std::optional<std::uint16_t> u16_at(std::uint64_t offset) const {
    return peek_le<std::uint16_t>(offset);
  }
  std::optional<std::uint32_t> u32_at(std::uint64_t offset) const {
    return peek_le<std::uint32_t>(offset);
  }

 private:
  template <typename T>
  std::optional<T> peek_le(std::uint64_t offset) const {
    if (offset > data_.size() || sizeof(T) > data_.size() - offset)
      return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      v |= static_cast<std::uint64_t>(data_[static_cast<std::size_t>(offset) + i]) << (8 * i);
    }
    return static_cast<T>(v);
  }
  template <typename T>
  std::optional<T> read_le() {
    auto v = peek_le<T>(pos_);
    if (v)
      pos_ += sizeof(T);
    return v;
  }
  template <typename T>
  std::optional<T> read_be() {
    if (sizeof(T) > remaining())
      return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v = (v << 8) | data_[pos_ + i];
    pos_ += sizeof(T);
    return static_cast<T>(v);
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};
