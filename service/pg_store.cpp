/*
 * Keeps the reputation records in PostgreSQL through libpq, with a writer connection for imports,
 * a pool of read connections for lookups and counts, and a watcher connection for change marks.
 * OpenPostgresStore connects the writer, creates or checks the schema under an advisory lock, then
 * opens the readers, each with the lookup prepared. An import is a PgImport session that holds the
 * store's import mutex and one transaction on the writer from Start to Commit or destruction. A
 * commit rebuilds source_counts and bumps the imports row in chasha_meta, which ChangeMark reads
 * so that every instance can tell the records changed.
 */
#include "pg_store.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>

#include "connection_pool.h"

namespace reputation {
namespace {

// Serialises schema creation between instances that start together.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7405111)";

// Run once for a new database, in the same statement string as kRecount and the schema_version
// row, so the tables, the seeded EICAR record and its count appear together or not at all.
constexpr const char* kSchema = R"sql(
CREATE TABLE chasha_meta (key text PRIMARY KEY, value text NOT NULL);
CREATE TABLE hashes (
  md5 bytea PRIMARY KEY CHECK (octet_length(md5) = 16),
  sha1 bytea CHECK (sha1 IS NULL OR octet_length(sha1) = 20),
  verdict smallint NOT NULL CHECK (verdict IN (2, 3)),
  name text NOT NULL,
  source text NOT NULL,
  added timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE source_counts (
  source text NOT NULL,
  verdict smallint NOT NULL,
  count bigint NOT NULL,
  PRIMARY KEY (source, verdict)
);
INSERT INTO hashes (md5, sha1, verdict, name, source) VALUES
  ('\x44d88612fea8a8f36de82e1278abb02f', '\x3395856ce81f2b7382dee72602f798b642f14140', 3,
   'EICAR-Test-File', 'eicar');
)sql";

constexpr const char* kUpsert = R"sql(
INSERT INTO hashes (md5, sha1, verdict, name, source) VALUES ($1, $2, $3, $4, $5)
ON CONFLICT (md5) DO UPDATE SET
  sha1 = coalesce(excluded.sha1, hashes.sha1), verdict = excluded.verdict, name = excluded.name,
  source = excluded.source, added = excluded.added
WHERE NOT (hashes.verdict = 3 AND excluded.verdict = 2)
)sql";

// Rebuilds the per-source totals from scratch inside the importing transaction, so they match the
// rows committed with them; sources a and b with three and one bad rows give (a, 3, 3) and (b, 3,
// 1).
constexpr const char* kRecount = R"sql(
DELETE FROM source_counts;
INSERT INTO source_counts (source, verdict, count)
  SELECT source, verdict, count(*) FROM hashes GROUP BY source, verdict;
)sql";

// Prepared under the name lookup on every read connection, and again after a reconnect, since
// prepared statements belong to a session.
constexpr const char* kLookup = "SELECT sha1, verdict, name, source FROM hashes WHERE md5 = $1";

// Each import's commit counts itself in chasha_meta, so every instance on the database can tell
// that the records changed by reading one row.
constexpr const char* kCountImport = R"sql(
INSERT INTO chasha_meta (key, value) VALUES ('imports', '1')
ON CONFLICT (key) DO UPDATE SET value = (chasha_meta.value::bigint + 1)::text
)sql";
// Read by ChangeMark on the watcher connection; the count is kept as text.
constexpr const char* kImportCount = "SELECT value FROM chasha_meta WHERE key = 'imports'";

// Rows per fetch of a whole-table scan.
constexpr int kScanBatch = 20000;

