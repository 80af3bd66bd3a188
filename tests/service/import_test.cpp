// The importers on small files written by each test, into a real SQLite database.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hex.h"
#include "importers.h"
#include "service_support.h"
#include "support/fixtures.h"

namespace {

using reputation::ImportFormat;
using reputation::ImportOptions;
using reputation::ImportStats;
using reputation::LookupResult;
using reputation::Verdict;
using servicetest::WriteText;

// Three fixed md5 digests in lowercase hex; each test decides which of them it stores.
const std::string kA = "0123456789abcdef0123456789abcdef";
const std::string kB = "fedcba9876543210fedcba9876543210";
const std::string kC = "00112233445566778899aabbccddeeff";

// Each test gets a fresh temporary directory and a SQLite store opened in it by SetUp. store_ is
// declared after dir_, so the store is destroyed before the directory object.
class ImportTest : public testing::Test {
 protected:
  void SetUp() override { store_ = servicetest::OpenSqlite(dir_ / "hashes.db"); }

  // Wraps RunImport. Without a stats pointer the counts go to a local that is thrown away.
  // listVerdict defaults to bad and is the verdict given to list lines that carry none.
  reputation::Status Import(ImportFormat format, std::vector<std::string> paths,
                            ImportStats* stats = nullptr, Verdict listVerdict = Verdict::kBad) {
    ImportOptions options;
    options.format = format;
    options.paths = std::move(paths);
    options.listVerdict = listVerdict;
    ImportStats local;
    return reputation::RunImport(*store_, options, stats ? *stats : local);
  }

  // Dereferences ParseHex without a check, so callers must pass exactly 32 hex digits.
  LookupResult Find(const std::string& hex) {
    return store_->Lookup(*reputation::ParseHex<16>(hex));
  }
  // Only kFound counts as known.
  bool Known(const std::string& hex) { return Find(hex).kind == LookupResult::Kind::kFound; }

