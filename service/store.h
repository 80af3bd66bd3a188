// The one storage interface of the service, with an SQLite and a PostgreSQL implementation.
//
// A database is named by one string: "sqlite:PATH" or a libpq "postgresql://" (or
// "postgres://") URI. Opening a database creates its schema when it has none (with the EICAR
// test file's digest as known bad) and refuses one whose schema is newer than this program's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "record.h"

namespace reputation {

// The schema version this program writes and reads.
inline constexpr int kSchemaVersion = 1;

// One import: every Put goes into one transaction, made visible by Commit. An import that is
// destroyed without a successful Commit is rolled back, leaving the database as it was.
class ImportSession {
 public:
  virtual ~ImportSession() = default;
  // Adds or replaces the record of `record.md5`. A known-bad record is never replaced by a
  // known-good one: a file that any source lists as malware stays bad.
  virtual Status Put(const HashRecord& record) = 0;
  virtual Status Commit() = 0;
};

struct SourceCount {
  std::string source;
  Verdict verdict = Verdict::kBad;
  std::int64_t count = 0;
};

// Receives the records of a scan of the whole store.
class RecordVisitor {
 public:
  virtual ~RecordVisitor() = default;
  // Called once before the first record with the number of records the scan holds (as of the
  // per-source counts of the same snapshot). False stops the scan.
  virtual bool Expect(std::int64_t records) = 0;
  // One record; the views are valid during the call only. False stops the scan.
  virtual bool Visit(const Md5& md5, Verdict verdict, std::string_view name,
                     std::string_view source) = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  // Safe to call from many threads at once.
  virtual LookupResult Lookup(const Md5& md5) = 0;
  // Known hashes per source and verdict, largest first (as of the last import).
  virtual Status CountBySource(std::vector<SourceCount>& out) = 0;
  // Starts an import; only one runs at a time per process.
  virtual Status BeginImport(std::unique_ptr<ImportSession>& out) = 0;

  // Streams every record of one consistent snapshot to `visitor`, in no particular order.
  // A scan the visitor stops is not an error.
  virtual Status ScanRecords(RecordVisitor& visitor) = 0;
  // A number that changes whenever an import commits to this database, by this process or any
  // other. Cheap enough to ask several times a second; called from one thread at a time.
  virtual Status ChangeMark(std::uint64_t& out) = 0;

  // `listener` is called on the importing thread after each import this process commits
  // (empty: none).
  void SetImportListener(std::function<void()> listener) {
    std::lock_guard lock(listenerMutex_);
    importListener_ = std::move(listener);
  }

 protected:
  void NotifyImported() {
    std::lock_guard lock(listenerMutex_);
    if (importListener_)
      importListener_();
  }

 private:
  std::mutex listenerMutex_;
  std::function<void()> importListener_;
};

struct StoreOptions {
  int readConnections = 4;  // lookups running at once
};

// Opens (creating the schema when needed) the database named by `location`.
Status OpenStore(const std::string& location, const StoreOptions& options,
                 std::unique_ptr<Store>& out);

}  // namespace reputation
