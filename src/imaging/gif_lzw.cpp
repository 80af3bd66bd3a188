#include "imaging/gif_lzw.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace imaging {
namespace {

constexpr int kTableSize = 1 << kGifMaxCodeBits;

// The longest string a table entry can hold: each entry adds one index to an earlier one.
constexpr std::uint64_t kLongestString = kTableSize;

// At most how many indices `size` bytes of data can give with codes of at least `minBits` bits.
// The k-th code (counting from 0) yields at most k + 1 indices, since every code defines at
// most one entry, one index longer than the longest before it, and no string is longer than
// kLongestString. Used to size the output once without trusting the frame's stated size.
std::uint64_t OutputBound(std::size_t size, int minBits) {
  const std::uint64_t codes = std::uint64_t{size} * 8 / static_cast<std::uint64_t>(minBits);
  if (codes >= kLongestString)
    return codes * kLongestString;
  return codes * (codes + 1) / 2;
}

// Runs up to this long are copied element by element, cheaper than a call for most codes.
constexpr std::size_t kShortRun = 8;

// Copies `count` elements from `from` to `to` in `output`; the two runs do not overlap.
template <typename T>
void CopyRun(std::span<T> output, std::size_t from, std::size_t to, std::size_t count) {
  const std::span<const T> run = output.subspan(from, count);
  const std::span<T> destination = output.subspan(to, count);
  if (count <= kShortRun) {
    for (std::size_t i = 0; i < count; ++i)
      destination[i] = run[i];
    return;
  }
  std::memcpy(destination.data(), run.data(), count * sizeof(T));
}

// Decodes codes into `output`, up to its size, and returns how many elements it wrote; a root
// code `c` is written as rootValue(c).
//
// Every table entry's string is found in the output already written: an entry is the string
// of the code before it plus the first element of the code after it, and those two lie next to
// each other in the output. So an entry keeps only where that run starts and how long it is,
// and emitting a code copies the run. Roots are written directly.
template <typename T, typename RootValue>
std::size_t DecodeCodes(std::span<const std::uint8_t> data, int minCodeSize, std::span<T> output,
                        RootValue rootValue) {
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  const std::size_t room = output.size();

  // Where each entry's string starts in `output`, and its length. Roots are not kept here.
  // Left unset: an entry is only read once the codes have defined it (every code below
  // nextCode past the end code was defined since the last clear).
  std::array<std::size_t, kTableSize> runStart;
  std::array<std::uint16_t, kTableSize> runLength;

  // The code reader: codes of `codeBits` bits, least significant bit first.
  std::size_t nextByte = 0;
  std::uint32_t bitBuffer = 0;
  int bitsHeld = 0;

  int codeBits = minCodeSize + 1;
  int nextCode = endCode + 1;
  bool havePrevious = false;
  std::size_t previousStart = 0;  // where the previous code's string was written
  std::size_t previousLength = 0;
  std::size_t produced = 0;

  while (produced < room) {
    while (bitsHeld < codeBits) {
      if (nextByte >= data.size())
        return produced;
      bitBuffer |= static_cast<std::uint32_t>(data[nextByte]) << bitsHeld;
      ++nextByte;
      bitsHeld += 8;
    }
    const int code = static_cast<int>(bitBuffer & ((1u << codeBits) - 1u));
    bitBuffer >>= codeBits;
    bitsHeld -= codeBits;

    if (code == endCode)
      break;
    if (code == clearCode) {
      codeBits = minCodeSize + 1;
      nextCode = endCode + 1;
      havePrevious = false;
      continue;
    }
    if (!havePrevious) {
      if (code >= clearCode)
        break;  // the first code after a clear must be a root
      output[produced] = rootValue(code);
      previousStart = produced;
      previousLength = 1;
      ++produced;
      havePrevious = true;
      continue;
    }

    const bool defined = code < nextCode;
    if (!defined && !(code == nextCode && nextCode < kTableSize))
      break;  // beyond the table: the rest of the data cannot be trusted
    // The new entry: the previous string plus the first element of this code's string, which
    // is written right after it.
    if (nextCode < kTableSize) {
      const std::size_t n = static_cast<std::size_t>(nextCode);
      runStart[n] = previousStart;
      runLength[n] = static_cast<std::uint16_t>(previousLength + 1);
      ++nextCode;
    }

    if (code < clearCode) {
      output[produced] = rootValue(code);
      previousStart = produced;
      previousLength = 1;
      ++produced;
    } else {
      const std::size_t c = static_cast<std::size_t>(code);
      const std::size_t from = runStart[c];
      const std::size_t length = runLength[c];
      const std::size_t kept = std::min(length, room - produced);
      if (defined) {
        // An earlier run: it ends at or before `produced`, so the two do not overlap.
        CopyRun(output, from, produced, kept);
      } else {
        // The entry being defined: the previous string, which ends right here, then its own
        // first element.
        CopyRun(output, from, produced, std::min(previousLength, kept));
        if (kept > previousLength)
          output[produced + previousLength] = output[from];
      }
      previousStart = produced;
      previousLength = length;
      produced += kept;
    }
    if (nextCode == (1 << codeBits) && codeBits < kGifMaxCodeBits)
      ++codeBits;
  }
  return produced;
}

}  // namespace

std::size_t DecodeGifLzw(std::span<const std::uint8_t> data, int minCodeSize,
                         std::size_t pixelCount, std::vector<std::uint8_t>& out) {
  if (minCodeSize < 1 || minCodeSize >= kGifMaxCodeBits)
    return 0;
  const std::size_t start = out.size();
  const std::size_t room = static_cast<std::size_t>(
      std::min<std::uint64_t>(pixelCount, OutputBound(data.size(), minCodeSize + 1)));
  out.resize(start + room);
  const std::size_t produced =
      DecodeCodes(data, minCodeSize, std::span<std::uint8_t>(out).subspan(start, room),
                  [](int code) { return static_cast<std::uint8_t>(code); });
  out.resize(start + produced);
  return produced;
}

std::size_t DecodeGifLzwColours(std::span<const std::uint8_t> data, int minCodeSize,
                                std::span<const Pixel, 256> palette, std::span<Pixel> out) {
  if (minCodeSize < 1 || minCodeSize >= kGifMaxCodeBits)
    return 0;
  return DecodeCodes(data, minCodeSize, out,
                     [palette](int code) { return palette[static_cast<std::uint8_t>(code)]; });
}

}  // namespace imaging
