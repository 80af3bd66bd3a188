#include "imaging/gif_lzw.h"

#include <array>
#include <memory>

namespace imaging {
namespace {

constexpr int kTableSize = 1 << kGifMaxCodeBits;

// Reads codes of a given width, least significant bit first, from a byte string.
class CodeReader {
 public:
  explicit CodeReader(std::span<const std::uint8_t> data) : data_(data) {}

  // The next code of `bits` bits; -1 when the data has fewer bits left.
  int Next(int bits) {
    while (held_ < bits) {
      if (next_ >= data_.size())
        return -1;
      buffer_ |= static_cast<std::uint32_t>(data_[next_]) << held_;
      ++next_;
      held_ += 8;
    }
    const int code = static_cast<int>(buffer_ & ((1u << bits) - 1u));
    buffer_ >>= bits;
    held_ -= bits;
    return code;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t next_ = 0;
  std::uint32_t buffer_ = 0;
  int held_ = 0;
};

// The string table: each entry is a shorter entry plus one last index.
struct StringTable {
  std::array<std::uint16_t, kTableSize> prefix{};
  std::array<std::uint8_t, kTableSize> last{};
  std::array<std::uint8_t, kTableSize> first{};
  std::array<std::uint16_t, kTableSize> length{};
};

}  // namespace

std::size_t DecodeGifLzw(std::span<const std::uint8_t> data, int minCodeSize,
                         std::size_t pixelCount, std::vector<std::uint8_t>& out) {
  if (minCodeSize < 1 || minCodeSize >= kGifMaxCodeBits)
    return 0;
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;

  auto table = std::make_unique<StringTable>();
  for (int code = 0; code < clearCode; ++code) {
    table->prefix[static_cast<std::size_t>(code)] = 0;
    table->last[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
    table->first[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
    table->length[static_cast<std::size_t>(code)] = 1;
  }

  CodeReader reader(data);
  int codeBits = minCodeSize + 1;
  int nextCode = endCode + 1;
  int previous = -1;
  const std::size_t start = out.size();
  std::size_t produced = 0;

  // Appends the string of `code` (whose length is known) to the output, cut at pixelCount.
  auto emit = [&](int code) {
    const std::size_t length = table->length[static_cast<std::size_t>(code)];
    const std::size_t room = pixelCount - produced;
    const std::size_t kept = length < room ? length : room;
    out.resize(start + produced + kept);
    // Walk from the last index backwards; skip the part that falls beyond pixelCount.
    std::size_t position = length;
    int walk = code;
    while (position > 0) {
      --position;
      if (position < kept) {
        out[start + produced + position] = table->last[static_cast<std::size_t>(walk)];
      }
      walk = table->prefix[static_cast<std::size_t>(walk)];
    }
    produced += kept;
  };

  while (produced < pixelCount) {
    const int code = reader.Next(codeBits);
    if (code < 0 || code == endCode)
      break;
    if (code == clearCode) {
      codeBits = minCodeSize + 1;
      nextCode = endCode + 1;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code >= clearCode)
        break;  // the first code after a clear must be a root
      emit(code);
      previous = code;
      continue;
    }
    const std::size_t p = static_cast<std::size_t>(previous);
    if (code < nextCode) {
      if (nextCode < kTableSize) {
        const std::size_t n = static_cast<std::size_t>(nextCode);
        table->prefix[n] = static_cast<std::uint16_t>(previous);
        table->last[n] = table->first[static_cast<std::size_t>(code)];
        table->first[n] = table->first[p];
        table->length[n] = static_cast<std::uint16_t>(table->length[p] + 1);
        ++nextCode;
      }
      emit(code);
    } else if (code == nextCode && nextCode < kTableSize) {
      // The string being defined: the previous string plus its own first index.
      const std::size_t n = static_cast<std::size_t>(nextCode);
      table->prefix[n] = static_cast<std::uint16_t>(previous);
      table->last[n] = table->first[p];
      table->first[n] = table->first[p];
      table->length[n] = static_cast<std::uint16_t>(table->length[p] + 1);
      ++nextCode;
      emit(code);
    } else {
      break;  // beyond the table: the rest of the data cannot be trusted
    }
    previous = code;
    if (nextCode == (1 << codeBits) && codeBits < kGifMaxCodeBits)
      ++codeBits;
  }
  return produced;
}

}  // namespace imaging
