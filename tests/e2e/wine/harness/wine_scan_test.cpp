// The scan of the Windows program under Wine: the request a loopback server receives (the same
// request line and headers the Linux program sends, the digest equal to md5sum's), the three
// verdicts, the walk of the figure, and animations that keep playing during a slow fetch.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "support/loopback_server.h"
#include "wine_fixture.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The digest as md5sum gives it.
std::string Md5sumOf(const std::string& path) {
  const std::string command = "md5sum < '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  char digest[33] = {};
  if (!pipe || std::fread(digest, 1, 32, pipe.get()) != 32)
    return {};
  return std::string(digest, 32);
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The request line and exactly the headers that the Linux program's request carries.
void ExpectTheLinuxProgramsRequest(const std::string& raw, const std::string& md5,
                                   std::uint16_t port) {
  const testsupport::RequestHead head = testsupport::ParseRequestHead(raw);
  EXPECT_EQ(head.requestLine, "GET /secure/isAnalysised?md5=" + md5 + "&sha1= HTTP/1.0");
  EXPECT_EQ(
      Sorted(head.headerLines),
      Sorted({"Host: 127.0.0.1:" + std::to_string(port),
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)", "Accept: */*"}))
      << raw;
}

TEST_F(WineProgramTest, ScanSendsTheDigestOfTheDroppedFile) {
  LaunchUnderWine();
  const std::string file = MakeFileAt("sample.exe", "a program to check\n");
  DropFiles({file});
  const std::string md5 = Md5sumOf(file);
  ASSERT_EQ(md5.size(), 32u);
  ExpectTheLinuxProgramsRequest(Scan(), md5, server_->port());
}

// Under a Chinese locale (ANSI code page 936) a Chinese name, and a name with characters that
// GBK lacks, reach the file intact.
class WineNameTest : public WineProgramTest, public testing::WithParamInterface<const char*> {};

TEST_P(WineNameTest, FileIsReadUnderItsOwnName) {
  LaunchUnderWine("zh_CN.UTF-8");
  const std::string file = MakeFileAt(GetParam(), std::string("contents of ") + GetParam());
  DropFiles({file});
  ExpectTheLinuxProgramsRequest(Scan(), Md5sumOf(file), server_->port());
}

INSTANTIATE_TEST_SUITE_P(Names, WineNameTest, testing::Values("样本 文件.exe", "ÄÖ日本語😀.exe"));

// One launch, three scans: each status shows its own sentence and its own icon, at the verdict
// box's top-left corner with white to its right and below.
TEST_F(WineProgramTest, EachVerdictShowsItsSentenceAndIcon) {
  const char* const statuses[] = {"", "2", "3"};
  for (const char* status : statuses)
    server_->Enqueue(testsupport::ServerReply::Send(ReputationReply(status)));
  LaunchUnderWine();
  const imaging::Image blank = SettledShot(kVerdictLabel);
  ASSERT_EQ(CountUnlike(Shot(kVerdictIcon), 0xFFFFFFFF, 8), 0) << "icon box not blank at start";
  std::vector<imaging::Image> sentences;
  std::vector<imaging::Image> icons;
  for (std::size_t i = 0; i < std::size(statuses); ++i) {
    SCOPED_TRACE(std::string("status \"") + statuses[i] + "\"");
    const imaging::Image before = SettledShot(kVerdictLabel);
    Scan(i);
    EXPECT_TRUE(
        WaitUntil([&] { return CountDifferent(Shot(kVerdictLabel), before) > 30; }, seconds(10)))
        << SavePicture(Shot(), "wine-verdict");
    sentences.push_back(SettledShot(kVerdictLabel));
    EXPECT_GT(CountDifferent(sentences.back(), blank), 30);
    EXPECT_TRUE(WaitUntil(
        [&] { return CountUnlike(Crop(Shot(kVerdictIcon), 0, 0, 24, 24), 0xFFFFFFFF, 8) > 30; },
        seconds(10)));
    const imaging::Image box = Shot(kVerdictIcon);
    EXPECT_EQ(CountUnlike(Crop(box, 24, 0, 16, 40), 0xFFFFFFFF, 8), 0);
    EXPECT_EQ(CountUnlike(Crop(box, 0, 24, 40, 16), 0xFFFFFFFF, 8), 0);
    icons.push_back(box);
  }
  ASSERT_EQ(sentences.size(), 3u);
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t b = a + 1; b < 3; ++b) {
      EXPECT_GT(CountDifferent(sentences[a], sentences[b]), 30) << a << " and " << b;
      EXPECT_GT(CountDifferent(icons[a], icons[b]), 30) << a << " and " << b;
    }
  }
}

TEST_F(WineProgramTest, FigureWalksFivePixelsLeftOnEachTickAfterTheFirstScan) {
  LaunchUnderWine();
  EXPECT_EQ(FigureBoxLeft(SettledShot(kWholeWindow)), 168);
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_EQ(FigureBoxLeft(Shot()), 168) << "the figure moved before any scan";

  Scan();
  const auto scanned = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return FigureBoxLeft(Shot()) != 168; }, seconds(5)));
  const auto firstTick = std::chrono::steady_clock::now() - scanned;
  EXPECT_EQ(FigureBoxLeft(Shot()), 163);
  EXPECT_GT(firstTick, milliseconds(600)) << "the first tick came too early";
  EXPECT_LT(firstTick, milliseconds(2000)) << "the first tick came too late";
  ASSERT_TRUE(WaitUntil([&] { return FigureBoxLeft(Shot()) != 163; }, seconds(3)));
  EXPECT_EQ(FigureBoxLeft(Shot()), 158);
  // Meanwhile the figure plays its walk: its box shows changing pictures.
  const Area figure{0, 128, 358, 118};
  std::vector<imaging::Image> seen;
  const auto until = std::chrono::steady_clock::now() + milliseconds(900);
  while (std::chrono::steady_clock::now() < until) {
    imaging::Image now = Shot(figure);
    if (std::none_of(seen.begin(), seen.end(),
                     [&](const imaging::Image& old) { return CountDifferent(old, now, 8) == 0; }))
      seen.push_back(std::move(now));
    std::this_thread::sleep_for(milliseconds(40));
  }
  EXPECT_GE(seen.size(), 3u) << "the figure does not walk";
}

// Distinct pictures of one area, sampled every 40 ms from `from` to `to` after `start`.
std::size_t DistinctPictures(const std::function<imaging::Image()>& shot,
                             std::chrono::steady_clock::time_point start, milliseconds from,
                             milliseconds to) {
  std::this_thread::sleep_until(start + from);
  std::vector<imaging::Image> seen;
  while (std::chrono::steady_clock::now() < start + to) {
    imaging::Image now = shot();
    if (std::none_of(seen.begin(), seen.end(),
                     [&](const imaging::Image& old) { return CountDifferent(old, now, 8) == 0; }))
      seen.push_back(std::move(now));
    std::this_thread::sleep_for(milliseconds(40));
  }
  return seen.size();
}

// While the service takes three seconds to answer, the window takes no input, but the verdict
// icon of the earlier scan and the walking figure keep playing on screen, and the pointer over
// the window is the busy cursor until the answer is in.
TEST_F(WineProgramTest, AnimationsPlayAndThePointerIsBusyDuringASlowFetch) {
  server_->Enqueue(testsupport::ServerReply::Send(ReputationReply("")));
  testsupport::ServerReply slow;
  slow.pieces.push_back({milliseconds(3000), ReputationReply("2")});
  server_->Enqueue(slow);
  LaunchUnderWine();
  Scan();
  ASSERT_TRUE(WaitUntil(
      [&] { return CountUnlike(Crop(Shot(kVerdictIcon), 0, 0, 24, 24), 0xFFFFFFFF, 8) > 30; },
      seconds(10)))
      << "no verdict icon after the first scan";

  x_->MovePointer(At(kScanButton));
  std::this_thread::sleep_for(milliseconds(300));
  const imaging::Image idleCursor = x_->CursorImage();
  ASSERT_FALSE(idleCursor.empty()) << "the X server does not report the cursor";
  const imaging::Image sentence = SettledShot(kVerdictLabel);
  x_->Click(At(kScanButton));
  const auto clicked = std::chrono::steady_clock::now();
  const Area figureArea{0, 128, 358, 118};
  const std::size_t iconPictures = DistinctPictures([&] { return Shot(kVerdictIcon); }, clicked,
                                                    milliseconds(200), milliseconds(1400));
  const imaging::Image busyCursor = x_->CursorImage();
  const std::size_t figurePictures = DistinctPictures([&] { return Shot(figureArea); }, clicked,
                                                      milliseconds(1500), milliseconds(2800));
  EXPECT_GE(iconPictures, 2u) << "the verdict icon stood still during the fetch";
  EXPECT_GE(figurePictures, 3u) << "the figure stood still during the fetch: "
                                << SavePicture(Shot(), "wine-slow-fetch");
  EXPECT_GT(CountDifferent(busyCursor, idleCursor, 0), 0)
      << "the pointer did not show the busy cursor";

  EXPECT_TRUE(
      WaitUntil([&] { return CountDifferent(Shot(kVerdictLabel), sentence) > 30; }, seconds(10)));
  EXPECT_TRUE(
      WaitUntil([&] { return CountDifferent(x_->CursorImage(), idleCursor, 0) == 0; }, seconds(3)))
      << "the busy cursor stayed";
}

}  // namespace
}  // namespace e2e
