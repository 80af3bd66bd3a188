// The in-memory digest index: its table on its own, the answers it gives against the store's,
// its rebuild after imports (of this process and of another), and the memory limit.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "answers.h"
#include "digest_index.h"
#include "hex.h"
#include "live_index.h"
#include "service_support.h"
#include "support/fixtures.h"

namespace {

using reputation::Answer;
using reputation::DigestIndex;
using reputation::DigestIndexBuilder;
using reputation::HashRecord;
using reputation::LiveIndex;
using reputation::Md5;
using reputation::Verdict;
using std::chrono::milliseconds;

const std::string kBinary = CHASHA_REPUTATION_BINARY;

Md5 Digest(const std::string& hex) {
  return *reputation::ParseHex<16>(hex);
}

// Digests that differ in one byte only: the table must spread them all the same.
Md5 CountingDigest(std::uint32_t n, bool inSecondHalf) {
  Md5 md5{};
  const std::size_t at = inSecondHalf ? 12 : 0;
  for (int i = 0; i < 4; ++i)
    md5[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  return md5;
}

HashRecord Record(const std::string& hex, Verdict verdict, std::string name, std::string source) {
  HashRecord record;
  record.md5 = Digest(hex);
  record.verdict = verdict;
  record.name = std::move(name);
  record.source = std::move(source);
  return record;
}

// The records every store test starts from: names and sources that need escaping, empty ones,
// a name longer than an arena chunk, and both verdicts from one source.
std::vector<HashRecord> Fixture() {
  return {
      Record("0123456789abcdef0123456789abcdef", Verdict::kGood, "/usr/bin/ls", "coreutils"),
      Record("fedcba9876543210fedcba9876543210", Verdict::kBad, "Win.Trojan.Agent", "main.hdb"),
      Record("00112233445566778899aabbccddeeff", Verdict::kBad,
             "a \"db_stat\":2}] \\ name\ttab\x01\x7f", "list:\"odd\"\n"),
      Record("10112233445566778899aabbccddeeff", Verdict::kGood, "", ""),
      Record("20112233445566778899aabbccddeeff", Verdict::kGood, "\xe6\xa0\xb7\xe6\x9c\xac.exe",
             "main.hdb"),
      Record("30112233445566778899aabbccddeeff", Verdict::kBad, std::string(5 << 20, 'n'), "huge"),
      Record("40112233445566778899aabbccddeeff", Verdict::kGood, "after the huge one", "huge"),
  };
}

void Import(reputation::Store& store, const std::vector<HashRecord>& records) {
  std::unique_ptr<reputation::ImportSession> session;
  ASSERT_TRUE(store.BeginImport(session).ok);
  for (const HashRecord& record : records)
    ASSERT_TRUE(session->Put(record).ok);
  const reputation::Status committed = session->Commit();
  ASSERT_TRUE(committed.ok) << committed.message;
}

// Waits up to `limit` for `done()`.
template <typename Done>
bool WaitFor(Done done, milliseconds limit = milliseconds(20000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

std::string Describe(const Answer& answer) {
  return std::to_string(answer.status) + " " + answer.contentType + " " + answer.verdict + " " +
         answer.body.substr(0, 300);
}

TEST(DigestIndexTest, FindsWhatWasAddedAndNothingElse) {
  // Reserve(0): the table starts small and grows many times over.
  for (const bool secondHalf : {false, true}) {
    DigestIndexBuilder builder(std::size_t{256} << 20);
    ASSERT_TRUE(builder.Reserve(0));
    constexpr std::uint32_t kCount = 20000;
    for (std::uint32_t n = 1; n <= kCount; ++n) {
      ASSERT_TRUE(builder.Add(CountingDigest(n, secondHalf), n % 3 ? Verdict::kBad : Verdict::kGood,
                              "file-" + std::to_string(n), "source-" + std::to_string(n % 7)));
    }
    // A digest added again keeps its first record.
    ASSERT_TRUE(builder.Add(CountingDigest(5, secondHalf), Verdict::kGood, "again", "other"));
    EXPECT_EQ(builder.size(), kCount);
    const auto index = builder.Finish(42);
    EXPECT_EQ(index->mark(), 42u);
    EXPECT_EQ(index->size(), kCount);
    DigestIndex::Hit hit;
    for (std::uint32_t n = 1; n <= kCount; ++n) {
      ASSERT_TRUE(index->Find(CountingDigest(n, secondHalf), hit)) << n;
      EXPECT_EQ(hit.escapedName, "file-" + std::to_string(n));
      EXPECT_EQ(hit.verdict, n % 3 ? Verdict::kBad : Verdict::kGood);
      EXPECT_EQ(hit.tail, "\",\"source\":\"source-" + std::to_string(n % 7) +
                              "\",\"db_stat\":" + (n % 3 ? "3" : "2") + "}]");
    }
    for (std::uint32_t n : {0u, kCount + 1, 0xFFFFFFFFu})
      EXPECT_FALSE(index->Find(CountingDigest(n, secondHalf), hit)) << n;
  }
}

// Short names live in their slots, longer ones in the arena: names around the edge, counted
// after escaping, come back byte for byte, and only the long ones take arena memory.
TEST(DigestIndexTest, NamesOnBothSidesOfTheSlotsRoomComeBackWhole) {
  const struct {
    std::string name;
    std::string escaped;
    bool inSlot;
  } kCases[] = {
      {"", "", true},
      {std::string(26, 'a'), std::string(26, 'a'), true},
      {std::string(27, 'b'), std::string(27, 'b'), true},
      {std::string(28, 'c'), std::string(28, 'c'), false},
      {std::string(26, 'd') + "\"", std::string(26, 'd') + "\\\"", false},
      {std::string(25, 'e') + "\"", std::string(25, 'e') + "\\\"", true},
      {"\xe6\xa0\xb7\xe6\x9c\xac\xe6\xa0\xb7\xe6\x9c\xac\xe6\xa0\xb7\xe6\x9c\xac.exe",
       "\xe6\xa0\xb7\xe6\x9c\xac\xe6\xa0\xb7\xe6\x9c\xac\xe6\xa0\xb7\xe6\x9c\xac.exe", true},
      {"\x01" + std::string(22, 'f'), "\\u0001" + std::string(22, 'f'), false},
  };
  for (const auto& c : kCases) {
    DigestIndexBuilder builder(std::size_t{64} << 20);
    ASSERT_TRUE(builder.Reserve(4));
    const std::size_t before = builder.memoryBytes();
    ASSERT_TRUE(builder.Add(CountingDigest(7, false), Verdict::kGood, c.name, "src"));
    // A long name's arena chunk is megabytes; the answer tail the record adds is a few bytes.
    EXPECT_EQ(builder.memoryBytes() - before < (std::size_t{1} << 20), c.inSlot) << c.escaped;
    const auto index = builder.Finish(1);
    DigestIndex::Hit hit;
    ASSERT_TRUE(index->Find(CountingDigest(7, false), hit));
    EXPECT_EQ(hit.escapedName, c.escaped);
    EXPECT_EQ(hit.verdict, Verdict::kGood);
  }
}

TEST(DigestIndexTest, RefusesToGrowPastTheMemoryLimit) {
  // A short name fits in 1 MiB; the first arena chunk (4 MiB), which a long name needs, does
  // not. The table for a million records does not fit in 16 MiB.
  DigestIndexBuilder small(std::size_t{1} << 20);
  ASSERT_TRUE(small.Reserve(10));
  EXPECT_TRUE(small.Add(CountingDigest(1, false), Verdict::kBad, "x", "y"));
  EXPECT_FALSE(small.Add(CountingDigest(2, false), Verdict::kBad, std::string(40, 'x'), "y"));
  EXPECT_EQ(small.size(), 1);
  EXPECT_LE(small.memoryBytes(), std::size_t{1} << 20);
  DigestIndexBuilder medium(std::size_t{16} << 20);
  EXPECT_FALSE(medium.Reserve(1000000));
  ASSERT_TRUE(medium.Reserve(1000));
  EXPECT_TRUE(medium.Add(CountingDigest(1, false), Verdict::kBad, "x", "y"));
  EXPECT_LE(medium.memoryBytes(), std::size_t{16} << 20);
  // After a refused add the index still finds what it took, and not the refused digest.
  const auto index = small.Finish(1);
  DigestIndex::Hit hit;
  EXPECT_TRUE(index->Find(CountingDigest(1, false), hit));
  EXPECT_FALSE(index->Find(CountingDigest(2, false), hit));
}

// A store with the fixture, and a LiveIndex over it.
class LiveIndexTest : public testing::Test {
 protected:
  void SetUp() override {
    store_ = servicetest::OpenSqlite(dir_ / "hashes.db");
    ASSERT_TRUE(store_);
    Import(*store_, Fixture());
  }

  void StartIndex(std::size_t memoryLimit = std::size_t{64} << 20) {
    reputation::LiveIndexOptions options;
    options.memoryLimit = memoryLimit;
    options.notice = [this](const std::string& line) {
      std::lock_guard lock(noticesMutex_);
      notices_.push_back(line);
    };
    live_ = std::make_unique<LiveIndex>(*store_, options);
  }

  std::vector<std::string> Notices() {
    std::lock_guard lock(noticesMutex_);
    return notices_;
  }

  // The lookup through the index and straight from the store.
  Answer Indexed(const char* md5, const char* sha1 = "") {
    return reputation::LookupAnswer(*store_, live_.get(), md5, sha1);
  }
  Answer Stored(const char* md5, const char* sha1 = "") {
    return reputation::LookupAnswer(*store_, nullptr, md5, sha1);
  }

  // True when the current index answers (not the store): a digest only the index can know.
  bool IndexInUse() {
    const LiveIndex::Pin pin(*live_);
    return pin.get() != nullptr;
  }

  std::mutex noticesMutex_;
  std::vector<std::string> notices_;
  testsupport::TempDir dir_;
  std::unique_ptr<reputation::Store> store_;
  std::unique_ptr<LiveIndex> live_;
};

TEST_F(LiveIndexTest, AnswersByteForByteAsTheStoreDoes) {
  StartIndex();
  ASSERT_TRUE(WaitFor([&] { return live_->builds() >= 1; })) << testing::PrintToString(Notices());
  ASSERT_TRUE(IndexInUse());
  const std::string upper = "FEDCBA9876543210FEDCBA9876543210";
  struct Query {
    const char* md5;
    const char* sha1;
  };
  const Query queries[] = {
      {"0123456789abcdef0123456789abcdef", ""},
      {"fedcba9876543210fedcba9876543210", nullptr},
      {upper.c_str(), "3395856ce81f2b7382dee72602f798b642f14140"},
      {"00112233445566778899aabbccddeeff", ""},
      {"10112233445566778899aabbccddeeff", ""},
      {"20112233445566778899aabbccddeeff", ""},
      {"30112233445566778899aabbccddeeff", ""},
      {"40112233445566778899aabbccddeeff", ""},
      {reputation::kEicarMd5Hex, ""},
      {"ffffffffffffffffffffffffffffffff", ""},
      {"00000000000000000000000000000000", ""},
      {nullptr, ""},
      {"", ""},
      {"0123456789abcdef0123456789abcdeg", ""},
      {"0123456789abcdef", ""},
      {"0123456789abcdef0123456789abcdef", "xyz"},
  };
  for (const Query& q : queries) {
    const Answer indexed = Indexed(q.md5, q.sha1);
    const Answer stored = Stored(q.md5, q.sha1);
    const std::string shown = q.md5 ? q.md5 : "(none)";
    EXPECT_EQ(Describe(indexed), Describe(stored)) << shown;
    EXPECT_EQ(indexed.body, stored.body) << shown;  // the whole body, the huge name included
  }
  EXPECT_EQ(Indexed("30112233445566778899aabbccddeeff").body.size(),
            std::size_t{5 << 20} + std::string_view("[{\"md5\":\"30112233445566778899aabbccddeeff"
                                                    "\",\"name\":\"\",\"source\":\"huge\","
                                                    "\"db_stat\":3}]")
                                       .size());
}

TEST_F(LiveIndexTest, RandomRecordsAnswerAsTheStoreDoes) {
  // Names of any byte but NUL, a few sources, both verdicts.
  std::mt19937 random(20261212);
  std::vector<HashRecord> records;
  for (int i = 0; i < 3000; ++i) {
    HashRecord record;
    for (auto& byte : record.md5)
      byte = static_cast<std::uint8_t>(random());
    record.verdict = random() % 2 ? Verdict::kGood : Verdict::kBad;
    record.name.resize(random() % 40);
    for (char& c : record.name)
      c = static_cast<char>(1 + random() % 255);
    record.source = "source " + std::to_string(random() % 5);
    records.push_back(record);
  }
  Import(*store_, records);
  StartIndex();
  ASSERT_TRUE(WaitFor([&] { return live_->builds() >= 1; }));
  for (const HashRecord& record : records) {
    const std::string hex = reputation::ToHex(record.md5);
    ASSERT_EQ(Describe(Indexed(hex.c_str())), Describe(Stored(hex.c_str())));
    std::string missing = hex;
    missing[31] = missing[31] == '0' ? '1' : '0';
    ASSERT_EQ(Indexed(missing.c_str()).body, Stored(missing.c_str()).body);
  }
}

TEST_F(LiveIndexTest, AnImportOfThisProcessShowsAtOnceAndIsIndexed) {
  StartIndex();
  ASSERT_TRUE(WaitFor([&] { return live_->builds() >= 1; }));
  const char* fresh = "50112233445566778899aabbccddeeff";
  EXPECT_EQ(Indexed(fresh).verdict, std::string("unknown"));
  Import(*store_, {Record(fresh, Verdict::kBad, "New.Sample", "later")});
  // Right after the commit: the store answers until the index is rebuilt.
  EXPECT_EQ(Indexed(fresh).verdict, std::string("bad"));
  ASSERT_TRUE(WaitFor([&] { return live_->builds() >= 2 && IndexInUse(); }));
  EXPECT_EQ(Describe(Indexed(fresh)), Describe(Stored(fresh)));
  EXPECT_EQ(Indexed(fresh).verdict, std::string("bad"));
}

TEST_F(LiveIndexTest, AnImportOfAnotherProcessShowsWithinAPollPeriod) {
  StartIndex();
  ASSERT_TRUE(WaitFor([&] { return live_->builds() >= 1; }));
  const std::string fresh = "60112233445566778899aabbccddeeff";
  servicetest::WriteText(dir_ / "more.txt", fresh + ",good,from another process\n");
  const auto run =
      servicetest::RunProgram({kBinary, "import", "--db", "sqlite:" + (dir_ / "hashes.db").string(),
                               "--format", "list", (dir_ / "more.txt").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Polled every 100 ms; the bound leaves room for a loaded machine.
  const auto imported = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] { return Indexed(fresh.c_str()).verdict == std::string("good"); },
                      milliseconds(3000)));
  EXPECT_LT(std::chrono::steady_clock::now() - imported, milliseconds(3000));
  ASSERT_TRUE(WaitFor([&] { return live_->builds() >= 2 && IndexInUse(); }));
  EXPECT_EQ(Describe(Indexed(fresh.c_str())), Describe(Stored(fresh.c_str())));
}

TEST_F(LiveIndexTest, OverTheMemoryLimitTheStoreAnswersAndSaysSoOnce) {
  struct Case {
    const char* name;
    std::size_t limit;
    bool fitsAtFirst;
  };
  // 1 MiB: not even the first arena chunk fits. 18 MiB: the fixture fits (its huge name has a
  // chunk of its own), but not once 250 000 more digests are imported.
  for (const Case& c :
       {Case{"tiny", std::size_t{1} << 20, false}, Case{"outgrown", std::size_t{18} << 20, true}}) {
    SCOPED_TRACE(c.name);
    live_.reset();
    {
      std::lock_guard lock(noticesMutex_);
      notices_.clear();
    }
    StartIndex(c.limit);
    if (c.fitsAtFirst) {
      ASSERT_TRUE(WaitFor([&] { return live_->builds() >= 1; }));
      std::vector<HashRecord> more;
      for (std::uint32_t n = 1; n <= 250000; ++n) {
        HashRecord record;
        record.md5 = CountingDigest(n, true);
        record.name = "bulk";
        record.source = "bulk";
        more.push_back(record);
      }
      Import(*store_, more);
    }
    ASSERT_TRUE(WaitFor([&] { return live_->overLimit(); }));
    EXPECT_FALSE(IndexInUse());
    for (const char* md5 : {"0123456789abcdef0123456789abcdef", "00112233445566778899aabbccddeeff",
                            "ffffffffffffffffffffffffffffffff"}) {
      EXPECT_EQ(Describe(Indexed(md5)), Describe(Stored(md5))) << md5;
    }
    // Later imports do not try again, nor log again.
    Import(*store_, {Record("70112233445566778899aabbccddeeff", Verdict::kBad, "x", "y")});
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(Indexed("70112233445566778899aabbccddeeff").verdict, std::string("bad"));
    int overNotices = 0;
    for (const std::string& line : Notices())
      overNotices += line.find("need more than the index memory") != std::string::npos;
    EXPECT_EQ(overNotices, 1) << testing::PrintToString(Notices());
  }
}

// Lookups on many threads while imports withdraw and rebuild the index under them: every
// answer is right, and (under AddressSanitizer) no index is freed while a lookup reads it.
TEST_F(LiveIndexTest, LookupsRaceRebuildsSafely) {
  reputation::LiveIndexOptions options;
  options.pollPeriod = milliseconds(1);
  live_ = std::make_unique<LiveIndex>(*store_, options);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::atomic<std::int64_t> lookups{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const Answer good = Indexed("0123456789abcdef0123456789abcdef");
        const Answer unknown = Indexed("ffffffffffffffffffffffffffffffff");
        if (good.verdict != std::string("good") || unknown.verdict != std::string("unknown"))
          ++wrong;
        ++lookups;
      }
    });
  }
  for (int round = 0; round < 8; ++round) {
    // Each import withdraws a published index while the readers use it.
    ASSERT_TRUE(WaitFor([&] { return live_->builds() > static_cast<std::uint64_t>(round); }));
    Import(*store_, {Record("80112233445566778899aabbccddee0" + std::to_string(round),
                            Verdict::kBad, "round", "race")});
    std::this_thread::sleep_for(milliseconds(30));
  }
  done = true;
  for (auto& reader : readers)
    reader.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(lookups.load(), 0);
}

}  // namespace
