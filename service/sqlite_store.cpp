/*
 * Keeps the reputation records in an SQLite file in WAL mode, with one writer connection for
 * imports, a fixed set of read-only connections for lookups and counts, and a watcher connection
 * for change marks. OpenSqliteStore opens the writer, creates or checks the schema, then opens the
 * readers and starts a sweeper thread. Each thread keeps to one reader, whose lookups share a read
 * transaction until an import by this store commits or the sweeper ends it after kSnapshotAge. An
 * import is a SqliteImport that holds the import mutex and a write transaction from Start to
 * Commit or destruction.
 */
#include "sqlite_store.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "hex.h"

namespace reputation {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE hashes (
  md5 BLOB NOT NULL PRIMARY KEY CHECK (length(md5) = 16),
  sha1 BLOB CHECK (sha1 IS NULL OR length(sha1) = 20),
  verdict INTEGER NOT NULL CHECK (verdict IN (2, 3)),
  name TEXT NOT NULL,
  source TEXT NOT NULL,
  added INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE source_counts (
  source TEXT NOT NULL,
  verdict INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (source, verdict)
) WITHOUT ROWID;
)sql";

// Same merge rule as the PostgreSQL store: a known-bad row is not turned good and an absent sha1
// keeps the stored one; added comes from ?6, one timestamp per import.
constexpr const char* kUpsert = R"sql(
INSERT INTO hashes (md5, sha1, verdict, name, source, added) VALUES (?1, ?2, ?3, ?4, ?5, ?6)
ON CONFLICT (md5) DO UPDATE SET
  sha1 = coalesce(excluded.sha1, hashes.sha1), verdict = excluded.verdict, name = excluded.name,
  source = excluded.source, added = excluded.added
WHERE NOT (hashes.verdict = 3 AND excluded.verdict = 2)
)sql";

// Run at the end of each import and when a database is created, so source_counts matches the rows
// committed with it.
constexpr const char* kRecount = R"sql(
DELETE FROM source_counts;
INSERT INTO source_counts (source, verdict, count)
  SELECT source, verdict, count(*) FROM hashes GROUP BY source, verdict;
)sql";

constexpr const char* kLookup = "SELECT sha1, verdict, name, source FROM hashes WHERE md5 = ?1";

// sqlite3_close_v2 defers the close until statements still open on the connection are finalised.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Prefixes the connection's last SQLite message with what was attempted; a null handle means
// sqlite3_open_v2 could not allocate one.
std::string ErrorOf(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// sqlite3_exec runs several semicolon-separated statements and stops at the first failure, whose
// message is copied and then freed.
Status Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return Status::Error(text);
  }
  return Status::Ok();
}

// SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused, as the lookups and
// the upsert are.
Status Prepare(sqlite3* db, const char* sql, Stmt& out) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    return Status::Error(ErrorOf(db, "cannot prepare a statement"));
  }
  out.reset(stmt);
  return Status::Ok();
}

// SQLITE_OPEN_NOMUTEX drops SQLite's own per-connection locking, so one connection must not be
// used from two threads at once; the store guards its shared connections with its own mutexes.
Status OpenDb(const std::string& path, int flags, Db& out) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  // The handle is kept even on failure, so its error can be read and it is still closed.
  out.reset(db);
  if (rc != SQLITE_OK)
    return Status::Error(ErrorOf(db, "cannot open " + path));
  sqlite3_extended_result_codes(db, 1);
  // Waits up to 10 seconds for another connection's lock before a statement gives up busy.
  sqlite3_busy_timeout(db, 10000);
  return Status::Ok();
}

// Returns the first column of the first row, or 0 with ok false when preparing or stepping fails.
int IntOf(sqlite3* db, const char* sql, bool& ok) {
  Stmt stmt;
  ok = Prepare(db, sql, stmt).ok && sqlite3_step(stmt.get()) == SQLITE_ROW;
  return ok ? sqlite3_column_int(stmt.get(), 0) : 0;
}

