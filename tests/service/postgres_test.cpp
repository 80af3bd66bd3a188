// The PostgreSQL store against a throw-away cluster that the test starts itself (initdb and
// pg_ctl into a temporary folder, reached over its Unix socket only). PostgreSQL refuses to
// run as root, so a root test runs the server as the "postgres" system user (or "nobody").
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "answers.h"
#include "hex.h"
#include "http_server.h"
#include "importers.h"
#include "live_index.h"
#include "service_support.h"

namespace {

namespace fs = std::filesystem;
using reputation::LookupResult;
using reputation::Verdict;

// Digests shared by both tests, reused from the SQLite tests; the first test imports kGood as good
// and kBad as bad.
const std::string kGood = "0123456789abcdef0123456789abcdef";
const std::string kBad = "fedcba9876543210fedcba9876543210";

// The folder of initdb and pg_ctl, or empty.
std::string PostgresBinDir() {
  // Collects every versioned folder under /usr/lib/postgresql that holds both programs; if that
  // folder is absent, the error_code form of directory_iterator yields an end iterator, so the
  // loop runs zero times and an empty text comes back.
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
    if (fs::exists(entry.path() / "bin" / "initdb") &&
        fs::exists(entry.path() / "bin" / "pg_ctl")) {
      found.push_back(entry.path() / "bin");
    }
  }
  // With several versions installed, the last in sorted path order is used.
  std::sort(found.begin(), found.end());
  return found.empty() ? std::string() : found.back().string();
}

// Owns one throw-away server: Start is called once, and the destructor stops the server only when
// Start got through pg_ctl, but removes the folder whenever mkdtemp succeeded, so a start that
// fails half way still leaves nothing behind.
class PostgresCluster {
 public:
  // Returns an empty text when the cluster runs, else what went wrong.
  std::string Start(const std::string& bin) {
    // mkdtemp fills the XXXXXX in place, so after the call the array holds the path of the folder
    // it created.
    char pattern[] = "/tmp/chasha-pg-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      return "mkdtemp failed";
    dir_ = pattern;
    std::string runAs;
    // As root, the folder is handed to the unprivileged user and every later command is prefixed
    // with runuser, so initdb, pg_ctl and the stop in the destructor all run as that user.
    if (geteuid() == 0) {
      const passwd* user = getpwnam("postgres");
      if (user == nullptr)
        user = getpwnam("nobody");
      if (user == nullptr)
        return "no unprivileged user to run PostgreSQL as";
      if (chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0)
        return "chown failed";
      runAs = "runuser -u " + std::string(user->pw_name) + " -- ";
    }
    // mkdtemp creates the folder as 0700; 0755 lets other users enter it.
    chmod(dir_.c_str(), 0755);
    bin_ = bin;
    // Kept so the destructor stops the server with the same binaries and as the same user that
    // started it.
    runAs_ = runAs;
    const std::string log = dir_ + "/log";
    // The superuser is "chasha" with trust authentication, which is why Uri carries no password;
    // UTF8 and the C locale keep byte handling fixed, and --no-sync only speeds up a cluster that
    // is deleted afterwards.
    if (std::system((runAs + bin + "/initdb -D " + dir_ + "/data -U chasha -A trust -E UTF8 " +
                     "--locale=C --no-sync > " + log + " 2>&1")
                        .c_str()) != 0) {
      return "initdb failed (see " + log + ")";
    }
    // -w waits up to 60 s until the server accepts connections; -k puts its Unix socket in the
    // temporary folder, and listen_addresses='' opens no TCP port at all.
    if (std::system((runAs + bin + "/pg_ctl -D " + dir_ + "/data -l " + dir_ +
                     "/server.log -w -t 60 -o \"-k " + dir_ +
                     " -c listen_addresses='' -c fsync=off\" start >> " + log + " 2>&1")
                        .c_str()) != 0) {
      return "pg_ctl start failed (see " + dir_ + "/server.log)";
    }
    // Set only after a successful start, so the destructor never runs pg_ctl stop on a server that
    // never ran.
    started_ = true;
    return {};
  }