// Finishes a connection when its owner goes out of scope, so early returns release it.
struct ConnCloser {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
using Conn = std::unique_ptr<PGconn, ConnCloser>;

// Clears a result on scope exit, including after failed statements.
struct ResultClearer {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClearer>;

// Turns the connection's last libpq message into one line: trailing newlines and spaces are cut
// and inner newlines become spaces, so "ERROR: x\nDETAIL: y\n" gives "ERROR: x DETAIL: y". A null
// connection means PQconnectdb could not allocate one.
std::string ErrorOf(PGconn* conn) {
  std::string text = conn ? PQerrorMessage(conn) : "out of memory";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  // libpq's messages may span lines; the service reports one.
  for (char& c : text) {
    if (c == '\n')
      c = ' ';
  }
  return text;
}

// Runs one or more statements and checks only the last result's status; both COMMAND_OK and
// TUPLES_OK count as success because some statements, like the advisory lock, return a row.
Status Exec(PGconn* conn, const char* sql) {
  Result result(PQexec(conn, sql));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    return Status::Error(ErrorOf(conn));
  }
  return Status::Ok();
}

// Assigns the handle before checking it, so a failed connection is still finished by Conn and its
// message can be read.
Status Connect(const std::string& uri, Conn& out) {
  out.reset(PQconnectdb(uri.c_str()));
  if (PQstatus(out.get()) != CONNECTION_OK) {
    return Status::Error("cannot connect to PostgreSQL: " + ErrorOf(out.get()));
  }
  // The outcome of this setting is not checked.
  Exec(out.get(), "SET client_min_messages = warning");
  return Status::Ok();
}

// Creates or checks the schema inside one transaction under kSchemaLock. If chasha_meta exists,
// its schema_version row must be present and not newer than kSchemaVersion; if only a table named
// hashes exists, the database is refused; if neither exists, everything is created. Returns the
// first error, otherwise the COMMIT's outcome.
Status PrepareSchema(PGconn* conn) {
  if (Status s = Exec(conn, "BEGIN"); !s.ok)
    return s;
  Status result = Exec(conn, kSchemaLock);
  if (result.ok) {
    Result meta(PQexec(conn,
                       "SELECT to_regclass('chasha_meta') IS NOT NULL, "
                       "to_regclass('hashes') IS NOT NULL"));
    if (PQresultStatus(meta.get()) != PGRES_TUPLES_OK) {
      result = Status::Error(ErrorOf(conn));
    } else if (std::strcmp(PQgetvalue(meta.get(), 0, 0), "t") == 0) {
      Result version(
          PQexec(conn, "SELECT value::int FROM chasha_meta WHERE key = 'schema_version'"));
      if (PQresultStatus(version.get()) != PGRES_TUPLES_OK || PQntuples(version.get()) != 1) {
        result = Status::Error("not a chasha-reputation database (no schema version)");
      } else if (std::atoi(PQgetvalue(version.get(), 0, 0)) > kSchemaVersion) {
        result = Status::Error("the database has schema version " +
                               std::string(PQgetvalue(version.get(), 0, 0)) +
                               ", newer than this program's " + std::to_string(kSchemaVersion));
      }
    } else if (std::strcmp(PQgetvalue(meta.get(), 0, 1), "t") == 0) {
      result = Status::Error("not a chasha-reputation database (a foreign table named hashes)");
    } else {
      // The schema_version row is written in the same string as the tables, so an instance that
      // waited on the lock and then finds chasha_meta also finds its version.
      const std::string sql = std::string(kSchema) + kRecount +
                              "INSERT INTO chasha_meta VALUES ('schema_version', '" +
                              std::to_string(kSchemaVersion) + "');";
      result = Exec(conn, sql.c_str());
    }
  }
  // Both COMMIT and ROLLBACK release the transaction-scoped advisory lock.
  Status end = Exec(conn, result.ok ? "COMMIT" : "ROLLBACK");
  return result.ok ? end : result;
}

// The pooled item: one read connection with lookup prepared on it.
struct PgConnection {
  Conn conn;
};

// PQprepare fails if the session already has a statement named lookup, so this runs once per fresh
// session.
Status PrepareLookup(PGconn* conn) {
  Result prepared(PQprepare(conn, "lookup", kLookup, 1, nullptr));
  if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
    return Status::Error(ErrorOf(conn));
  return Status::Ok();
}

// Copies row 0's column by its length, so binary values with zero bytes stay whole.
std::string Value(PGresult* result, int column) {
  return std::string(PQgetvalue(result, 0, column),
                     static_cast<std::size_t>(PQgetlength(result, 0, column)));
}

class PgStore;

// One import: it holds the store's import mutex for its whole life, so imports on one store run
// one at a time, and keeps a transaction open on the writer from Start until Commit; destroying it
// uncommitted rolls back.
class PgImport final : public ImportSession {
 public:
  // The lock_guard member takes the mutex here and releases it when the session is destroyed;
  // committed runs only after a successful COMMIT.
  PgImport(std::mutex& mutex, PGconn* conn, std::function<void()> committed)
      : lock_(mutex), conn_(conn), committed_(std::move(committed)) {}
  ~PgImport() override {
    if (open_)
      Exec(conn_, "ROLLBACK");
  }

