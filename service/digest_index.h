// An in-memory index of every digest in the store, for lookups that cost a few memory reads.
//
// An open-addressing hash table with linear probing, keyed by the 16 bytes of the MD5. Each
// 48-byte slot holds the digest, the number of its answer tail and its JSON-escaped name when
// the name is short (as virus names and most file names are); a longer name lives in an arena
// and the slot holds its reference. So a lookup of a digest with a short name reads one slot,
// one or two adjacent cache lines, instead of a slot and then a record elsewhere: under load
// these reads miss the caches, and a second, dependent miss costs as much as the first. Answer
// tails are interned per (source, verdict): the JSON text `","source":"...","db_stat":N}]` that
// ends every known answer, so a known answer is written by copying three pieces. The index is
// immutable once built, and safe to read from any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "large_buffer.h"
#include "record.h"

namespace reputation {

class DigestIndex {
 public:
  struct Hit {
    std::string_view escapedName;  // the name, JSON-escaped
    std::string_view tail;         // `","source":"...","db_stat":N}]`
    Verdict verdict = Verdict::kBad;
  };

  // Looks `md5` up; false when the index does not hold it.
  bool Find(const Md5& md5, Hit& hit) const;

  std::int64_t size() const { return size_; }
  // Bytes the index holds: slots, long names and tails.
  std::size_t memoryBytes() const;
  // The store's change mark the index was built at.
  std::uint64_t mark() const { return mark_; }

 private:
  friend class DigestIndexBuilder;

  // The longest escaped name kept in a slot.
  static constexpr std::size_t kInlineName = 27;
  static constexpr std::uint8_t kFarName = 0xFF;

  struct Slot {
    std::uint8_t md5[16];
    std::uint32_t tail;     // the tail's number + 1; 0: the slot is empty
    std::uint8_t nameSize;  // kFarName: `name` starts with the arena reference of the name
    char name[kInlineName];
  };
  static_assert(sizeof(Slot) == 48);
  struct Tail {
    std::string text;
    Verdict verdict;
  };

  // Arena chunks for long names: a name never straddles two.
  static constexpr unsigned kChunkBits = 22;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;

  std::size_t Home(const std::uint8_t* md5) const;

  LargeBuffer slotMemory_;
  Slot* slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::int64_t size_ = 0;
  std::vector<LargeBuffer> chunkMemory_;
  std::vector<char*> chunks_;
  std::size_t arenaBytes_ = 0;
  std::size_t lastChunkUsed_ = 0;
  std::vector<Tail> tails_;
  std::uint64_t mark_ = 0;
};

// Builds an index record by record, within a memory limit.
class DigestIndexBuilder {
 public:
  // `memoryLimit`: the most bytes the index may hold; Reserve and Add fail beyond it.
  explicit DigestIndexBuilder(std::size_t memoryLimit);

  // Sizes the table for `records` records; false when the table alone is over the limit.
  bool Reserve(std::int64_t records);
  // Adds a record (a digest added twice keeps its first record). False when the index would go
  // over the memory limit or past what 32-bit arena references reach.
  bool Add(const Md5& md5, Verdict verdict, std::string_view name, std::string_view source);

  // The bytes the index holds so far.
  std::size_t memoryBytes() const { return index_->memoryBytes(); }
  std::int64_t size() const { return index_->size_; }

  // The finished index, tagged with the store's change mark it reflects.
  std::unique_ptr<DigestIndex> Finish(std::uint64_t mark);

 private:
  bool Grow(std::size_t capacity);
  std::uint32_t TailOf(Verdict verdict, std::string_view source);
  // Finds the slot for `md5`: an empty one, or the one that holds it already (then false).
  bool Claim(const std::uint8_t* md5, DigestIndex::Slot*& slot);
  // Stores an escaped name longer than a slot holds; its arena reference in `reference`.
  bool AddFarName(std::string_view escaped, std::uint32_t& reference);

  std::size_t limit_;
  std::unique_ptr<DigestIndex> index_;
  // Tail numbers by source, per verdict; the last source looked up is kept at hand, since
  // imports store runs of records from one source.
  std::unordered_map<std::string, std::uint32_t> tailIds_[2];
  std::string lastSource_;
  Verdict lastVerdict_ = Verdict::kBad;
  std::uint32_t lastTail_ = 0;
  bool haveLast_ = false;
  std::string scratch_;
};

// The slots the table gets for `records` records (the load stays at most 3/4).
std::size_t DigestIndexCapacityFor(std::int64_t records);

}  // namespace reputation