  ~PostgresCluster() {
    if (started_) {
      // An immediate stop skips a clean shutdown, since the data folder is removed right after.
      std::system(
          (runAs_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate stop > /dev/null 2>&1")
              .c_str());
    }
    if (!dir_.empty()) {
      std::error_code error;
      fs::remove_all(dir_, error);
    }
  }

  // A host that is a folder path makes libpq connect over the Unix socket in that folder; the
  // database is the default "postgres", and the user is the superuser initdb created.
  std::string Uri() const { return "postgresql:///postgres?host=" + dir_ + "&user=chasha"; }

 private:
  std::string dir_;
  std::string bin_;
  std::string runAs_;
  bool started_ = false;
};

// One cluster serves the whole suite; a missing server or a failed start is only recorded here and
// reported by each test in SetUp.
class PostgresTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string bin = PostgresBinDir();
    // cluster_ stays null in this case; SetUp skips or fails every test before any of them reaches
    // Open.
    if (bin.empty()) {
      missing_ = "the PostgreSQL server (initdb, pg_ctl) is not installed";
      return;
    }
    cluster_ = new PostgresCluster;
    // A failed start keeps cluster_, so TearDownTestSuite still deletes it and its folder.
    problem_ = cluster_->Start(bin);
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }

  void SetUp() override {
    if (!missing_.empty()) {
      const char* ci = std::getenv("CI");
      // Under CI=true an absent server counts as a failure instead of a skip.
      if (ci != nullptr && std::string(ci) == "true") {
        FAIL() << missing_ << "; CI must run this test (install the postgresql package)";
      }
      GTEST_SKIP() << missing_ << " (apt-get install postgresql)";
    }
    // problem_ holds the text Start returned; it is empty when the cluster runs.
    ASSERT_EQ(problem_, "");
  }

  std::unique_ptr<reputation::Store> Open() {
    std::unique_ptr<reputation::Store> store;
    // Each call opens its own store on the one database; a failed open is recorded as a test
    // failure, and callers assert on the returned pointer.
    const auto status = reputation::OpenStore(cluster_->Uri(), reputation::StoreOptions{2}, store);
    EXPECT_TRUE(status.ok) << status.message;
    return store;
  }

  static inline PostgresCluster* cluster_ = nullptr;
  static inline std::string missing_;
  static inline std::string problem_;
};

TEST_F(PostgresTest, ImportsLooksUpAndServesLikeSqlite) {
  auto store = Open();
  ASSERT_TRUE(store);
  // Checked before any import: the store already answers bad for this digest.
  EXPECT_EQ(store->Lookup(*reputation::ParseHex<16>(reputation::kEicarMd5Hex)).record.verdict,
            Verdict::kBad);

  // The list gets a folder of its own; its file name is what the source "list:list.txt" checked
  // below is made of.
  char folder[] = "/tmp/chasha-pg-list-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string list = std::string(folder) + "/list.txt";
  // The first name carries UTF-8 and quotes; the second ends in byte 0xFF, not valid UTF-8, which
  // comes back as U+FFFD (EF BF BD).
  servicetest::WriteText(
      list, kGood + ",good,\xe6\xa0\xb7\xe6\x9c\xac \"tool\"\n" + kBad + ",bad,Win.Trojan\xff\n");
  reputation::ImportOptions options;
  options.paths = {list};
  reputation::ImportStats stats;
  for (int round = 0; round < 2; ++round) {  // the second round changes nothing
    const auto status = reputation::RunImport(*store, options, stats);
    ASSERT_TRUE(status.ok) << status.message;
  }
  const LookupResult good = store->Lookup(*reputation::ParseHex<16>(kGood));
  ASSERT_EQ(good.kind, LookupResult::Kind::kFound);
  EXPECT_EQ(good.record.verdict, Verdict::kGood);
  EXPECT_EQ(good.record.name, "\xe6\xa0\xb7\xe6\x9c\xac \"tool\"");
  EXPECT_EQ(good.record.source, "list:list.txt");
  EXPECT_EQ(store->Lookup(*reputation::ParseHex<16>(kBad)).record.name, "Win.Trojan\xef\xbf\xbd");
  std::vector<reputation::SourceCount> counts;
  ASSERT_TRUE(store->CountBySource(counts).ok);
  std::int64_t total = 0;
  for (const auto& count : counts)
    total += count.count;
  // The two listed digests plus one record the store held before the import; the repeated round
  // adds none.
  EXPECT_EQ(total, 3);

  // A failing import leaves nothing behind.
  servicetest::WriteText(list, "ffffffffffffffffffffffffffffffff\nbroken\n");
  EXPECT_FALSE(reputation::RunImport(*store, options, stats).ok);
  EXPECT_EQ(store->Lookup(*reputation::ParseHex<16>(std::string(32, 'f'))).kind,
            LookupResult::Kind::kUnknown);
  fs::remove_all(folder);

  // A second instance on the same database (the schema is there already) serves lookups.
  auto second = Open();
  ASSERT_TRUE(second);
  reputation::ServerOptions serverOptions;
  // Port 0 lets the kernel pick a free port, read back through port().
  serverOptions.listen = "127.0.0.1:0";
  serverOptions.threads = 2;
  reputation::HttpServer server(*second, serverOptions);
  ASSERT_TRUE(server.Start().ok);
  EXPECT_EQ(
      servicetest::ProgramStatus(
          servicetest::Get(server.port(), "/secure/isAnalysised?md5=" + kBad + "&sha1=").body),
      "3");
  EXPECT_EQ(
      servicetest::Get(server.port(), "/secure/isAnalysised?md5=" + std::string(32, 'e') + "&sha1=")
          .body,
      "[{\"md5\":\"" + std::string(32, 'e') + "\",\"known\":false}]");
}