  Status Start() {
    if (Status s = Exec(conn_, "BEGIN"); !s.ok)
      return s;
    open_ = true;
    // Drops an upsert prepared by an earlier import on this writer, since preparing the same name
    // again would fail; its outcome is not checked.
    Exec(conn_, "DEALLOCATE ALL");
    Result prepared(PQprepare(conn_, "upsert", kUpsert, 5, nullptr));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
      return Status::Error(ErrorOf(conn_));
    return Status::Ok();
  }

  Status Put(const HashRecord& record) override {
    // The verdict goes as the text "2" or "3"; md5 and sha1 go as binary bytes, and a null sha1
    // pointer sends SQL NULL.
    const char verdict = record.verdict == Verdict::kGood ? '2' : '3';
    const char verdictText[2] = {verdict, 0};
    const char* values[5] = {
        reinterpret_cast<const char*>(record.md5.data()),
        record.sha1 ? reinterpret_cast<const char*>(record.sha1->data()) : nullptr, verdictText,
        record.name.c_str(), record.source.c_str()};
    // libpq reads lengths only for binary parameters, so the entries for the three text ones are
    // not used.
    const int lengths[5] = {16, 20, 1, static_cast<int>(record.name.size()),
                            static_cast<int>(record.source.size())};
    const int formats[5] = {1, 1, 0, 0, 0};
    Result result(PQexecPrepared(conn_, "upsert", 5, values, lengths, formats, 0));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
      return Status::Error("cannot store a record: " + ErrorOf(conn_));
    }
    return Status::Ok();
  }

  // Recounts and bumps the imports row before COMMIT, so the records, their counts and the change
  // mark become visible together.
  Status Commit() override {
    if (!open_)
      return Status::Error("the import is already over");
    if (Status s = Exec(conn_, kRecount); !s.ok)
      return s;
    if (Status s = Exec(conn_, kCountImport); !s.ok)
      return s;
    open_ = false;
    if (Status s = Exec(conn_, "COMMIT"); !s.ok)
      return s;
    committed_();
    return Status::Ok();
  }

 private:
  std::lock_guard<std::mutex> lock_;
  PGconn* conn_;
  std::function<void()> committed_;
  bool open_ = false;
};

// writer_ serves imports under importMutex_, readers_ serve lookups and counts, watcher_ serves
// ChangeMark, and each scan opens a connection of its own.
class PgStore final : public Store {
 public:
  PgStore(std::string uri, Conn writer) : uri_(std::move(uri)), writer_(std::move(writer)) {}

  // Stops at the first reader that cannot connect or prepare; readers added before it stay in the
  // pool until OpenPostgresStore discards the store.
  Status OpenReaders(int count) {
    for (int i = 0; i < count; ++i) {
      auto connection = std::make_unique<PgConnection>();
      if (Status s = Connect(uri_, connection->conn); !s.ok)
        return s;
      if (Status s = PrepareLookup(connection->conn.get()); !s.ok)
        return s;
      readers_.Add(std::move(connection));
    }
    return Status::Ok();
  }

  // Asks once; only when the call failed and the connection is no longer OK does it reset and
  // retry, so an SQL error on a live connection is returned as it is.
  LookupResult Lookup(const Md5& md5) override {
    auto reader = readers_.Acquire();
    LookupResult result = TryLookup(reader->conn.get(), md5);
    if (result.kind == LookupResult::Kind::kError &&
        PQstatus(reader->conn.get()) != CONNECTION_OK) {
      // The server went away (a restart or a fail-over): reconnect once and ask again.
      PQreset(reader->conn.get());
      // PQreset opens a new session, which has lost the prepared lookup, so it is prepared again
      // before the retry; if either step fails, the first error stands.
      if (PQstatus(reader->conn.get()) == CONNECTION_OK && PrepareLookup(reader->conn.get()).ok) {
        result = TryLookup(reader->conn.get(), md5);
      }
    }
    return result;
  }