// Creates the schema of a new database, or checks the version of an existing one.
Status PrepareSchema(sqlite3* db, const std::string& path) {
  // In WAL mode NORMAL keeps the database consistent through a crash; only the last commits
  // before a power loss may be lost, which a repeated import restores.
  if (Status s = Exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL"); !s.ok) {
    return Status::Error(path + ": " + s.message);
  }
  // BEGIN IMMEDIATE takes the write lock before the checks, so two processes creating the same
  // file serialise and the second sees the first's user_version.
  if (Status s = Exec(db, "BEGIN IMMEDIATE"); !s.ok)
    return Status::Error(path + ": " + s.message);
  bool ok = false;
  const int version = IntOf(db, "PRAGMA user_version", ok);
  // user_version is 0 both in a new file and in one made by another program; the count of objects
  // in sqlite_master tells them apart, since a new file has none.
  const int objects = ok ? IntOf(db, "SELECT count(*) FROM sqlite_master", ok) : 0;
  Status result = Status::Ok();
  if (!ok) {
    result = Status::Error(ErrorOf(db, path));
  } else if (version > kSchemaVersion) {
    result = Status::Error(path + ": the database has schema version " + std::to_string(version) +
                           ", newer than this program's " + std::to_string(kSchemaVersion));
  } else if (version == 0 && objects > 0) {
    result = Status::Error(path + ": not a chasha-reputation database");
  } else if (version == 0) {
    // The known-bad EICAR record seeded into each new database, stamped with the current time.
    const std::string eicar =
        "INSERT INTO hashes VALUES (x'" + std::string(kEicarMd5Hex) +
        "', x'3395856ce81f2b7382dee72602f798b642f14140', 3, 'EICAR-Test-File', 'eicar', " +
        std::to_string(static_cast<long long>(std::time(nullptr))) + ");";
    // Tables, the EICAR row, the counts and the version are set in one string inside the
    // transaction, so after a failure the rollback leaves no version and a retry starts over.
    const std::string sql = std::string(kSchema) + eicar + kRecount +
                            "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if (Status s = Exec(db, sql.c_str()); !s.ok)
      result = Status::Error(path + ": " + s.message);
  }
  // A failed COMMIT is reported only when no earlier error is being returned.
  if (Status s = Exec(db, result.ok ? "COMMIT" : "ROLLBACK"); !s.ok && result.ok) {
    result = Status::Error(path + ": " + s.message);
  }
  return result;
}

// A read connection with its prepared lookup. Lookups run inside a read transaction that stays
// open between them, so a lookup skips taking and releasing the WAL read lock; a sweep ends
// every transaction older than kSnapshotAge, which bounds how stale a lookup can be and lets
// checkpoints of a concurrent import proceed.
struct ReadConnection {
  // Guards every field below; taken by the thread's lookups and counts and by the sweeper.
  std::mutex mutex;
  Db db;
  Stmt lookup;
  Stmt begin;
  Stmt commit;
  bool inTransaction = false;
  std::uint64_t imports = 0;  // the store's count of committed imports when it began
  // Set when a transaction begins; the sweeper ends the transaction once it is kSnapshotAge old.
  std::chrono::steady_clock::time_point transactionStart;
};

// The sweeper wakes every 100 ms and ends transactions at least 100 ms old, so a snapshot lives
// between 100 ms and about 200 ms.
constexpr auto kSnapshotAge = std::chrono::milliseconds(100);

// Does nothing when no transaction is open; the commit's result is not checked, and the reset lets
// the statement run again.
void EndTransaction(ReadConnection& reader) {
  if (!reader.inTransaction)
    return;
  sqlite3_step(reader.commit.get());
  sqlite3_reset(reader.commit.get());
  reader.inTransaction = false;
}

class SqliteImport;

// readers_ is filled once by OpenReaders before the sweeper starts and not changed afterwards, so
// threads index it without a lock.
class SqliteStore final : public Store {
 public:
  SqliteStore(std::string path, Db writer) : path_(std::move(path)), writer_(std::move(writer)) {}

  // Stops the sweeper first, setting stopping_ under its mutex so the wait's predicate sees it,
  // then ends the readers' open transactions with the sweeper no longer touching them.
  ~SqliteStore() override {
    {
      std::lock_guard lock(sweepMutex_);
      stopping_ = true;
    }
    sweepWake_.notify_all();
    if (sweeper_.joinable())
      sweeper_.join();
    for (auto& reader : readers_)
      EndTransaction(*reader);
  }

  // A failure returns before the sweeper starts, so the destructor finds no thread to join.
  Status OpenReaders(int count) {
    for (int i = 0; i < count; ++i) {
      auto connection = std::make_unique<ReadConnection>();
      if (Status s = OpenDb(path_, SQLITE_OPEN_READONLY, connection->db); !s.ok) {
        return s;
      }
      sqlite3* db = connection->db.get();
      // Lookups touch a few pages at random all over the file: reading them through a shared
      // memory map saves a system call and a copy per page.
      Exec(db, "PRAGMA mmap_size = 2147418112");
      if (Status s = Prepare(db, kLookup, connection->lookup); !s.ok)
        return s;
      if (Status s = Prepare(db, "BEGIN", connection->begin); !s.ok)
        return s;
      if (Status s = Prepare(db, "COMMIT", connection->commit); !s.ok)
        return s;
      readers_.push_back(std::move(connection));
    }
    // The watcher opens after the readers and only reads data_version.
    if (Status s = OpenDb(path_, SQLITE_OPEN_READONLY, watcher_); !s.ok)
      return s;
    if (Status s = Prepare(watcher_.get(), "PRAGMA data_version", dataVersion_); !s.ok)
      return s;
    // Started last, once readers_ is complete, since Sweep walks it.
    sweeper_ = std::thread([this] { Sweep(); });
    return Status::Ok();
  }

