// The one storage interface of the service, with an SQLite and a PostgreSQL implementation.
//
// A database is named by one string: "sqlite:PATH" or a libpq "postgresql://" (or
// "postgres://") URI. Opening a database creates its schema when it has none (with the EICAR
// test file's digest as known bad) and refuses one whose schema is newer than this program's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

class Store {
 public:
  virtual ~Store() = default;
  // Safe to call from many threads at once.
  virtual LookupResult Lookup(const Md5& md5) = 0;
  // Known hashes per source and verdict, largest first (as of the last import).
  virtual Status CountBySource(std::vector<SourceCount>& out) = 0;
  // Starts an import; only one runs at a time per process.
  virtual Status BeginImport(std::unique_ptr<ImportSession>& out) = 0;
};

struct StoreOptions {
  int readConnections = 4;  // lookups running at once
};

// Opens (creating the schema when needed) the database named by `location`.
Status OpenStore(const std::string& location, const StoreOptions& options,
                 std::unique_ptr<Store>& out);

}  // namespace reputation
