// A scan answered by the real chasha-reputation service (not the stand-in): a file whose
// digest the service's database holds as known bad or known good shows the same sentence as
// the stand-in's reply with that status, and a file it does not know shows the unknown one.
#include <fstream>

#include "program_fixture.h"
#include "support/service_process.h"

namespace e2e {
namespace {

using std::chrono::seconds;

class RealServiceTest : public ProgramTest {
 protected:
  // The settled verdict sentence after dropping `path` and scanning it.
  imaging::Image ScanShows(const std::string& path) {
    const imaging::Image nameBefore = SettledShot(kNameLabel);
    xdnd::DragRequest request;
    request.files = {path};
    EXPECT_TRUE(DragOnto(request).accepted);
    EXPECT_TRUE(
        WaitUntil([&] { return CountDifferent(Shot(kNameLabel), nameBefore) > 20; }, seconds(10)));
    const imaging::Image nameShown = SettledShot(kNameLabel);
    const imaging::Image before = SettledShot(kVerdictLabel);
    x_->Click(At(kScanButton));
    WaitUntil([&] { return CountDifferent(Shot(kVerdictLabel), before) > 30; }, seconds(10));
    return SettledShot(kVerdictLabel);
  }
};

TEST_F(RealServiceTest, VerdictComesFromTheServicesDatabase) {
  const std::string bad = MakeFile("dropper.exe", "pretend this is malware\n");
  const std::string good = MakeFile("tool.exe", "a well-known tool\n");
  const std::string unknown = MakeFile("new.exe", "nobody has seen this\n");
  {
    std::ofstream list(temp_->path() / "hashes.csv");
    list << "md5,verdict,name\n"
         << Md5HexOf("pretend this is malware\n") << ",bad,Test.Dropper\n"
         << Md5HexOf("a well-known tool\n") << ",good,tool.exe\n";
  }
  const std::string db = "sqlite:" + (temp_->path() / "hashes.db").string();
  const std::string import = std::string(CHASHA_REPUTATION_BINARY) + " import --db " + db +
                             " --format list " + (temp_->path() / "hashes.csv").string() +
                             " > /dev/null";
  ASSERT_EQ(std::system(import.c_str()), 0);
  testsupport::ServiceProcess service(CHASHA_REPUTATION_BINARY, db,
                                      (temp_->path() / "access.log").string());
  ASSERT_NE(service.port(), 0) << service.Err();

  Launch({{"CHASHA_E2E_REPUTATION_HOST", "127.0.0.1:" + std::to_string(service.port())}});
  const imaging::Image realBad = ScanShows(bad);
  const imaging::Image realGood = ScanShows(good);
  const imaging::Image realUnknown = ScanShows(unknown);
  program_.reset();

  // The same scans answered by the stand-in with each status give the reference sentences.
  Launch();
  std::vector<imaging::Image> expected;
  const std::pair<const char*, std::string> references[] = {{"3", bad}, {"2", good}, {"", unknown}};
  for (const auto& [status, path] : references) {
    server_->SetFallback(testsupport::ServerReply::Send(ReputationReply(status)));
    expected.push_back(ScanShows(path));
  }
  EXPECT_EQ(CountDifferent(realBad, expected[0]), 0) << SavePicture(realBad, "real-bad");
  EXPECT_EQ(CountDifferent(realGood, expected[1]), 0) << SavePicture(realGood, "real-good");
  EXPECT_EQ(CountDifferent(realUnknown, expected[2]), 0)
      << SavePicture(realUnknown, "real-unknown");
  EXPECT_GT(CountDifferent(expected[0], expected[1]), 30);

  std::ifstream log(temp_->path() / "access.log");
  const std::string lines(std::istreambuf_iterator<char>(log), {});
  EXPECT_NE(lines.find("verdict=bad"), std::string::npos) << lines;
  EXPECT_NE(lines.find("verdict=good"), std::string::npos) << lines;
  EXPECT_NE(lines.find("verdict=unknown"), std::string::npos) << lines;
}

}  // namespace
}  // namespace e2e