  // Scans on a connection of its own so lookups and imports are not held up; the count is read
  // first, and a false Expect ends with success before any record is read.
  Status ScanRecords(RecordVisitor& visitor) override {
    Db db;
    if (Status s = OpenDb(path_, SQLITE_OPEN_READONLY, db); !s.ok)
      return s;
    Exec(db.get(), "PRAGMA mmap_size = 2147418112");
    // One read transaction: the counts and the records are of the same snapshot.
    if (Status s = Exec(db.get(), "BEGIN"); !s.ok)
      return Status::Error(path_ + ": " + s.message);
    Stmt count;
    Stmt rows;
    if (Status s = Prepare(db.get(), "SELECT coalesce(sum(count), 0) FROM source_counts", count);
        !s.ok) {
      return s;
    }
    if (sqlite3_step(count.get()) != SQLITE_ROW)
      return Status::Error(ErrorOf(db.get(), "cannot count the records"));
    if (!visitor.Expect(sqlite3_column_int64(count.get(), 0)))
      return Status::Ok();
    if (Status s = Prepare(db.get(), "SELECT md5, verdict, name, source FROM hashes", rows); !s.ok)
      return s;
    sqlite3_stmt* stmt = rows.get();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      // Rows whose md5 is not 16 bytes are skipped.
      if (sqlite3_column_bytes(stmt, 0) != 16)
        continue;
      Md5 md5;
      std::memcpy(md5.data(), sqlite3_column_blob(stmt, 0), md5.size());
      const Verdict verdict = sqlite3_column_int(stmt, 1) == 2 ? Verdict::kGood : Verdict::kBad;
      // The views point into the statement's current row and are valid only until the next step,
      // so Visit must copy what it keeps; a false return stops with success.
      if (!visitor.Visit(md5, verdict, ColumnView(stmt, 2), ColumnView(stmt, 3)))
        return Status::Ok();
    }
    if (rc != SQLITE_DONE)
      return Status::Error(ErrorOf(db.get(), "cannot read the records"));
    return Status::Ok();
  }

  Status ChangeMark(std::uint64_t& out) override {
    // The watcher connection never writes, so its data_version moves with every commit of any
    // other connection: this process's writer or another process's.
    std::lock_guard lock(watcherMutex_);
    sqlite3_stmt* stmt = dataVersion_.get();
    const int rc = sqlite3_step(stmt);
    // Read before the reset, which discards the row.
    const auto version = static_cast<std::uint64_t>(sqlite3_column_int64(stmt, 0));
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW)
      return Status::Error(ErrorOf(watcher_.get(), "cannot read the data version"));
    out = version;
    return Status::Ok();
  }

  LookupResult Lookup(const Md5& md5) override {
    ReadConnection& reader = ReaderOfThisThread();
    std::lock_guard lock(reader.mutex);
    // An import committed by this process shows at once; one by another process within
    // kSnapshotAge.
    const auto imports = imports_.load(std::memory_order_acquire);
    // An import committed by this store since the transaction began makes its snapshot stale, so
    // the transaction ends before the lookup.
    if (reader.inTransaction && reader.imports != imports)
      EndTransaction(reader);
    if (!reader.inTransaction) {
      reader.imports = imports;
      sqlite3_step(reader.begin.get());
      sqlite3_reset(reader.begin.get());
      reader.inTransaction = true;
      reader.transactionStart = std::chrono::steady_clock::now();
    }
    sqlite3_stmt* stmt = reader.lookup.get();
    LookupResult result;
    // SQLITE_STATIC lets SQLite read the digest's bytes in place, which holds because the caller's
    // md5 lives through the step.
    sqlite3_bind_blob(stmt, 1, md5.data(), static_cast<int>(md5.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      result.kind = LookupResult::Kind::kFound;
      HashRecord& record = result.record;
      record.md5 = md5;
      // A NULL sha1 reads as 0 bytes, so only a 20-byte value is taken.
      if (sqlite3_column_bytes(stmt, 0) == 20) {
        Sha1 sha1{};
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 0));
        std::copy(bytes, bytes + 20, sha1.begin());
        record.sha1 = sha1;
      }
      record.verdict = sqlite3_column_int(stmt, 1) == 2 ? Verdict::kGood : Verdict::kBad;
      record.name = Column(stmt, 2);
      record.source = Column(stmt, 3);
    } else if (rc == SQLITE_DONE) {
      result.kind = LookupResult::Kind::kUnknown;
    } else {
      result.kind = LookupResult::Kind::kError;
      result.error = ErrorOf(reader.db.get(), "lookup failed");
    }
    // The statement keeps pointing at the caller's digest until the next bind, which always
    // comes before the next step.
    sqlite3_reset(stmt);
    // After a failed step the transaction is ended, so the next lookup begins a fresh one.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      EndTransaction(reader);
    return result;
  }

  Status CountBySource(std::vector<SourceCount>& out) override {
    ReadConnection& reader = ReaderOfThisThread();
    std::lock_guard lock(reader.mutex);
    // Counts of the newest committed import, not of the lookups' snapshot.
    EndTransaction(reader);
    Stmt stmt;
    if (Status s = Prepare(reader.db.get(),
                           "SELECT source, verdict, count FROM source_counts "
                           "ORDER BY count DESC, source",
                           stmt);
        !s.ok) {
      return s;
    }
    out.clear();
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      out.push_back({Column(stmt.get(), 0),
                     sqlite3_column_int(stmt.get(), 1) == 2 ? Verdict::kGood : Verdict::kBad,
                     sqlite3_column_int64(stmt.get(), 2)});
    }
    if (rc != SQLITE_DONE)
      return Status::Error(ErrorOf(reader.db.get(), "counting failed"));
    return Status::Ok();
  }

  Status BeginImport(std::unique_ptr<ImportSession>& out) override;

 private:
  // A NULL column gives an empty view; the view stays valid only until the statement steps, resets
  // or is finalised.
  static std::string_view ColumnView(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string_view(reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string_view();
  }
  // Copies the column for values that outlive the statement's row.
  static std::string Column(sqlite3_stmt* stmt, int column) {
    return std::string(ColumnView(stmt, column));
  }

  // Each thread keeps to one read connection, handed out in the order of the threads' first
  // lookups, so the server's threads, as many as the connections, never wait for each other.
  ReadConnection& ReaderOfThisThread() {
    // The thread_local slot is shared by every store the thread uses; when its store differs from
    // id_, the thread takes a fresh index from this store's counter.
    struct Slot {
      std::uint64_t store = 0;
      std::size_t index = 0;
    };
    thread_local Slot slot;
    if (slot.store != id_) {
      slot.store = id_;
      slot.index = nextSlot_.fetch_add(1, std::memory_order_relaxed);
    }
    // With four readers, the fifth thread to look up gets index 4 and shares reader 0, serialised
    // by its mutex.
    return *readers_[slot.index % readers_.size()];
  }

  // Ends the read transactions that have been open longer than kSnapshotAge.
  void Sweep() {
    // The lock is released while waiting; wait_for returns true once stopping_ is set, ending the
    // loop, and false on each 100 ms timeout, which triggers a sweep.
    std::unique_lock lock(sweepMutex_);
    while (!sweepWake_.wait_for(lock, kSnapshotAge, [&] { return stopping_; })) {
      const auto now = std::chrono::steady_clock::now();
      for (auto& reader : readers_) {
        // Taking the reader's mutex keeps a transaction from ending while a lookup uses it.
        std::lock_guard readerLock(reader->mutex);
        if (reader->inTransaction && now - reader->transactionStart >= kSnapshotAge)
          EndTransaction(*reader);
      }
    }
  }

  friend class SqliteImport;
  std::string path_;
  // Held by each SqliteImport for its lifetime, so one import runs at a time.
  std::mutex importMutex_;
  Db writer_;
  std::vector<std::unique_ptr<ReadConnection>> readers_;
  // Incremented with release by each committed import of this store and read with acquire by
  // lookups.
  std::atomic<std::uint64_t> imports_{0};
  std::mutex watcherMutex_;
  Db watcher_;
  Stmt dataVersion_;
  static inline std::atomic<std::uint64_t> lastId_{0};
  const std::uint64_t id_ = ++lastId_;  // tells this store from any other, past or present
  // Hands out reader indexes to threads in the order of their first use.
  std::atomic<std::size_t> nextSlot_{0};
  std::mutex sweepMutex_;
  std::condition_variable sweepWake_;
  // Guarded by sweepMutex_.
  bool stopping_ = false;
  std::thread sweeper_;
};

