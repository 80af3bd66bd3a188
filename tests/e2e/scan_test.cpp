// The scan from the click to the screen: the request the reputation service receives, each
// verdict's sentence and icon, and the walk of the figure that the first scan starts.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "intake/shell_link_builder.h"
#include "program_fixture.h"
#include "support/loopback_server.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class ScanTest : public ProgramTest {
 protected:
  void Drop(const std::vector<std::string>& paths) {
    const imaging::Image before = SettledShot(kNameLabel);
    xdnd::DragRequest request;
    request.files = paths;
    const xdnd::DragResult result = DragOnto(request);
    ASSERT_TRUE(result.accepted);
    ASSERT_TRUE(
        WaitUntil([&] { return CountDifferent(Shot(kNameLabel), before) > 20; }, seconds(10)));
  }
  // Clicks the scan button and waits for the request to arrive; returns its raw head.
  std::string Scan(std::size_t requestsBefore = 0) {
    x_->Click(At(kScanButton));
    EXPECT_TRUE(WaitUntil([&] { return server_->Connections() > requestsBefore; }, seconds(10)));
    const std::vector<std::string> requests = server_->Requests();
    return requests.size() > requestsBefore ? requests[requestsBefore] : std::string();
  }
};

TEST_F(ScanTest, RequestCarriesTheDroppedFilesDigest) {
  Launch();
  const std::string contents = "a program to check\n";
  Drop({MakeFile("sample.exe", contents)});
  const testsupport::RequestHead head = testsupport::ParseRequestHead(Scan());
  EXPECT_EQ(head.requestLine,
            "GET /secure/isAnalysised?md5=" + Md5HexOf(contents) + "&sha1= HTTP/1.0");
  const auto has = [&](const std::string& line) {
    return std::find(head.headerLines.begin(), head.headerLines.end(), line) !=
           head.headerLines.end();
  };
  EXPECT_TRUE(has("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
  EXPECT_TRUE(has("Accept: */*"));
}

// The program starts without libcrypto and libcurl; the first drop loads libcrypto for the
// digest, the first scan libcurl for the fetch.
TEST_F(ScanTest, LoadsTheDigestAndFetchLibrariesWhenFirstNeeded) {
  const auto mapped = [this](const std::string& soname) {
    std::ifstream maps("/proc/" + std::to_string(program_->pid()) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
      // The file the soname links to: libcurl.so.4.8.0 for libcurl.so.4.
      const std::size_t at = line.rfind("/" + soname);
      const std::size_t end = at + 1 + soname.size();
      if (at != std::string::npos && (end == line.size() || line[end] == '.')) {
        return true;
      }
    }
    return false;
  };
  Launch();
  EXPECT_FALSE(mapped("libcrypto.so.3"));
  EXPECT_FALSE(mapped("libcurl.so.4"));
  const std::string contents = "loaded on demand\n";
  Drop({MakeFile("sample.exe", contents)});
  EXPECT_TRUE(mapped("libcrypto.so.3"));
  EXPECT_FALSE(mapped("libcurl.so.4"));
  EXPECT_EQ(testsupport::ParseRequestHead(Scan()).requestLine,
            "GET /secure/isAnalysised?md5=" + Md5HexOf(contents) + "&sha1= HTTP/1.0");
  EXPECT_TRUE(mapped("libcurl.so.4"));
}

// A shortcut made on Windows to C:\xt\xt.exe, dropped by a user whose Wine prefix holds that
// program: the window shows the program's icon and the scan sends the program's digest.
TEST_F(ScanTest, ShortcutToADriveLetterIsReadThroughTheWinePrefix) {
  namespace fs = std::filesystem;
  using namespace shell_link_test;
  const fs::path prefix = temp_->path() / "wine";
  fs::create_directories(prefix / "dosdevices");
  fs::create_directories(prefix / "drive_c" / "xt");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  const fs::path exe = prefix / "drive_c" / "xt" / "xt.exe";
  fs::copy_file(testsupport::FixturesDir() / "pe" / "groups-pe64.exe", exe);
  const Bytes link =
      Concat({Header(kHasLinkInfo | kIsUnicode), LocalLinkInfo("C:\\xt\\xt.exe", ""), Terminal()});
  const fs::path lnk = temp_->path() / "xt.lnk";
  testsupport::WriteFileBytes(lnk, link);

  Launch({{"WINEPREFIX", prefix.string()}});
  constexpr Area kFileIcon{18, 47, 56, 48};
  ASSERT_EQ(CountUnlike(Shot(kFileIcon), 0xFFFFFFFF, 8), 0) << "icon box not blank at start";
  Drop({lnk.string()});
  EXPECT_TRUE(
      WaitUntil([&] { return CountUnlike(Shot(kFileIcon), 0xFFFFFFFF, 8) > 100; }, seconds(10)))
      << "no icon: " << SavePicture(Shot(), "wine-shortcut");
  const Bytes program = testsupport::ReadFileBytes(exe);
  const testsupport::RequestHead head = testsupport::ParseRequestHead(Scan());
  EXPECT_EQ(head.requestLine, "GET /secure/isAnalysised?md5=" +
                                  Md5HexOf(std::string(program.begin(), program.end())) +
                                  "&sha1= HTTP/1.0");
}

// The dropped path reaches the file intact whatever its characters or bytes: percent-encoded in
// the drag data, converted to the core's code page and back when the file is opened.
class DroppedNameTest : public ScanTest, public testing::WithParamInterface<const char*> {};

TEST_P(DroppedNameTest, FileIsReadUnderItsOwnName) {
  Launch();
  const std::string contents = std::string("contents of ") + GetParam();
  Drop({MakeFile(GetParam(), contents)});
  const testsupport::RequestHead head = testsupport::ParseRequestHead(Scan());
  EXPECT_EQ(head.requestLine,
            "GET /secure/isAnalysised?md5=" + Md5HexOf(contents) + "&sha1= HTTP/1.0");
}

INSTANTIATE_TEST_SUITE_P(Names, DroppedNameTest,
                         testing::Values("样本 文件.exe", "50%25 done#1.txt", "a&b (copy).dll",
                                         "Ünïcödé €.bin",
                                         "\xD6\xD0\xCE\xC4.exe",  // GBK bytes, not UTF-8
                                         "\xEF\x9F\x96\x80\xFF.bin"));

TEST_F(ScanTest, SeveralDroppedFilesLeaveNoDigestToSend) {
  Launch();
  Drop({MakeFile("a.txt", "a"), MakeFile("b.txt", "b"), MakeFile("c.txt", "c")});
  const testsupport::RequestHead head = testsupport::ParseRequestHead(Scan());
  EXPECT_EQ(head.requestLine, "GET /secure/isAnalysised?md5=&sha1= HTTP/1.0");
}

struct VerdictCase {
  const char* name;
  const char* status;
  bool shown;     // a verdict row matches
  bool animated;  // the icon has several frames
};

class VerdictTest : public ScanTest, public testing::WithParamInterface<VerdictCase> {};

TEST_P(VerdictTest, ShowsTheSentenceAndIconOfTheStatus) {
  server_->SetFallback(testsupport::ServerReply::Send(ReputationReply(GetParam().status)));
  Launch();
  const imaging::Image sentenceBefore = SettledShot(kVerdictLabel);
  EXPECT_EQ(CountUnlike(Shot(kVerdictIcon), 0xFFFFFFFF, 8), 0) << "icon box not blank at start";
  Scan();
  if (GetParam().shown) {
    EXPECT_TRUE(WaitUntil([&] { return CountDifferent(Shot(kVerdictLabel), sentenceBefore) > 30; },
                          seconds(10)))
        << SavePicture(Shot(), std::string("verdict-") + GetParam().name);
    // The 24 x 24 icon sits in the box's top-left corner, white to its right and below.
    EXPECT_TRUE(WaitUntil(
        [&] { return CountUnlike(Crop(Shot(kVerdictIcon), 0, 0, 24, 24), 0xFFFFFFFF, 8) > 30; },
        seconds(10)));
    const imaging::Image box = Shot(kVerdictIcon);
    EXPECT_EQ(CountUnlike(Crop(box, 24, 0, 16, 40), 0xFFFFFFFF, 8), 0);
    EXPECT_EQ(CountUnlike(Crop(box, 0, 24, 40, 16), 0xFFFFFFFF, 8), 0);
    // Frames drawn by the icon's player thread reach the screen.
    std::vector<imaging::Image> seen{box};
    const auto until = std::chrono::steady_clock::now() + milliseconds(2500);
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(40));
      imaging::Image now = Shot(kVerdictIcon);
      if (std::none_of(seen.begin(), seen.end(), [&](const imaging::Image& old) {
            return CountDifferent(old, now, 8) == 0;
          })) {
        seen.push_back(std::move(now));
      }
    }
    if (GetParam().animated) {
      EXPECT_GE(seen.size(), 2u) << "the verdict icon does not animate";
    } else {
      EXPECT_EQ(seen.size(), 1u) << "a still verdict icon changed";
    }
  } else {
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(CountDifferent(Shot(kVerdictLabel), sentenceBefore), 0);
    EXPECT_EQ(CountUnlike(Shot(kVerdictIcon), 0xFFFFFFFF, 8), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, VerdictTest,
                         testing::Values(VerdictCase{"Unknown", "", true, true},
                                         VerdictCase{"Safe", "2", true, true},
                                         VerdictCase{"Virus", "3", true, false},
                                         VerdictCase{"UnlistedStatus", "1", false, false}),
                         [](const testing::TestParamInfo<VerdictCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(ScanTest, EachVerdictLooksDifferent) {
  Launch();
  std::vector<imaging::Image> sentences;
  std::size_t requests = 0;
  for (const char* status : {"", "2", "3"}) {
    server_->SetFallback(testsupport::ServerReply::Send(ReputationReply(status)));
    const imaging::Image before = SettledShot(kVerdictLabel);
    Scan(requests++);
    WaitUntil([&] { return CountDifferent(Shot(kVerdictLabel), before) > 30; }, seconds(10));
    sentences.push_back(SettledShot(kVerdictLabel));
  }
  EXPECT_GT(CountDifferent(sentences[0], sentences[1]), 30);
  EXPECT_GT(CountDifferent(sentences[1], sentences[2]), 30);
  EXPECT_GT(CountDifferent(sentences[0], sentences[2]), 30);
}

// The figure's box is the only thing that paints the window's bottom rows (246-248 show the
// button-face colour) white: its left edge is the first white pixel of row 247.
int FigureBoxLeft(const imaging::Image& window) {
  for (int x = 0; x < window.width; ++x) {
    if (ColourDistance(window.at(x, 247), 0xFFFFFFFF) <= 8) {
      return x;
    }
  }
  return -1;
}

TEST_F(ScanTest, FigureStepsFivePixelsLeftOnEachTickAfterTheFirstScan) {
  Launch();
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
                     [&](const imaging::Image& old) { return CountDifferent(old, now, 8) == 0; })) {
      seen.push_back(std::move(now));
    }
    std::this_thread::sleep_for(milliseconds(40));
  }
  return seen.size();
}

// While the service takes three seconds to answer, the window takes no input, but the verdict
// icon of the earlier scan and the walking figure keep playing on screen, and the pointer over
// the window is the busy cursor until the answer is in.
TEST_F(ScanTest, AnimationsPlayAndThePointerIsBusyDuringASlowFetch) {
  server_->SetFallback(testsupport::ServerReply::Send(ReputationReply("")));
  Launch();
  Scan();
  ASSERT_TRUE(WaitUntil(
      [&] { return CountUnlike(Crop(Shot(kVerdictIcon), 0, 0, 24, 24), 0xFFFFFFFF, 8) > 30; },
      seconds(10)))
      << "no verdict icon after the first scan";

  testsupport::ServerReply slow;
  slow.pieces.push_back({milliseconds(3000), ReputationReply("2")});
  server_->SetFallback(slow);
  x_->MovePointer(At(kScanButton));
  std::this_thread::sleep_for(milliseconds(300));
  const imaging::Image idleCursor = x_->CursorImage();
  ASSERT_FALSE(idleCursor.empty()) << "the X server does not report the cursor";

  // The first verdict's sentence, taken before the click: after the sampling below it could
  // already be the second one on a loaded machine.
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
                                << SavePicture(Shot(), "slow-fetch");
  EXPECT_GT(CountDifferent(busyCursor, idleCursor, 0), 0)
      << "the pointer did not show the busy cursor";

  // The answer is in: the verdict changes and the pointer is the usual one again.
  EXPECT_TRUE(
      WaitUntil([&] { return CountDifferent(Shot(kVerdictLabel), sentence) > 30; }, seconds(10)));
  EXPECT_TRUE(
      WaitUntil([&] { return CountDifferent(x_->CursorImage(), idleCursor, 0) == 0; }, seconds(2)))
      << "the busy cursor stayed";
}

// A verdict stays beside the file it was asked for: dropping another file blanks the sentence
// and the icon, while the hint label keeps the checked file's path until the next scan.
TEST_F(ScanTest, DroppingAnotherFileClearsTheVerdict) {
  server_->SetFallback(testsupport::ServerReply::Send(ReputationReply("2")));
  Launch();
  Drop({MakeFile("checked.exe", "checked program\n")});
  const imaging::Image noVerdict = SettledShot(kVerdictLabel);
  const imaging::Image hintBefore = SettledShot(kHintLabel);
  Scan();
  ASSERT_TRUE(
      WaitUntil([&] { return CountDifferent(Shot(kVerdictLabel), noVerdict) > 30; }, seconds(10)));
  ASSERT_TRUE(WaitUntil(
      [&] { return CountUnlike(Crop(Shot(kVerdictIcon), 0, 0, 24, 24), 0xFFFFFFFF, 8) > 30; },
      seconds(10)));
  const imaging::Image hintAfterScan = SettledShot(kHintLabel);
  ASSERT_GT(CountDifferent(hintAfterScan, hintBefore), 30) << "the hint shows no path";

  Drop({MakeFile("other.exe", "another program\n")});
  EXPECT_TRUE(
      WaitUntil([&] { return CountDifferent(Shot(kVerdictLabel), noVerdict) == 0; }, seconds(10)))
      << "the old verdict stayed: " << SavePicture(Shot(), "other-file");
  EXPECT_EQ(CountUnlike(Shot(kVerdictIcon), 0xFFFFFFFF, 8), 0) << "the old verdict icon stayed";
  EXPECT_EQ(CountDifferent(Shot(kHintLabel), hintAfterScan), 0) << "the hint label changed";
}

}  // namespace
}  // namespace e2e
