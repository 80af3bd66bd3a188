// The handlers driven through the real window model, with recording ports, real files and a
// real HTTP server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/default_media.h"
#include "app/handlers/handle_got_file.h"
#include "app/handlers/handle_scan_click.h"
#include "app/handlers/handle_walking_figure.h"
#include "handlers_fixture.h"
#include "intake/md5.h"
#include "intake/shell_link_builder.h"
#include "platform/null/null_ports.h"
#include "resources/artwork.h"
#include "support/fixtures.h"
#include "support/loopback_server.h"
#include "text/encoding.h"
#include "text/path_encoding.h"
#include "window/ids.h"
#include "window/main_window.h"
#include "window/properties.h"

namespace {

using namespace handlers_test;

TEST_F(Handlers, CreatedRegistersTheDropTarget) {
  // Window creation must register the drop target exactly once.
  app::HandleCreated(ports_);
  EXPECT_EQ(ports_.dropRegistrations, 1);
}

// A readable program fills every field. The path box gets its GB18030 native path and the digest
// box the MD5 of its bytes. The label gets its name and size, and the picture gets the same bytes
// as the icon file written to the cache folder.
TEST_F(Handlers, DroppedProgramShowsPathDigestIconNameAndSize) {
  const fs::path exe = CopyFixture("pe/groups-pe64.exe", "setup.exe");
  Drop(Native(exe));
  EXPECT_EQ(ReadText(ids::编辑框1), Native(exe));
  EXPECT_EQ(ReadText(ids::编辑框2), intake::Md5Hex(testsupport::ReadFileBytes(exe)));
  EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize("setup.exe", std::to_string(fs::file_size(exe))));
  const Bytes icon = ReadPicture(ids::图片框1);
  ASSERT_FALSE(icon.empty());
  EXPECT_EQ(icon, testsupport::ReadFileBytes(iconPath()));
}

// A drop whose file gives no icon must empty the picture, even though the previous drop had set
// one.
TEST_F(Handlers, FileWithoutIconClearsTheEarlierIcon) {
  Drop(Native(CopyFixture("ico/alpha.ico", "a.ico")));
  ASSERT_FALSE(ReadPicture(ids::图片框1).empty());
  Drop(Native(Write("notes.txt", "hello")));
  EXPECT_TRUE(ReadPicture(ids::图片框1).empty());
  // The icon file itself stays for later runs.
  EXPECT_TRUE(fs::exists(iconPath()));
}

// Drops whose path names no readable file get no digest at all, so a scan can't show the verdict
// of some other content (the empty input's) for them.
TEST_F(Handlers, UnreadableDropsLeaveNoDigest) {
  const fs::path folder = files_.path() / "docs";
  fs::create_directory(folder);
  const Text a = Native(Write("a.exe", "A"));
  const Text b = Native(Write("b.exe", "B"));
  struct Case {
    const char* what;
    Text eventText;
    Text name;
    Text size;
  };
  // A name with no readable size shows "-1", and a folder shows 0. Two paths joined by CR LF are
  // taken as one path, so the name is everything after the last "/", trailing CR LF included.
  const Case cases[] = {
      {"missing file", Native(files_.path() / "gone.exe"), "gone.exe", "-1"},
      {"folder", Native(folder), "docs", "0"},
      // Several files arrive as one text that names no file; the last "." is followed by CR LF,
      // so it is never taken for a shortcut.
      {"two files", a + "\r\n" + b + "\r\n", "b.exe\r\n", "-1"},
  };
  for (const Case& c : cases) {
    Drop(Native(Write("first.txt", "x")));  // leave a digest that must not survive
    Drop(c.eventText);
    EXPECT_EQ(ReadText(ids::编辑框1), c.eventText) << c.what;
    // The box must be truly empty, not holding kEmptyMd5, which would pass the empty input's
    // verdict off as this drop's.
    EXPECT_EQ(ReadText(ids::编辑框2), "") << c.what;
    EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize(c.name, c.size)) << c.what;
  }
}

TEST_F(Handlers, EmptyFileGetsTheDigestOfEmptyInput) {
  const fs::path empty = Write("empty.bin", "");
  Drop(Native(empty));
  EXPECT_EQ(ReadText(ids::编辑框2), kEmptyMd5);
  EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize("empty.bin", "0"));
}