// The in-memory index over PostgreSQL: built from a cursor scan, answering as the store does,
// and rebuilt after an import by another instance (seen through the import count in
// chasha_meta) and after one of its own.
TEST_F(PostgresTest, IndexAnswersAsTheStoreAndFollowsImportsOfOtherInstances) {
  auto store = Open();
  auto other = Open();
  ASSERT_TRUE(store && other);
  std::unique_ptr<reputation::ImportSession> session;
  ASSERT_TRUE(store->BeginImport(session).ok);
  reputation::HashRecord record;
  record.md5 = *reputation::ParseHex<16>(kBad);
  record.name = "Win.Trojan \"quoted\"\t";
  record.source = "pg";
  ASSERT_TRUE(session->Put(record).ok);
  ASSERT_TRUE(session->Commit().ok);

  // Default options; the index is built in the background, and builds() counts the builds that
  // completed.
  reputation::LiveIndex live(*store, reputation::LiveIndexOptions{});
  const auto waitFor = [](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  const auto indexed = [&](const std::string& md5) {
    return reputation::LookupAnswer(*store, &live, md5.c_str(), "");
  };
  const auto stored = [&](const std::string& md5) {
    return reputation::LookupAnswer(*store, nullptr, md5.c_str(), "");
  };
  ASSERT_TRUE(waitFor([&] { return live.builds() >= 1; }));
  // Known and unknown digests alike must give the same body and verdict from the index as from the
  // store.
  for (const std::string& md5 :
       {kBad, std::string(reputation::kEicarMd5Hex), kGood, std::string(32, 'd')}) {
    EXPECT_EQ(indexed(md5).body, stored(md5).body) << md5;
    EXPECT_EQ(std::string(indexed(md5).verdict), stored(md5).verdict) << md5;
  }

  // The record is reused, so name and source stay as before; only the digest and verdict change.
  const std::string fresh(32, 'c');
  ASSERT_TRUE(other->BeginImport(session).ok);
  record.md5 = *reputation::ParseHex<16>(fresh);
  record.verdict = Verdict::kGood;
  ASSERT_TRUE(session->Put(record).ok);
  ASSERT_TRUE(session->Commit().ok);
  // The first wait can be met by a store answer; builds() >= 2 then shows the index itself was
  // rebuilt after the other instance's import.
  EXPECT_TRUE(waitFor([&] { return std::string(indexed(fresh).verdict) == "good"; }));
  EXPECT_TRUE(waitFor([&] { return live.builds() >= 2; }));
  EXPECT_EQ(indexed(fresh).body, stored(fresh).body);
}

}  // namespace