// One import on the writer connection: Start prepares the upsert and opens a write transaction,
// Put adds records, Commit recounts and commits, and destruction rolls back unless Commit
// succeeded.
class SqliteImport final : public ImportSession {
 public:
  // Members initialise in declaration order, so lock_ takes the import mutex right after store_ is
  // bound and before db_ is read.
  explicit SqliteImport(SqliteStore& store)
      : store_(store), lock_(store.importMutex_), db_(store.writer_.get()), path_(store.path_) {}

  ~SqliteImport() override {
    // The upsert is finalised before the rollback.
    upsert_.reset();
    if (open_)
      Exec(db_, "ROLLBACK");
  }

  // All fields are bound with SQLITE_STATIC to the caller's record, which stays alive through the
  // step; the reset afterwards lets the next Put rebind.
  Status Put(const HashRecord& record) override {
    sqlite3_stmt* stmt = upsert_.get();
    sqlite3_bind_blob(stmt, 1, record.md5.data(), 16, SQLITE_STATIC);
    if (record.sha1) {
      sqlite3_bind_blob(stmt, 2, record.sha1->data(), 20, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(stmt, 2);
    }
    // The verdict is stored as its enum value, 2 or 3.
    sqlite3_bind_int(stmt, 3, static_cast<int>(record.verdict));
    sqlite3_bind_text(stmt, 4, record.name.data(), static_cast<int>(record.name.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(stmt, 5, record.source.data(), static_cast<int>(record.source.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 6, now_);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
      return Status::Error(ErrorOf(db_, "cannot store a record"));
    return Status::Ok();
  }

  // The recount runs inside the import's transaction so the counts commit with the records; only
  // after COMMIT succeeds does the import counter move and lookups drop their stale snapshots.
  Status Commit() override {
    if (!open_)
      return Status::Error("the import is already over");
    if (Status s = Exec(db_, kRecount); !s.ok)
      return s;
    if (Status s = Exec(db_, "COMMIT"); !s.ok)
      return s;
    open_ = false;
    store_.imports_.fetch_add(1, std::memory_order_release);
    store_.NotifyImported();
    return Status::Ok();
  }

  // The upsert is prepared before BEGIN IMMEDIATE, which, with the busy timeout, waits up to 10
  // seconds for another process's writer.
  Status Start() {
    if (Status s = Prepare(db_, kUpsert, upsert_); !s.ok)
      return s;
    // A large page cache keeps the B-tree of a big import in memory.
    Exec(db_, "PRAGMA cache_size = -262144");
    if (Status s = Exec(db_, "BEGIN IMMEDIATE"); !s.ok) {
      return Status::Error(path_ + ": " + s.message);
    }
    open_ = true;
    return Status::Ok();
  }

 private:
  SqliteStore& store_;
  std::lock_guard<std::mutex> lock_;
  sqlite3* db_;
  std::string path_;
  Stmt upsert_;
  bool open_ = false;
  // One timestamp for every record of this import, taken when the session is made.
  sqlite3_int64 now_ = static_cast<sqlite3_int64>(std::time(nullptr));
};

// If Start fails, the session is destroyed here, releasing the import mutex before the error
// returns.
Status SqliteStore::BeginImport(std::unique_ptr<ImportSession>& out) {
  auto session = std::make_unique<SqliteImport>(*this);
  if (Status s = session->Start(); !s.ok)
    return s;
  out = std::move(session);
  return Status::Ok();
}

}  // namespace

// Opens the writer with create, prepares the schema, then opens the readers and the sweeper; on
// failure out is left unchanged and whatever was opened closes.
Status OpenSqliteStore(const std::string& path, const StoreOptions& options,
                       std::unique_ptr<Store>& out) {
  // A bare "sqlite:" location arrives here as an empty path.
  if (path.empty())
    return Status::Error("sqlite: needs a file path (sqlite:PATH)");
  Db writer;
  if (Status s = OpenDb(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, writer); !s.ok) {
    return s;
  }
  if (Status s = PrepareSchema(writer.get(), path); !s.ok)
    return s;
  auto store = std::make_unique<SqliteStore>(path, std::move(writer));
  // A readConnections of 0 or less still gives one reader.
  if (Status s = store->OpenReaders(options.readConnections < 1 ? 1 : options.readConnections);
      !s.ok) {
    return s;
  }
  out = std::move(store);
  return Status::Ok();
}

}  // namespace reputation