// A shortcut's text is a Windows path, cut at "\" even where its arguments hold a "/".
TEST_F(Handlers, ShortcutNameIsCutAtBackslashes) {
  struct Case {
    Text path, name;
  };
  // Each path is split at its first space into the LinkInfo target and the arguments. The shown
  // target joins them again with one space, and the name is everything after the last backslash,
  // e.g. "app.exe -o a/b".
  const Case shortcuts[] = {
      {"C:\\Windows\\System32\\cmd.exe /k", "cmd.exe /k"},
      {"C:\\Tools\\app.exe -o a/b", "app.exe -o a/b"},
  };
  for (const Case& c : shortcuts) {
    const std::size_t space = c.path.find(' ');
    const Bytes link = ShortcutTo(c.path.substr(0, space), c.path.substr(space + 1));
    const fs::path lnk = files_.path() / "target.lnk";
    testsupport::WriteFileBytes(lnk, link);
    Drop(Native(lnk));
    EXPECT_EQ(ReadText(ids::编辑框1), c.path);
    // The size shown is the shortcut file's own length, link.size(), not the target's.
    EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize(c.name, std::to_string(link.size()))) << c.path;
  }
}

TEST_F(Handlers, ShortcutShowsItsTargetButItsOwnSize) {
  // The target is a Windows path that names nothing here: no digest, the target's name, and the
  // shortcut's own size.
  const fs::path lnk = CopyFixture("lnk/02_app_noargs.lnk", "app.lnk");
  Drop(Native(lnk));
  const Text target = ReadText(ids::编辑框1);
  ASSERT_FALSE(target.empty());
  EXPECT_NE(target.back(), ' ') << "the resolved target is trimmed";
  EXPECT_EQ(drop_.resolvedTargetPath, target);
  EXPECT_EQ(ReadText(ids::编辑框2), "");
  // The expected name is the part after the last backslash of the resolved target.
  const Text name = target.substr(target.find_last_of('\\') + 1);
  EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize(name, std::to_string(fs::file_size(lnk))));

  // Only "lnk" and "LNK" make a shortcut: a mixed-case extension is an ordinary file.
  const fs::path mixed = files_.path() / "mixed.Lnk";  // a name of its own where case is ignored
  // The copy holds the same shortcut bytes, so only the extension's case decides how it is
  // handled.
  fs::copy_file(lnk, mixed);
  Drop(Native(mixed));
  EXPECT_EQ(ReadText(ids::编辑框1), Native(mixed));
  EXPECT_EQ(ReadText(ids::编辑框2), intake::Md5Hex(testsupport::ReadFileBytes(mixed)));
  EXPECT_EQ(drop_.resolvedTargetPath, target) << "an ordinary drop keeps the last target";
}

TEST_F(Handlers, DamagedShortcutLeavesAnEmptyTarget) {
  const fs::path lnk = Write("bad.lnk", "not a shortcut");
  Drop(Native(lnk));
  EXPECT_EQ(ReadText(ids::编辑框1), "");
  EXPECT_EQ(ReadText(ids::编辑框2), "");
  // A file that does not parse as a shortcut shows no target and no digest. The label shows an
  // empty name and the file's own size, 14 bytes for "not a shortcut".
  EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize("", "14"));
}

// The scan, against a real server on loopback.
class Scan : public Handlers {
 protected:
  // The server listens on a port chosen at run time, so the host string is built from port() on
  // each call.
  Text Host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  void ScanWithReply(const std::string& body) {
    // The reply is queued before the click so that the click's single request finds it waiting.
    server_.Enqueue(
        testsupport::ServerReply::Send(testsupport::HttpResponse("HTTP/1.0 200 OK", body)));
    app::HandleScanClick(Host(), ports_);
  }
  testsupport::LoopbackServer server_;
};

TEST_F(Scan, SendsTheDigestAndShowsTheVerdict) {
  const fs::path exe = Write("x.exe", "some program");
  Drop(Native(exe));
  const Text md5 = ReadText(ids::编辑框2);
  // db_stat 2 in the reply must show the safe sentence and the safe picture.
  ScanWithReply(R"([{"md5":"x","db_stat":2}])");

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the MD5 taken from the digest box is sent, and sha1 stays empty.
  EXPECT_EQ(testsupport::ParseRequestHead(requests[0]).requestLine,
            "GET /secure/isAnalysised?md5=" + md5 + "&sha1= HTTP/1.0");
  EXPECT_EQ(ReadText(ids::透明标签1), Gb("这个文件属于安全文件，放心使用"));
  EXPECT_EQ(ReadPicture(ids::图片框2), Bytes_(resources::SafeVerdictGif()));
  // The hint label shows the dropped path. The walking figure starts, with timer 时钟1 set to a 1000
  // ms period.
  EXPECT_EQ(ReadText(ids::透明标签4), Native(exe));
  EXPECT_EQ(ReadPicture(ids::图片框3), Bytes_(resources::WalkingFigureGif()));
  EXPECT_EQ(ports_.timerPeriods[ids::时钟1], 1000);
}

