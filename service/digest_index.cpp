/*
 * Builds and queries an open-addressing hash table that maps MD5 digests to preformatted pieces of
 * a lookup reply. DigestIndexBuilder grows the slot array within a byte limit and claims one slot
 * per new digest by linear probing. It stores each JSON-escaped name inline in its slot or as a
 * varint-prefixed record in large chunks, and shares one tail string per verdict and source.
 * Finish hands out the built DigestIndex and starts a fresh one; Find then probes from the same
 * home slot and returns views into slots, chunks and tails. A slot is empty while its tail field
 * is zero.
 */
#include "digest_index.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "answers.h"

namespace reputation {
namespace {

// Digests of real files are random, but lists written by hand or by tests are not (counting
// digests share their first bytes): both halves are folded and multiplied so that every bit
// of the digest moves the slot.
std::uint64_t HashOf(const std::uint8_t* md5) {
  std::uint64_t low;
  std::uint64_t high;
  std::memcpy(&low, md5, 8);
  // The halves are read in host byte order; only consistency between Home calls matters.
  std::memcpy(&high, md5 + 8, 8);
  return (low + high * 0x9E3779B97F4A7C15ull) * 0xD6E8FEB86659FD93ull;
}

// Maps a 64-bit hash onto [0, capacity) by its high bits, for any capacity.
std::size_t Scale(std::uint64_t hash, std::size_t capacity) {
  __extension__ using Wide = unsigned __int128;
  // Takes the high 64 bits of hash times capacity: hash 2^63 with capacity 1000 gives slot 500.
  return static_cast<std::size_t>((static_cast<Wide>(hash) * capacity) >> 64);
}

void PutVarint(char*& out, std::uint64_t value) {
  // Seven bits per byte, low bits first, with the high bit set on every byte but the last: 300 is
  // written as 0xAC 0x02.
  while (value >= 0x80) {
    *out++ = static_cast<char>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<char>(value);
}

// Reads what PutVarint wrote; records are written by the builder only, so they are well formed.
std::uint64_t GetVarint(const char*& in) {
  // Leaves `in` just past the varint, so the caller's pointer lands on the name bytes.
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80)
      return value;
  }
}

// ceil(64 / 7) = 10 bytes holds any 64-bit value.
constexpr std::size_t kMaxVarint = 10;

}  // namespace

std::size_t DigestIndexCapacityFor(std::int64_t records) {
  // The capacity is n + n/3 + 16: 300 records give 416 slots, a load of about 0.72, under Add's
  // three-quarter limit. A negative count is treated as 0, which gives 16.
  const auto n = static_cast<std::size_t>(records < 0 ? 0 : records);
  return n + n / 3 + 16;
}

std::size_t DigestIndex::Home(const std::uint8_t* md5) const {
  return Scale(HashOf(md5), capacity_);
}

bool DigestIndex::Find(const Md5& md5, Hit& hit) const {
  // Probes linearly from the home slot, wrapping at the end; an empty slot means the digest is
  // absent.
  std::size_t i = Home(md5.data());
  for (;;) {
    const Slot& slot = slots_[i];
    if (slot.tail == 0)
      return false;
    if (std::memcmp(slot.md5, md5.data(), 16) == 0) {
      // kFarName means slot.name holds a 4-byte reference instead of text: the chunk number in the
      // high bits and the offset in the low kChunkBits bits.
      if (slot.nameSize != kFarName) {
        hit.escapedName = std::string_view(slot.name, slot.nameSize);
      } else {
        std::uint32_t reference;
        std::memcpy(&reference, slot.name, sizeof reference);
        const char* record = chunks_[reference >> kChunkBits] + (reference & (kChunkSize - 1));
        const auto nameSize = static_cast<std::size_t>(GetVarint(record));
        hit.escapedName = std::string_view(record, nameSize);
      }
      // Tails are stored as id + 1, so that zero can mark an empty slot.
      const Tail& tail = tails_[slot.tail - 1];
      hit.tail = tail.text;
      hit.verdict = tail.verdict;
      return true;
    }
    if (++i == capacity_)
      i = 0;
  }
}

