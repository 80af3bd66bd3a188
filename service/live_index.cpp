/*
 * Runs a background thread that polls the store's change mark, withdraws a stale index, rebuilds
 * it from a full record scan and publishes it through the atomic current_. Readers pin it by
 * storing it in a per-thread hazard slot, and Retire frees a replaced index only once no slot
 * holds it. Imports of this process call Invalidate through the store's listener, which bumps
 * invalidations_ under publishMutex_ so a build spanning the import discards its result.
 */
#include "live_index.h"

#include <algorithm>
#include <cstdio>

namespace reputation {
namespace {

using Clock = std::chrono::steady_clock;

std::string Mebibytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
  return text;
}

// Feeds the store's records to the builder until it is full or the index is stopping.
class BuildVisitor final : public RecordVisitor {
 public:
  BuildVisitor(DigestIndexBuilder& builder, const std::atomic<bool>& stopping)
      : builder_(builder), stopping_(stopping) {}

  bool Expect(std::int64_t records) override {
    expected = records;
    if (!builder_.Reserve(records)) {
      full = true;
      return false;
    }
    return true;
  }

  bool Visit(const Md5& md5, Verdict verdict, std::string_view name,
             std::string_view source) override {
    // The stop flag is read once every 65536 records, ending the scan promptly on shutdown at
    // little cost.
    if ((++visited & 0xFFFF) == 0 && stopping_.load(std::memory_order_relaxed))
      return false;
    if (!builder_.Add(md5, verdict, name, source)) {
      full = true;
      return false;
    }
    return true;
  }

  std::int64_t expected = 0;
  std::int64_t visited = 0;
  bool full = false;

 private:
  DigestIndexBuilder& builder_;
  const std::atomic<bool>& stopping_;
};

}  // namespace

LiveIndex::Pin::Pin(const LiveIndex& live) : hazard_(live.HazardOfThisThread()) {
  const DigestIndex* index = live.current_.load(std::memory_order_acquire);
  // The hazard is set before the second read: an index still current after it cannot be freed
  // until the hazard is cleared.
  for (;;) {
    hazard_.store(index, std::memory_order_seq_cst);
    const DigestIndex* again = live.current_.load(std::memory_order_seq_cst);
    if (again == index)
      break;
    index = again;
  }
  index_ = index;
}

LiveIndex::Pin::~Pin() {
  hazard_.store(nullptr, std::memory_order_release);
}

LiveIndex::LiveIndex(Store& store, LiveIndexOptions options)
    : store_(store), options_(std::move(options)) {
  store_.SetImportListener([this] { Invalidate(); });
  thread_ = std::thread([this] { Run(); });
}

