// Zero-filled memory mapped straight from the kernel, for the big tables of the digest index.
// A buffer of 2 MiB or more is aligned to 2 MiB and asks for transparent huge pages, so that
// random lookups across hundreds of megabytes do not also miss the TLB at every step.
#pragma once

#include <cstddef>

namespace reputation {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Maps `size` bytes; data() is null when the system refuses.
  explicit LargeBuffer(std::size_t size);
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  void* data() const { return data_; }
  // The bytes mapped (the size asked for, rounded up to whole pages).
  std::size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace reputation