std::size_t DigestIndex::memoryBytes() const {
  // Counts the slot mapping, the chunk pointer table, the tail entries, all chunk bytes and each
  // tail string's capacity; the builder's limit checks rely on this sum.
  std::size_t bytes =
      slotMemory_.size() + chunks_.size() * sizeof(chunks_[0]) + tails_.size() * sizeof(Tail);
  bytes += arenaBytes_;
  for (const Tail& tail : tails_)
    bytes += tail.text.capacity();
  return bytes;
}

DigestIndexBuilder::DigestIndexBuilder(std::size_t memoryLimit)
    : limit_(memoryLimit), index_(std::make_unique<DigestIndex>()) {}

bool DigestIndexBuilder::Reserve(std::int64_t records) {
  const std::size_t capacity = DigestIndexCapacityFor(records);
  // An index already large enough needs no growth, and Reserve reports success.
  if (capacity <= index_->capacity_)
    return true;
  return Grow(capacity);
}

bool DigestIndexBuilder::Grow(std::size_t capacity) {
  DigestIndex& index = *index_;
  const std::size_t bytes = capacity * sizeof(DigestIndex::Slot);
  // The limit check counts the new slot array in place of the current one.
  if (bytes + index.memoryBytes() - index.slotMemory_.size() > limit_)
    return false;
  LargeBuffer memory(bytes);
  // A failed allocation leaves the index untouched and reports false.
  if (memory.data() == nullptr)
    return false;
  // The mapping comes zero-filled: every slot is empty.
  LargeBuffer oldMemory = std::exchange(index.slotMemory_, std::move(memory));
  const DigestIndex::Slot* old = index.slots_;
  const std::size_t oldCapacity = index.capacity_;
  index.slots_ = static_cast<DigestIndex::Slot*>(index.slotMemory_.data());
  index.capacity_ = capacity;
  // Rehashes each occupied old slot at its home in the new capacity; the old digests are distinct,
  // so Claim always finds an empty slot.
  for (std::size_t i = 0; i < oldCapacity; ++i) {
    DigestIndex::Slot* slot;
    if (old[i].tail != 0 && Claim(old[i].md5, slot))
      *slot = old[i];
  }
  return true;
}

// Returns true with `slot` at an empty slot for a new digest, or false with `slot` at the existing
// entry. It needs at least one empty slot to end.
bool DigestIndexBuilder::Claim(const std::uint8_t* md5, DigestIndex::Slot*& slot) {
  DigestIndex& index = *index_;
  std::size_t i = index.Home(md5);
  for (;;) {
    slot = &index.slots_[i];
    if (slot->tail == 0)
      return true;
    if (std::memcmp(slot->md5, md5, 16) == 0)
      return false;
    if (++i == index.capacity_)
      i = 0;
  }
}

std::uint32_t DigestIndexBuilder::TailOf(Verdict verdict, std::string_view source) {
  // Fast path for consecutive records of the same verdict and source, as imports usually give
  // them.
  if (haveLast_ && verdict == lastVerdict_ && source == lastSource_)
    return lastTail_;
  auto& ids = tailIds_[verdict == Verdict::kGood ? 0 : 1];
  auto found = ids.find(std::string(source));
  std::uint32_t id;
  if (found != ids.end()) {
    id = found->second;
  } else {
    // A new pair gets the next index in tails_ and its JSON tail text, ending in db_stat 2 or 3.
    id = static_cast<std::uint32_t>(index_->tails_.size());
    std::string text = "\",\"source\":\"";
    AppendJsonEscaped(text, source);
    text += verdict == Verdict::kGood ? "\",\"db_stat\":2}]" : "\",\"db_stat\":3}]";
    index_->tails_.push_back({std::move(text), verdict});
    ids.emplace(std::string(source), id);
  }
  lastSource_.assign(source);
  lastVerdict_ = verdict;
  lastTail_ = id;
  haveLast_ = true;
  return id;
}