TEST_F(Scan, VerdictTable) {
  const Text unknown = Gb("这个文件还没有被发现哦（未知文件）");
  const Text safe = Gb("这个文件属于安全文件，放心使用");
  const Text virus = Gb("这个文件存在病毒，建议删除");
  const Bytes unknownGif = Bytes_(resources::UnknownVerdictGif());
  const Bytes safeGif = Bytes_(resources::SafeVerdictGif());
  const Bytes virusGif = Bytes_(resources::VirusVerdictGif());
  struct Case {
    const char* what;
    std::string body;
    Text sentence;  // after a first scan that showed the virus verdict
    Bytes icon;
  };
  // In these cases a status of 2 or 3 followed by "}]" sets the safe or virus verdict. An empty
  // reply, an empty status or a missing end marker shows unknown. A status of 1 or a quoted status
  // leaves the earlier verdict. Only the first marker counts, and a zero byte cuts the reply
  // short, so "}]" is never seen.
  const Case cases[] = {
      {"safe", R"({"db_stat":2}])", safe, safeGif},
      {"virus", R"({"db_stat":3}])", virus, virusGif},
      {"empty reply", "", unknown, unknownGif},
      {"empty status", R"({"db_stat":}])", unknown, unknownGif},
      {"no end marker", R"({"db_stat":2})", unknown, unknownGif},
      {"unknown status keeps the verdict", R"({"db_stat":1}])", virus, virusGif},
      {"quoted status keeps the verdict", R"({"db_stat":"2"}])", virus, virusGif},
      {"first marker counts", R"({"db_stat":3}],{"db_stat":2}])", virus, virusGif},
      {"a zero byte ends the reply", std::string("{\"db_stat\":2", 12) + '\0' + "}]", unknown,
       unknownGif},
  };
  for (const Case& c : cases) {
    // A first scan sets the virus verdict, so cases that keep the verdict can be told apart from
    // those that reset it to unknown.
    ScanWithReply(R"({"db_stat":3}])");
    ScanWithReply(c.body);
    EXPECT_EQ(ReadText(ids::透明标签1), c.sentence) << c.what;
    EXPECT_EQ(ReadPicture(ids::图片框2), c.icon) << c.what;
  }
}

// A verdict is only ever shown beside the file it was asked for.
TEST_F(Scan, AnotherFileClearsTheVerdictButNotTheHint) {
  const fs::path checked = Write("checked.exe", "checked program");
  const fs::path other = Write("other.exe", "another program");
  const Text safe = Gb("这个文件属于安全文件，放心使用");
  struct Case {
    const char* what;
    std::function<void()> dropAfterScan;
    bool verdictStays;
  };
  // Dropping the same unchanged file keeps the verdict. New contents under the same name clear it,
  // as do another file and a shortcut naming nothing. In every case the hint label 透明标签4 keeps the
  // scanned path.
  const Case cases[] = {
      {"another file", [&] { Drop(Native(other)); }, false},
      {"the same file again", [&] { Drop(Native(checked)); }, true},
      {"new contents under the same name",
       [&] {
         std::ofstream(checked, std::ios::binary) << "rebuilt program";
         Drop(Native(checked));
       },
       false},
      {"a shortcut whose target names nothing",
       [&] { Drop(Native(CopyFixture("lnk/02_app_noargs.lnk", "app.lnk"))); }, false},
  };
  for (const Case& c : cases) {
    // The original contents are rewritten first, because the previous case may have rebuilt the
    // file.
    std::ofstream(checked, std::ios::binary) << "checked program";
    Drop(Native(checked));
    ScanWithReply(R"({"db_stat":2}])");
    ASSERT_EQ(ReadText(ids::透明标签1), safe) << c.what;
    c.dropAfterScan();
    EXPECT_EQ(ReadText(ids::透明标签1), c.verdictStays ? safe : Text{}) << c.what;
    EXPECT_EQ(ReadPicture(ids::图片框2),
              c.verdictStays ? Bytes_(resources::SafeVerdictGif()) : Bytes{})
        << c.what;
    EXPECT_EQ(ReadText(ids::透明标签4), Native(checked)) << c.what << ": the hint keeps its text";
    // CopyFixture's copy_file fails when the destination exists, so the shortcut is removed before
    // the next case copies it again.
    fs::remove(files_.path() / "app.lnk");
  }
}