LiveIndex::~LiveIndex() {
  // Clearing the listener first keeps imports from calling Invalidate while the thread stops.
  store_.SetImportListener({});
  {
    std::lock_guard lock(wakeMutex_);
    // Setting stopping_ under wakeMutex_ keeps Run from checking its predicate and then missing
    // the notify.
    stopping_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_all();
  thread_.join();
  // No reader remains at this point, so the last index is deleted without checking hazards.
  delete current_.load();
}

std::atomic<const DigestIndex*>& LiveIndex::HazardOfThisThread() const {
  struct Cached {
    std::uint64_t owner = 0;
    Hazard* hazard = nullptr;
  };
  thread_local Cached cached;
  // id_ differs for each LiveIndex, so a cache left from another LiveIndex is never reused; the
  // deque keeps slot addresses stable as slots are added.
  if (cached.owner != id_) {
    std::lock_guard lock(hazardsMutex_);
    Hazard*& hazard = hazardOf_[std::this_thread::get_id()];
    if (hazard == nullptr)
      hazard = &hazards_.emplace_back();
    cached = {id_, hazard};
  }
  return cached.hazard->pointer;
}

void LiveIndex::Run() {
  for (;;) {
    // Step runs before the first wait, so building starts as soon as the thread does.
    Step();
    std::unique_lock lock(wakeMutex_);
    wake_.wait_for(lock, options_.pollPeriod,
                   [&] { return stopping_.load(std::memory_order_relaxed) || wakeRequested_; });
    wakeRequested_ = false;
    if (stopping_.load(std::memory_order_relaxed))
      return;
  }
}

void LiveIndex::Step() {
  // Being over the limit is final: no further build is tried for the life of this LiveIndex.
  if (overLimit_.load(std::memory_order_relaxed))
    return;
  std::uint64_t mark = 0;
  if (Status s = store_.ChangeMark(mark); !s.ok) {
    // Changes cannot be seen: the store answers until they can.
    Publish(nullptr);
    // markFailing_ limits the notice to the first failure of a run of failures.
    if (!markFailing_)
      Notice("index: withdrawn, the database cannot tell its changes: " + s.message);
    markFailing_ = true;
    return;
  }
  markFailing_ = false;
  if (const DigestIndex* index = current_.load(std::memory_order_acquire)) {
    if (index->mark() == mark)
      return;
    Publish(nullptr);
  }
  // retryAt_ is set only by a failed scan, so a stale index is withdrawn at once while its rebuild
  // may wait out the retry period.
  if (Clock::now() < retryAt_)
    return;
  Build(mark);
}

void LiveIndex::Build(std::uint64_t mark) {
  std::uint64_t invalidations;
  {
    std::lock_guard lock(publishMutex_);
    // The snapshot is taken before the scan; if Invalidate runs meanwhile the counters differ at
    // publication and the new index is dropped.
    invalidations = invalidations_;
  }
  const auto start = Clock::now();
  DigestIndexBuilder builder(options_.memoryLimit);
  BuildVisitor visitor(builder, stopping_);
  const Status scanned = store_.ScanRecords(visitor);
  if (stopping_.load(std::memory_order_relaxed))
    return;
  if (visitor.full) {
    overLimit_.store(true, std::memory_order_release);
    // Reserve can fail before any record is visited and Add partway through, so the larger count
    // is reported.
    const std::int64_t records = std::max(visitor.expected, visitor.visited);
    Notice("index: " + std::to_string(records) + " digests need more than the index memory of " +
           Mebibytes(options_.memoryLimit) + "; lookups go to the database");
    return;
  }
  if (!scanned.ok) {
    retryAt_ = Clock::now() + options_.retryPeriod;
    Notice("index: cannot read the database (" + scanned.message + "); lookups go to it");
    return;
  }
  std::unique_ptr<DigestIndex> index = builder.Finish(mark);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // An import that committed during the scan may be missing from it: the next step rebuilds.
  std::uint64_t after = 0;
  if (!store_.ChangeMark(after).ok || after != mark)
    return;
  // Read before publishing: once current, an import may withdraw and free the index.
  const auto records = static_cast<double>(index->size());
  const auto bytes = index->memoryBytes();
  const DigestIndex* old;
  {
    std::lock_guard lock(publishMutex_);
    if (invalidations != invalidations_)
      return;
    old = current_.exchange(index.release(), std::memory_order_seq_cst);
  }
  // Retire runs outside publishMutex_, so waiting on readers does not block Publish.
  Retire(old);
  char text[160];
  std::snprintf(text, sizeof text,
                "index: %.0f digests in %s (%.1f MiB per million), built in %.1f s", records,
                Mebibytes(bytes).c_str(),
                static_cast<double>(bytes) / 1048576.0 / std::max(1e-6, records / 1e6), seconds);
  builds_.fetch_add(1, std::memory_order_release);
  Notice(text);
}

void LiveIndex::Invalidate() {
  {
    std::lock_guard lock(publishMutex_);
    ++invalidations_;
  }
  // The index is withdrawn before the thread is woken, so lookups go to the store before the
  // import's commit returns.
  Publish(nullptr);
  {
    std::lock_guard lock(wakeMutex_);
    wakeRequested_ = true;
  }
  wake_.notify_all();
}

void LiveIndex::Publish(const DigestIndex* index) {
  const DigestIndex* old;
  {
    std::lock_guard lock(publishMutex_);
    old = current_.exchange(index, std::memory_order_seq_cst);
  }
  // Republishing the same pointer must not free it.
  if (old != index)
    Retire(old);
}

void LiveIndex::Retire(const DigestIndex* old) {
  if (old == nullptr)
    return;
  // Readers pin for the time of one lookup: wait for those that still hold the old index.
  for (;;) {
    bool held = false;
    {
      std::lock_guard lock(hazardsMutex_);
      for (const Hazard& hazard : hazards_)
        held = held || hazard.pointer.load(std::memory_order_seq_cst) == old;
    }
    if (!held)
      break;
    // Checks every 50 microseconds until no hazard slot holds the old index.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  delete old;
}

void LiveIndex::Notice(const std::string& line) const {
  if (options_.notice)
    options_.notice(line);
}

}  // namespace reputation