bool DigestIndexBuilder::Add(const Md5& md5, Verdict verdict, std::string_view name,
                             std::string_view source) {
  DigestIndex& index = *index_;
  // Grows before the new record would push the load past three quarters: with capacity 16 and 12
  // records, 13 * 4 = 52 > 48, so it grows to 48. False comes only from the memory limit; a
  // duplicate returns true.
  if ((index.size_ + 1) * 4 > static_cast<std::int64_t>(index.capacity_) * 3 &&
      !Grow(2 * index.capacity_ + 16)) {
    return false;
  }
  DigestIndex::Slot* slot;
  if (!Claim(md5.data(), slot))
    return true;  // already held: the first record stays
  scratch_.clear();
  AppendJsonEscaped(scratch_, name);
  // Names are escaped once here, so Find can return text ready for the reply. Short ones live in
  // the slot with their length in nameSize.
  if (scratch_.size() <= DigestIndex::kInlineName) {
    slot->nameSize = static_cast<std::uint8_t>(scratch_.size());
    std::memcpy(slot->name, scratch_.data(), scratch_.size());
  } else {
    std::uint32_t reference;
    if (!AddFarName(scratch_, reference))
      return false;
    slot->nameSize = DigestIndex::kFarName;
    std::memcpy(slot->name, &reference, sizeof reference);
  }
  std::memcpy(slot->md5, md5.data(), 16);
  // Filled last: a slot is taken once its tail is set.
  slot->tail = TailOf(verdict, source) + 1;
  // size_ counts distinct digests only.
  ++index.size_;
  return true;
}

bool DigestIndexBuilder::AddFarName(std::string_view escaped, std::uint32_t& reference) {
  DigestIndex& index = *index_;
  // Sizes the record with the longest possible varint, so the room check never underestimates.
  const std::size_t recordSize = kMaxVarint + escaped.size();
  // Room in the last chunk, or a new chunk: a normal one, or one of its own for a name too
  // long for a normal chunk (placed at its start, where its reference fits).
  constexpr std::size_t kMaxChunks = std::size_t{1} << (32 - DigestIndex::kChunkBits);
  const auto addChunk = [&](std::size_t size) {
    // Caps the chunk count so the chunk number fits in the reference's high bits, and keeps the
    // new chunk within the memory limit.
    if (index.chunks_.size() + 1 > kMaxChunks || memoryBytes() + size > limit_)
      return false;
    LargeBuffer memory(size);
    if (memory.data() == nullptr)
      return false;
    index.chunks_.push_back(static_cast<char*>(memory.data()));
    index.arenaBytes_ += memory.size();
    index.chunkMemory_.push_back(std::move(memory));
    index.lastChunkUsed_ = 0;
    return true;
  };
  // Opens a chunk when there is none yet or when the record does not fit in the last one.
  if ((index.chunks_.empty() || index.lastChunkUsed_ + recordSize > DigestIndex::kChunkSize) &&
      !addChunk(std::max(recordSize, DigestIndex::kChunkSize))) {
    return false;
  }
  const std::size_t chunk = index.chunks_.size() - 1;
  char* start = index.chunks_[chunk] + index.lastChunkUsed_;
  char* out = start;
  PutVarint(out, escaped.size());
  std::memcpy(out, escaped.data(), escaped.size());
  out += escaped.size();
  // For chunk 2 at offset 100 this is (2 << kChunkBits) | 100.
  reference = static_cast<std::uint32_t>((chunk << DigestIndex::kChunkBits) | index.lastChunkUsed_);
  // Advances by the bytes actually written, since the varint is usually shorter than kMaxVarint.
  index.lastChunkUsed_ += static_cast<std::size_t>(out - start);
  // An oversized name fills its chunk: the next name starts a new one.
  if (index.lastChunkUsed_ > DigestIndex::kChunkSize)
    index.lastChunkUsed_ = DigestIndex::kChunkSize;
  return true;
}

std::unique_ptr<DigestIndex> DigestIndexBuilder::Finish(std::uint64_t mark) {
  // Stamps the mark on the finished index and hands it out. The builder then starts over with an
  // empty index while keeping its limit.
  index_->mark_ = mark;
  auto done = std::move(index_);
  index_ = std::make_unique<DigestIndex>();
  return done;
}

}  // namespace reputation