  testsupport::TempDir dir_;
  std::unique_ptr<reputation::Store> store_;
};

// A newly created database already holds EICAR as bad before any import. The failure test and the
// count of 3 below depend on this.
TEST_F(ImportTest, NewDatabaseKnowsEicarAsBad) {
  const LookupResult eicar = Find(reputation::kEicarMd5Hex);
  ASSERT_EQ(eicar.kind, LookupResult::Kind::kFound);
  EXPECT_EQ(eicar.record.verdict, Verdict::kBad);
  EXPECT_FALSE(Known(kA));
}

// Only *.md5sums files are read, so coreutils.list is ignored and inputs is 2. The package is the
// file name up to ':', so "libc6:amd64" gives libc6. Names gain a leading '/'.
TEST_F(ImportTest, DpkgFolderGivesKnownGoodWithPackageAsSource) {
  std::filesystem::create_directory(dir_ / "info");
  WriteText(dir_ / "info" / "coreutils.md5sums", kA + "  usr/bin/ls\n" + kB + "  usr/bin/cat\n");
  WriteText(dir_ / "info" / "libc6:amd64.md5sums", kC + "  lib/x86_64-linux-gnu/libc.so.6\n");
  WriteText(dir_ / "info" / "coreutils.list", "not a digest list\n");
  ImportStats stats;
  const auto status = Import(ImportFormat::kDpkg, {(dir_ / "info").string()}, &stats);
  ASSERT_TRUE(status.ok) << status.message;
  EXPECT_EQ(stats.stored, 3);
  EXPECT_EQ(stats.inputs, 2);
  const LookupResult ls = Find(kA);
  ASSERT_EQ(ls.kind, LookupResult::Kind::kFound);
  EXPECT_EQ(ls.record.verdict, Verdict::kGood);
  EXPECT_EQ(ls.record.name, "/usr/bin/ls");
  EXPECT_EQ(ls.record.source, "coreutils");
  EXPECT_EQ(Find(kC).record.source, "libc6");
}

// .hdb lines are md5:size:name, with '*' allowed as size and a fourth field dropped from the name.
// The 40- and 64-digit hashes in .hsb are skipped (2), while its uppercase md5 line is stored,
// giving 3 stored. The source is "clamav:" plus the file name.
TEST_F(ImportTest, ClamavSignaturesAreKnownBadAndOtherHashesAreSkipped) {
  WriteText(dir_ / "main.hdb", kA + ":68:Win.Test.EICAR_HDB-1\n" + kB + ":*:Unix.Trojan.X-2:73\n");
  WriteText(dir_ / "main.hsb", std::string(40, 'a') + ":100:Sha1.Sig-1\n" + std::string(64, 'b') +
                                   ":100:Sha256.Sig-1\n" +
                                   "00112233445566778899AABBCCDDEEFF:5:Md5.Sig-1\n");
  ImportStats stats;
  const auto status = Import(ImportFormat::kClamav,
                             {(dir_ / "main.hdb").string(), (dir_ / "main.hsb").string()}, &stats);
  ASSERT_TRUE(status.ok) << status.message;
  EXPECT_EQ(stats.stored, 3);
  EXPECT_EQ(stats.skipped, 2);
  const LookupResult b = Find(kB);
  EXPECT_EQ(b.record.verdict, Verdict::kBad);
  EXPECT_EQ(b.record.name, "Unix.Trojan.X-2");  // the functionality level is not in the name
  EXPECT_EQ(b.record.source, "clamav:main.hdb");
  EXPECT_EQ(Find(kC).record.name, "Md5.Sig-1");
}

// Covers CRLF endings, a header line, a '#' comment and a blank line. An unquoted name keeps the
// rest of the line, commas included. A quoted name undoubles "" to a single quote. Verdict "3"
// reads as bad, and the bare kC takes this run's verdict, good.
TEST_F(ImportTest, ListTakesHeaderCommentsVerdictsAndQuotedNames) {
  WriteText(dir_ / "hashes.csv",
            "md5,verdict,name\r\n"
            "# a comment\r\n"
            "\r\n" +
                kA + ",good,tool, with a comma\r\n" + kB + ",3,\"say \"\"hi\"\"\"\r\n" + kC +
                "\r\n");
  const auto status =
      Import(ImportFormat::kList, {(dir_ / "hashes.csv").string()}, nullptr, Verdict::kGood);
  ASSERT_TRUE(status.ok) << status.message;
  EXPECT_EQ(Find(kA).record.verdict, Verdict::kGood);
  EXPECT_EQ(Find(kA).record.name, "tool, with a comma");
  EXPECT_EQ(Find(kB).record.verdict, Verdict::kBad);
  EXPECT_EQ(Find(kB).record.name, "say \"hi\"");
  EXPECT_EQ(Find(kC).record.verdict, Verdict::kGood);  // the run's verdict for bare digests
  EXPECT_EQ(Find(kC).record.source, "list:hashes.csv");
}

// A later good entry does not overwrite an existing bad one, nor its name, and repeating an import
// adds no rows.
TEST_F(ImportTest, ImportingAgainChangesNothingAndBadStaysBad) {
  WriteText(dir_ / "bad.txt", kA + ",bad,Evil\n");
  WriteText(dir_ / "good.txt", kA + ",good,Fine\n" + kB + ",good,Fine\n");
  ASSERT_TRUE(Import(ImportFormat::kList, {(dir_ / "bad.txt").string()}).ok);
  ASSERT_TRUE(Import(ImportFormat::kList, {(dir_ / "good.txt").string()}).ok);
  ASSERT_TRUE(Import(ImportFormat::kList, {(dir_ / "good.txt").string()}).ok);
  EXPECT_EQ(Find(kA).record.verdict, Verdict::kBad);
  EXPECT_EQ(Find(kA).record.name, "Evil");
  EXPECT_EQ(Find(kB).record.verdict, Verdict::kGood);
  std::vector<reputation::SourceCount> counts;
  ASSERT_TRUE(store_->CountBySource(counts).ok);
  std::int64_t total = 0;
  for (const auto& count : counts)
    total += count.count;
  EXPECT_EQ(total, 3);  // EICAR, kA and kB: nothing counted twice
}

// Any failure leaves the database as it was before the run, also for inputs read before it.
struct FailureCase {
  const char* name;
  ImportFormat format;
  const char* secondFile;  // written after a good first file; null: not written
  const char* errorPart;
};

// Inherits ImportTest, so each parameter gets its own fresh database.
class ImportFailureTest : public ImportTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ImportFailureTest, RollsBackTheWholeRun) {
  const FailureCase& c = GetParam();
  const bool dpkg = c.format == ImportFormat::kDpkg;
  const bool clamav = c.format == ImportFormat::kClamav;
  // The first file stores kA in the syntax of the format under test: an md5sums line, a clamav
  // md5:size:name line, or a bare list digest.
  WriteText(dir_ / "first", dpkg ? kA + "  usr/bin/a\n" : clamav ? kA + ":1:A\n" : kA + "\n");
  if (c.secondFile != nullptr)
    WriteText(dir_ / "second", c.secondFile);
  // "second" is always passed, even when not written; the MissingFile case relies on that.
  const auto status = Import(c.format, {(dir_ / "first").string(), (dir_ / "second").string()});
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.message.find(c.errorPart), std::string::npos) << status.message;
  // The message must be a single line, since the command line prints it as one line of standard
  // error.
  EXPECT_EQ(status.message.find('\n'), std::string::npos) << "one line";
  EXPECT_FALSE(Known(kA));
  EXPECT_FALSE(Known(kB));
  // EICAR survives the rollback: only the run's own writes are undone.
  EXPECT_TRUE(Known(reputation::kEicarMd5Hex));
}

