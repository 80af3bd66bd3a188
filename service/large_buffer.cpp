/*
 * Maps anonymous, zero-filled memory of at least the asked size and unmaps it in the destructor or
 * on move-assignment; a move empties the source, so one owner alone unmaps. Requests of 2 MiB or
 * more are rounded to whole huge pages and aligned to one.
 */
#include "large_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace reputation {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t size, std::size_t unit) {
  return (size + unit - 1) / unit * unit;
}

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) {
  if (size == 0)
    return;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const bool huge = size >= kHugePage;
  const std::size_t length = RoundUp(size, huge ? kHugePage : page);
  // A huge-page buffer is cut out of a mapping one huge page longer, at an aligned address.
  const std::size_t mapped = huge ? length + kHugePage : length;
  void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED)
    return;
  auto* start = static_cast<char*>(map);
  if (huge) {
    const auto address = reinterpret_cast<std::uintptr_t>(map);
    // head is the distance to the next 2 MiB boundary: a mapping starting 1.5 MiB past one gives
    // head 0.5 MiB and a trimmed tail of 1.5 MiB, leaving exactly length aligned bytes.
    const std::size_t head = RoundUp(address, kHugePage) - address;
    if (head != 0)
      munmap(start, head);
    if (kHugePage - head != 0)
      munmap(start + head + length, kHugePage - head);
    start += head;
    // Only advice: without huge pages the buffer works the same, a little slower.
    madvise(start, length, MADV_HUGEPAGE);
  }
  data_ = start;
  size_ = length;
}

LargeBuffer::~LargeBuffer() {
  if (data_ != nullptr)
    munmap(data_, size_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr)
      munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace reputation