// The digest and the fetch are the long parts of their handlers: both run inside RunBusy, so the
// front end can keep painting meanwhile, and nothing else does.
TEST_F(Scan, DigestAndFetchRunAsBusyWork) {
  // With runBusyWork false, the ports count each RunBusy call but skip its work. An empty digest
  // and zero server connections then show that the digest and the fetch happen only inside that
  // work. Name and size are still shown: "pretend this is large" is 21 bytes.
  ports_.runBusyWork = false;
  Drop(Native(Write("big.iso", "pretend this is large")));
  EXPECT_EQ(ports_.busyRuns, 1);
  EXPECT_EQ(ReadText(ids::编辑框2), "") << "the digest was made outside the busy work";
  EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize("big.iso", "21"));
  app::HandleScanClick(Host(), ports_);
  EXPECT_EQ(ports_.busyRuns, 2);
  EXPECT_EQ(server_.Connections(), 0u) << "the fetch ran outside the busy work";
  // The walking figure starts even though the fetch was skipped, because that step runs outside
  // the busy work.
  EXPECT_EQ(ReadPicture(ids::图片框3), Bytes_(resources::WalkingFigureGif()));
}

TEST_F(Scan, BeforeAnyDropSendsAnEmptyDigestAndBlanksTheHint) {
  // With no drop, the digest box is empty, so the query goes out with an empty md5 and the hint
  // label is blanked.
  ScanWithReply("");
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(testsupport::ParseRequestHead(requests[0]).requestLine,
            "GET /secure/isAnalysised?md5=&sha1= HTTP/1.0");
  EXPECT_EQ(ReadText(ids::透明标签4), "");
}

TEST(ReputationQueryUrl, JoinsHostDigestAndEmptySha1) {
  EXPECT_EQ(app::ReputationQueryUrl("example.org", "abc"),
            "http://example.org/secure/isAnalysised?md5=abc&sha1=");
}

TEST_F(Handlers, TicksWalkTheFigureLeftUntilTheClamp) {
  // The figure starts at left 168 and each tick moves it 5 to the left: one tick gives 163 and ten
  // give 118. After 6559 ticks it is at 168 − 5 × 6559 = −32627, and a further tick leaves it
  // there.
  EXPECT_EQ(window::ReadLeft(ids::MainWindow, ids::图片框3), 168);
  app::HandleTimerTick();
  EXPECT_EQ(window::ReadLeft(ids::MainWindow, ids::图片框3), 163);
  for (int i = 1; i < 10; ++i)
    app::HandleTimerTick();
  EXPECT_EQ(window::ReadLeft(ids::MainWindow, ids::图片框3), 118);
  for (int i = 10; i < 6559; ++i)
    app::HandleTimerTick();
  EXPECT_EQ(window::ReadLeft(ids::MainWindow, ids::图片框3), -32627);
  app::HandleTimerTick();
  EXPECT_EQ(window::ReadLeft(ids::MainWindow, ids::图片框3), -32627);
}

TEST_F(Handlers, HintPressOpensThePageEveryTime) {
  // Two presses that differ only in their third argument each open the given page, in the order
  // pressed.
  app::HandleHintPress(3, 4, 0, ports_, "http://example.org/?fromuid=1");
  app::HandleHintPress(3, 4, 1, ports_, "http://example.org/?fromuid=1");
  EXPECT_EQ(ports_.openedPages,
            (std::vector<Text>{"http://example.org/?fromuid=1", "http://example.org/?fromuid=1"}));
}

TEST_F(Handlers, CloseClickDestroysOnlyAfterTheClick) {
  // A close click only posts the destruction. Two clicks leave the window alive and record no quit
  // until the posted tasks run. Then the window is destroyed and exactly one quit with code 0 is
  // recorded.
  app::HandleCloseClick(window_);
  app::HandleCloseClick(window_);
  EXPECT_FALSE(window_.destroyed());
  EXPECT_TRUE(ports_.quits.empty());
  ports_.RunPosted();
  EXPECT_TRUE(window_.destroyed());
  EXPECT_EQ(ports_.quits, std::vector<int>{0});
}

}  // namespace
