// Keeps a DigestIndex of the store current, for the request threads to read without locks.
//
// A thread of its own builds the index from a scan of the store when it starts, then asks the
// store for its change mark every poll period (100 ms): when an import has committed since the
// index was built, by this process or another, the index is withdrawn and built again.
// An import committed by this process withdraws it at once, before its commit returns. While
// there is no index (building, withdrawn, over the memory limit, or the store failing),
// lookups go to the store as before, so every answer is as fresh as the store's.
//
// Readers pin the current index with a hazard pointer: a store to a slot of their own and a
// second read of the current pointer, no lock and no shared counter. An index withdrawn is
// freed once no slot holds it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "digest_index.h"
#include "store.h"

namespace reputation {

struct LiveIndexOptions {
  // The most memory the index may take; a store that needs more is served from the database.
  std::size_t memoryLimit = std::size_t{1024} << 20;
  std::chrono::milliseconds pollPeriod{100};
  // After a failed build (the store failing), the next try waits this long.
  std::chrono::milliseconds retryPeriod{5000};
  // Receives one line for each event worth logging (index built, over the limit, failures).
  std::function<void(const std::string&)> notice;
};

class LiveIndex {
 public:
  // Starts building at once. The store must outlive the LiveIndex.
  LiveIndex(Store& store, LiveIndexOptions options);
  // Every reader must be done (the server stopped) before the LiveIndex goes.
  ~LiveIndex();
  LiveIndex(const LiveIndex&) = delete;
  LiveIndex& operator=(const LiveIndex&) = delete;

  // The current index, held for the lifetime of the pin; null when there is none. A thread
  // holds at most one pin of one LiveIndex at a time.
  class Pin {
   public:
    explicit Pin(const LiveIndex& live);
    ~Pin();
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    const DigestIndex* get() const { return index_; }

   private:
    std::atomic<const DigestIndex*>& hazard_;
    const DigestIndex* index_ = nullptr;
  };

  // How many indexes have been published so far.
  std::uint64_t builds() const { return builds_.load(std::memory_order_acquire); }
  // True once an index was found to be over the memory limit (lookups stay with the store).
  bool overLimit() const { return overLimit_.load(std::memory_order_acquire); }

 private:
  struct alignas(64) Hazard {
    std::atomic<const DigestIndex*> pointer{nullptr};
  };

  std::atomic<const DigestIndex*>& HazardOfThisThread() const;
  void Run();
  void Step();
  void Build(std::uint64_t mark);
  // Withdraws the current index; an import of this process calls it from its commit.
  void Invalidate();
  // Makes `index` current (null: none) and frees the one it replaces once no reader holds it.
  void Publish(const DigestIndex* index);
  // Frees `old`, no longer current, once no reader holds it.
  void Retire(const DigestIndex* old);
  void Notice(const std::string& line) const;

  Store& store_;
  LiveIndexOptions options_;
  std::atomic<const DigestIndex*> current_{nullptr};

  // Serialises Publish; `invalidations_` tells a build that an import committed under it.
  std::mutex publishMutex_;
  std::uint64_t invalidations_ = 0;

  mutable std::mutex hazardsMutex_;
  mutable std::deque<Hazard> hazards_;
  mutable std::unordered_map<std::thread::id, Hazard*> hazardOf_;

  std::atomic<std::uint64_t> builds_{0};
  std::atomic<bool> overLimit_{false};
  std::atomic<bool> stopping_{false};
  bool markFailing_ = false;
  std::chrono::steady_clock::time_point retryAt_{};

  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool wakeRequested_ = false;

  static inline std::atomic<std::uint64_t> lastId_{0};
  const std::uint64_t id_ = ++lastId_;
  std::thread thread_;
};

}  // namespace reputation
