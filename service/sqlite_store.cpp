#include "sqlite_store.h"

#include <sqlite3.h>

#include <ctime>
#include <mutex>

#include "connection_pool.h"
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

constexpr const char* kUpsert = R"sql(
INSERT INTO hashes (md5, sha1, verdict, name, source, added) VALUES (?1, ?2, ?3, ?4, ?5, ?6)
ON CONFLICT (md5) DO UPDATE SET
  sha1 = coalesce(excluded.sha1, hashes.sha1), verdict = excluded.verdict, name = excluded.name,
  source = excluded.source, added = excluded.added
WHERE NOT (hashes.verdict = 3 AND excluded.verdict = 2)
)sql";

constexpr const char* kRecount = R"sql(
DELETE FROM source_counts;
INSERT INTO source_counts (source, verdict, count)
  SELECT source, verdict, count(*) FROM hashes GROUP BY source, verdict;
)sql";

constexpr const char* kLookup = "SELECT sha1, verdict, name, source FROM hashes WHERE md5 = ?1";

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string ErrorOf(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

Status Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return Status::Error(text);
  }
  return Status::Ok();
}

Status Prepare(sqlite3* db, const char* sql, Stmt& out) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    return Status::Error(ErrorOf(db, "cannot prepare a statement"));
  }
  out.reset(stmt);
  return Status::Ok();
}

Status OpenDb(const std::string& path, int flags, Db& out) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  out.reset(db);
  if (rc != SQLITE_OK)
    return Status::Error(ErrorOf(db, "cannot open " + path));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 10000);
  return Status::Ok();
}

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
  if (Status s = Exec(db, "BEGIN IMMEDIATE"); !s.ok)
    return Status::Error(path + ": " + s.message);
  bool ok = false;
  const int version = IntOf(db, "PRAGMA user_version", ok);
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
    const std::string eicar =
        "INSERT INTO hashes VALUES (x'" + std::string(kEicarMd5Hex) +
        "', x'3395856ce81f2b7382dee72602f798b642f14140', 3, 'EICAR-Test-File', 'eicar', " +
        std::to_string(static_cast<long long>(std::time(nullptr))) + ");";
    const std::string sql = std::string(kSchema) + eicar + kRecount +
                            "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if (Status s = Exec(db, sql.c_str()); !s.ok)
      result = Status::Error(path + ": " + s.message);
  }
  if (Status s = Exec(db, result.ok ? "COMMIT" : "ROLLBACK"); !s.ok && result.ok) {
    result = Status::Error(path + ": " + s.message);
  }
  return result;
}

struct ReadConnection {
  Db db;
  Stmt lookup;
};

class SqliteImport;

class SqliteStore final : public Store {
 public:
  SqliteStore(std::string path, Db writer) : path_(std::move(path)), writer_(std::move(writer)) {}

  Status OpenReaders(int count) {
    for (int i = 0; i < count; ++i) {
      auto connection = std::make_unique<ReadConnection>();
      if (Status s = OpenDb(path_, SQLITE_OPEN_READONLY, connection->db); !s.ok) {
        return s;
      }
      // Lookups touch a few pages at random all over the file: reading them through a shared
      // memory map saves a system call and a copy per page.
      Exec(connection->db.get(), "PRAGMA mmap_size = 2147418112");
      if (Status s = Prepare(connection->db.get(), kLookup, connection->lookup); !s.ok) {
        return s;
      }
      readers_.Add(std::move(connection));
    }
    return Status::Ok();
  }

  LookupResult Lookup(const Md5& md5) override {
    auto reader = readers_.Acquire();
    sqlite3_stmt* stmt = reader->lookup.get();
    LookupResult result;
    sqlite3_bind_blob(stmt, 1, md5.data(), static_cast<int>(md5.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      result.kind = LookupResult::Kind::kFound;
      HashRecord& record = result.record;
      record.md5 = md5;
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
      result.error = ErrorOf(reader->db.get(), "lookup failed");
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return result;
  }

  Status CountBySource(std::vector<SourceCount>& out) override {
    auto reader = readers_.Acquire();
    Stmt stmt;
    if (Status s = Prepare(reader->db.get(),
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
      return Status::Error(ErrorOf(reader->db.get(), "counting failed"));
    return Status::Ok();
  }

  Status BeginImport(std::unique_ptr<ImportSession>& out) override;

 private:
  static std::string Column(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
  }

  friend class SqliteImport;
  std::string path_;
  std::mutex importMutex_;
  Db writer_;
  ConnectionPool<ReadConnection> readers_;
};

class SqliteImport final : public ImportSession {
 public:
  explicit SqliteImport(SqliteStore& store)
      : lock_(store.importMutex_), db_(store.writer_.get()), path_(store.path_) {}

  ~SqliteImport() override {
    upsert_.reset();
    if (open_)
      Exec(db_, "ROLLBACK");
  }

  Status Put(const HashRecord& record) override {
    sqlite3_stmt* stmt = upsert_.get();
    sqlite3_bind_blob(stmt, 1, record.md5.data(), 16, SQLITE_STATIC);
    if (record.sha1) {
      sqlite3_bind_blob(stmt, 2, record.sha1->data(), 20, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(stmt, 2);
    }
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

  Status Commit() override {
    if (!open_)
      return Status::Error("the import is already over");
    if (Status s = Exec(db_, kRecount); !s.ok)
      return s;
    if (Status s = Exec(db_, "COMMIT"); !s.ok)
      return s;
    open_ = false;
    return Status::Ok();
  }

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
  std::lock_guard<std::mutex> lock_;
  sqlite3* db_;
  std::string path_;
  Stmt upsert_;
  bool open_ = false;
  sqlite3_int64 now_ = static_cast<sqlite3_int64>(std::time(nullptr));
};

Status SqliteStore::BeginImport(std::unique_ptr<ImportSession>& out) {
  auto session = std::make_unique<SqliteImport>(*this);
  if (Status s = session->Start(); !s.ok)
    return s;
  out = std::move(session);
  return Status::Ok();
}

}  // namespace

Status OpenSqliteStore(const std::string& path, const StoreOptions& options,
                       std::unique_ptr<Store>& out) {
  if (path.empty())
    return Status::Error("sqlite: needs a file path (sqlite:PATH)");
  Db writer;
  if (Status s = OpenDb(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, writer); !s.ok) {
    return s;
  }
  if (Status s = PrepareSchema(writer.get(), path); !s.ok)
    return s;
  auto store = std::make_unique<SqliteStore>(path, std::move(writer));
  if (Status s = store->OpenReaders(options.readConnections < 1 ? 1 : options.readConnections);
      !s.ok) {
    return s;
  }
  out = std::move(store);
  return Status::Ok();
}

}  // namespace reputation