  // Reads the totals kept by imports instead of counting hashes; results come in text format, so
  // verdict and count parse with atoi and atoll, and any verdict other than 2 is reported as bad.
  Status CountBySource(std::vector<SourceCount>& out) override {
    auto reader = readers_.Acquire();
    Result result(PQexec(reader->conn.get(),
                         "SELECT source, verdict, count FROM source_counts "
                         "ORDER BY count DESC, source"));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
      return Status::Error(ErrorOf(reader->conn.get()));
    }
    out.clear();
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      out.push_back(
          {PQgetvalue(result.get(), row, 0),
           std::atoi(PQgetvalue(result.get(), row, 1)) == 2 ? Verdict::kGood : Verdict::kBad,
           std::atoll(PQgetvalue(result.get(), row, 2))});
    }
    return Status::Ok();
  }

  // The session's commit callback captures this store, so the session must not outlive it.
  Status BeginImport(std::unique_ptr<ImportSession>& out) override {
    auto session =
        std::make_unique<PgImport>(importMutex_, writer_.get(), [this] { NotifyImported(); });
    if (Status s = session->Start(); !s.ok)
      return s;
    out = std::move(session);
    return Status::Ok();
  }

  Status ScanRecords(RecordVisitor& visitor) override {
    // A connection of its own: the scan takes a while and must not hold up lookups or imports.
    Conn conn;
    if (Status s = Connect(uri_, conn); !s.ok)
      return s;
    PGconn* db = conn.get();
    // One snapshot for the counts and every batch of the cursor.
    if (Status s = Exec(db, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); !s.ok)
      return s;
    Result count(PQexec(db, "SELECT coalesce(sum(count), 0) FROM source_counts"));
    if (PQresultStatus(count.get()) != PGRES_TUPLES_OK || PQntuples(count.get()) != 1)
      return Status::Error("cannot count the records: " + ErrorOf(db));
    // The total comes from source_counts in the same snapshot as the cursor; a false answer from
    // Expect ends the scan with success.
    if (!visitor.Expect(std::atoll(PQgetvalue(count.get(), 0, 0))))
      return Status::Ok();
    if (Status s = Exec(db,
                        "DECLARE scan NO SCROLL CURSOR FOR "
                        "SELECT md5, verdict, name, source FROM hashes");
        !s.ok) {
      return s;
    }
    // With kScanBatch at 20000 this reads "FETCH FORWARD 20000 FROM scan".
    const std::string fetch = "FETCH FORWARD " + std::to_string(kScanBatch) + " FROM scan";
    for (;;) {
      // Binary results: md5 is its 16 bytes, verdict a big-endian smallint, texts their bytes.
      Result rows(PQexecParams(db, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1));
      if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK)
        return Status::Error("cannot read the records: " + ErrorOf(db));
      const int n = PQntuples(rows.get());
      // An empty batch means the cursor is exhausted.
      if (n == 0)
        break;
      for (int row = 0; row < n; ++row) {
        // Rows whose md5 is not 16 bytes or whose verdict is not 2 bytes are skipped.
        if (PQgetlength(rows.get(), row, 0) != 16 || PQgetlength(rows.get(), row, 1) != 2)
          continue;
        Md5 md5;
        std::memcpy(md5.data(), PQgetvalue(rows.get(), row, 0), md5.size());
        // Byte 1 is the low byte of the big-endian smallint: a good verdict arrives as 00 02.
        const Verdict verdict =
            PQgetvalue(rows.get(), row, 1)[1] == 2 ? Verdict::kGood : Verdict::kBad;
        // The name and source views point into this batch's result, which is cleared before the
        // next fetch, so Visit must copy what it keeps; a false return stops the scan with
        // success.
        if (!visitor.Visit(md5, verdict, ValueView(rows.get(), row, 2),
                           ValueView(rows.get(), row, 3))) {
          return Status::Ok();
        }
      }
    }
    // Ends the read-only transaction, which also closes the cursor.
    return Exec(db, "COMMIT");
  }

  // Reads the imports counter on a dedicated connection under watcherMutex_.
  Status ChangeMark(std::uint64_t& out) override {
    std::lock_guard lock(watcherMutex_);
    // Connects first when there is no watcher yet or its connection has dropped.
    if (!watcher_ || PQstatus(watcher_.get()) != CONNECTION_OK) {
      if (Status s = Connect(uri_, watcher_); !s.ok)
        return s;
    }
    Result result(PQexec(watcher_.get(), kImportCount));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
      return Status::Error("cannot read the import count: " + ErrorOf(watcher_.get()));
    // No row yet: no import has committed since the database was made.
    out = PQntuples(result.get()) == 0 ? 0
                                       : static_cast<std::uint64_t>(std::strtoull(
                                             PQgetvalue(result.get(), 0, 0), nullptr, 10));
    return Status::Ok();
  }

 private:
  static std::string_view ValueView(PGresult* result, int row, int column) {
    return std::string_view(PQgetvalue(result, row, column),
                            static_cast<std::size_t>(PQgetlength(result, row, column)));
  }

  // Runs the prepared lookup with the digest as 16 binary bytes and asks for binary results; no
  // row means unknown, and a failed status an error carrying libpq's message.
  static LookupResult TryLookup(PGconn* conn, const Md5& md5) {
    const char* values[1] = {reinterpret_cast<const char*>(md5.data())};
    const int lengths[1] = {16};
    const int formats[1] = {1};
    Result rows(PQexecPrepared(conn, "lookup", 1, values, lengths, formats, 1));
    LookupResult result;
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) {
      result.kind = LookupResult::Kind::kError;
      result.error = "lookup failed: " + ErrorOf(conn);
      return result;
    }
    if (PQntuples(rows.get()) == 0) {
      result.kind = LookupResult::Kind::kUnknown;
      return result;
    }
    result.kind = LookupResult::Kind::kFound;
    HashRecord& record = result.record;
    record.md5 = md5;
    // A NULL or wrongly sized sha1 leaves record.sha1 empty.
    if (!PQgetisnull(rows.get(), 0, 0) && PQgetlength(rows.get(), 0, 0) == 20) {
      Sha1 sha1{};
      std::memcpy(sha1.data(), PQgetvalue(rows.get(), 0, 0), 20);
      record.sha1 = sha1;
    }
    // Binary results: verdict is a big-endian smallint.
    const std::string verdict = Value(rows.get(), 1);
    record.verdict = verdict.size() == 2 && verdict[1] == 2 ? Verdict::kGood : Verdict::kBad;
    record.name = Value(rows.get(), 2);
    record.source = Value(rows.get(), 3);
    return result;
  }

  std::string uri_;
  // Held by each PgImport for its lifetime.
  std::mutex importMutex_;
  // Used only by imports.
  Conn writer_;
  ConnectionPool<PgConnection> readers_;
  std::mutex watcherMutex_;
  // Created lazily by ChangeMark and replaced when it drops; guarded by watcherMutex_.
  Conn watcher_;
};

}  // namespace

// Connects the writer, prepares the schema, then opens the readers; on any failure out is left
// untouched.
Status OpenPostgresStore(const std::string& uri, const StoreOptions& options,
                         std::unique_ptr<Store>& out) {
  Conn writer;
  if (Status s = Connect(uri, writer); !s.ok)
    return s;
  if (Status s = PrepareSchema(writer.get()); !s.ok)
    return s;
  auto store = std::make_unique<PgStore>(uri, std::move(writer));
  // A readConnections of 0 or less still gives one reader.
  if (Status s = store->OpenReaders(options.readConnections < 1 ? 1 : options.readConnections);
      !s.ok) {
    return s;
  }
  out = std::move(store);
  return Status::Ok();
}

}  // namespace reputation