// The lambda names each instance after its case. Expected messages carry the file name and, for
// content errors, the line number.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ImportFailureTest,
    testing::Values(
        FailureCase{"MissingFile", ImportFormat::kList, nullptr, "second: No such file"},
        FailureCase{"BadDigest", ImportFormat::kList, "fedcba9876543210fedcba9876543210\n12345\n",
                    "second:2: the md5"},
        FailureCase{"BadVerdict", ImportFormat::kList, "fedcba9876543210fedcba9876543210,maybe\n",
                    "unknown verdict"},
        FailureCase{"ClamavWithoutName", ImportFormat::kClamav,
                    "fedcba9876543210fedcba9876543210:1:B\nfedcba9876543210:1\n", "second:2:"},
        FailureCase{"DpkgBadLine", ImportFormat::kDpkg,
                    "fedcba9876543210fedcba9876543210  usr/bin/b\nnot a line\n", "second:2:"}),
    [](const auto& param) { return std::string(param.param.name); });

// Lookups run in a read transaction kept open between them; an import through another
// connection (another process, in service) must still show within a fraction of a second.
TEST_F(ImportTest, LookupsSeeAnImportThroughAnotherConnectionSoon) {
  // Looks up once first, so the fixture's connection has already done a lookup before the other
  // connection writes.
  EXPECT_FALSE(Known(kA));
  const auto other = servicetest::OpenSqlite(dir_ / "hashes.db");
  ASSERT_TRUE(other);
  WriteText(dir_ / "list.txt", kA + ",good\n");
  ImportOptions options;
  options.paths = {(dir_ / "list.txt").string()};
  ImportStats stats;
  ASSERT_TRUE(reputation::RunImport(*other, options, stats).ok);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool seen = false;
  // The assignment inside the condition keeps the last lookup's result, so a hit on the final try
  // before the 2 s deadline still counts; retries every 20 ms.
  while (!(seen = Known(kA)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(seen);
}

TEST_F(ImportTest, OverlongLineIsAnErrorNotUnboundedMemory) {
  WriteText(dir_ / "long.txt", kB + "\n" + kA + ",bad," + std::string(3 << 20, 'x') + "\n");
  const auto status = Import(ImportFormat::kList, {(dir_ / "long.txt").string()});
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.message.find("too long"), std::string::npos) << status.message;
  EXPECT_FALSE(Known(kB));
}

TEST_F(ImportTest, NsrlDatabaseGivesKnownGood) {
  const std::string path = (dir_ / "rds.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Builds a minimal NSRL-style FILE table. md5 gives the digest, file_name the name, and the
  // uppercase sha1 is stored and read back in lowercase through ToHex. kB's empty sha1 does not
  // stop it from being stored.
  const std::string sql =
      "CREATE TABLE FILE (sha256 TEXT, sha1 TEXT, md5 TEXT, file_name TEXT, file_size INT,"
      " package_id INT);"
      "INSERT INTO FILE VALUES ('', 'DA39A3EE5E6B4B0D3255BFEF95601890AFD80709', '" +
      kA + "', 'setup.exe', 1, 1), ('', '', '" + kB + "', 'readme.txt', 2, 1);";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(Import(ImportFormat::kNsrl, {path}).ok);
  const LookupResult a = Find(kA);
  EXPECT_EQ(a.record.verdict, Verdict::kGood);
  EXPECT_EQ(a.record.name, "setup.exe");
  EXPECT_EQ(a.record.source, "nsrl");
  ASSERT_TRUE(a.record.sha1.has_value());
  EXPECT_EQ(reputation::ToHex(*a.record.sha1), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_TRUE(Known(kB));

  // A file that is not SQLite must make the NSRL import fail.
  WriteText(dir_ / "plain.db", "not a database at all");
  EXPECT_FALSE(Import(ImportFormat::kNsrl, {(dir_ / "plain.db").string()}).ok);
}

// Each byte of an invalid sequence becomes one replacement-character sequence (EF BF BD): two for
// the two-byte overlong form, three for the encoded surrogate, two for the cut-off sequence at the
// end. NUL bytes are dropped, not replaced.
TEST(CleanTextTest, KeepsValidUtf8AndReplacesTheRest) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain.exe", "plain.exe"},
      {"\xe6\xa0\xb7\xe6\x9c\xac.exe", "\xe6\xa0\xb7\xe6\x9c\xac.exe"},
      {"gbk \xd1\xf9.exe", "gbk \xef\xbf\xbd\xef\xbf\xbd.exe"},
      {std::string("nul\0byte", 8), "nulbyte"},
      {"\xc0\xaf overlong", "\xef\xbf\xbd\xef\xbf\xbd overlong"},
      {"\xed\xa0\x80 surrogate", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd surrogate"},
      {"cut \xe6\xa0", "cut \xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reputation::CleanText(c.in), c.out) << c.in;
  // Output is capped at 1024 bytes: 5000 'x' gives 1024.
  EXPECT_EQ(reputation::CleanText(std::string(5000, 'x')).size(), 1024u);
}

TEST(OpenStoreTest, RefusesWhatItCannotUse) {
  testsupport::TempDir dir;
  // Created empty first; SQLite then opens the empty file as a new database and adds an unrelated
  // table to it.
  WriteText(dir / "foreign.db", "");
  {
    sqlite3* db = nullptr;
    sqlite3_open((dir / "foreign.db").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  {
    auto store = servicetest::OpenSqlite(dir / "newer.db");
    // Closes the program's own handle before the raw connection raises user_version to 99, so the
    // schema version reads as newer than the program.
    store.reset();
    sqlite3* db = nullptr;
    sqlite3_open((dir / "newer.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  WriteText(dir / "text.db", std::string(4096, 'x'));
  struct Case {
    std::string location;
    const char* errorPart;
  };
  // Covers a missing folder, a foreign schema, a newer schema version, a text file, an empty
  // sqlite path, and an unknown scheme. Each must fail with its own message.
  const Case cases[] = {
      {"sqlite:" + (dir / "no-such-folder" / "x.db").string(), "cannot open"},
      {"sqlite:" + (dir / "foreign.db").string(), "not a chasha-reputation database"},
      {"sqlite:" + (dir / "newer.db").string(), "newer than this program"},
      {"sqlite:" + (dir / "text.db").string(), "not a database"},
      {"sqlite:", "needs a file path"},
      {"mysql://x", "unknown database"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<reputation::Store> store;
    const auto status = reputation::OpenStore(c.location, {}, store);
    EXPECT_FALSE(status.ok) << c.location;
    EXPECT_NE(status.message.find(c.errorPart), std::string::npos) << status.message;
  }
}

}  // namespace
