#include "intake/save_file_icon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "intake/icon_test_support.h"
#include "support/core_path.h"
#include "support/fixtures.h"
#include "text/encoding.h"

namespace fs = std::filesystem;
using intake::SaveFileIcon;
using intake::SaveFileIconReport;
using testsupport::CorePath;
using testsupport::FixturesDir;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

fs::path Pe(const std::string& name) {
  return FixturesDir() / "pe" / name;
}
fs::path Ico(const std::string& name) {
  return FixturesDir() / "ico" / name;
}

const Bytes kOldContents = {'o', 'l', 'd', ' ', 'i', 'c', 'o', 'n'};

std::vector<Bytes> ImagesOf(const Bytes& ico) {
  std::vector<Bytes> images;
  for (auto& e : icontest::ParseIco(ico))
    images.push_back(e.image);
  return images;
}

// The images an icon file fixture holds, as they must come out: image-size fields zeroed.
std::vector<Bytes> ExpectedImages(const fs::path& icoFixture) {
  std::vector<Bytes> images;
  for (auto& image : ImagesOf(ReadFileBytes(icoFixture))) {
    images.push_back(icontest::WithImageSizeZeroed(image));
  }
  return images;
}

struct GroupCase {
  const char* module;
  int number;
  const char* madeFrom;  // the icon file the group was built from
};

class ModuleGroup : public testing::TestWithParam<GroupCase> {};

TEST_P(ModuleGroup, HoldsTheImagesOfTheIconFileItWasMadeFrom) {
  TempDir dir;
  const fs::path out = dir / "1.ico";
  EXPECT_EQ(SaveFileIcon(CorePath(Pe(GetParam().module)), 0, CorePath(out), GetParam().number), 4);
  ASSERT_TRUE(fs::exists(out));
  const std::vector<Bytes> expected = ExpectedImages(Ico(GetParam().madeFrom));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ImagesOf(ReadFileBytes(out)), expected);
}

INSTANTIATE_TEST_SUITE_P(Groups, ModuleGroup,
                         testing::Values(GroupCase{"groups-pe32.exe", 1, "alpha.ico"},
                                         GroupCase{"groups-pe64.exe", 1, "alpha.ico"},
                                         GroupCase{"groups.dll", 1, "alpha.ico"},
                                         GroupCase{"groups-pe32.exe", 2, "zeta.ico"},
                                         GroupCase{"groups-pe64.exe", 3, "mixed.ico"},
                                         GroupCase{"groups.dll", 4, "png256.ico"}));

// The whole file, directory included, for a group of a 4-bit and a 1-bit image.
TEST(SaveFileIcon, WritesTheDirectoryComputedFromTheImages) {
  TempDir dir;
  const fs::path out = dir / "1.ico";
  ASSERT_EQ(SaveFileIcon(CorePath(Pe("groups-pe32.exe")), 0, CorePath(out), 1), 4);
  const Bytes written = ReadFileBytes(out);
  const Bytes directory = {
      0x00, 0x00, 0x01, 0x00, 0x02, 0x00,                                // header, 2 images
      0x20, 0x20, 0x10, 0x00, 0x01, 0x00, 0x04, 0x00, 0xE8, 0x02, 0x00,  // 32x32, 16 colours
      0x00, 0x26, 0x00, 0x00, 0x00,                                      // 744 bytes at 38
      0x10, 0x10, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0xB0, 0x00, 0x00,  // 16x16, 2 colours
      0x00, 0x0E, 0x03, 0x00, 0x00,                                      // 176 bytes at 782
  };
  ASSERT_GE(written.size(), directory.size());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + directory.size()), directory);
  // The images follow, each as stored except for its image-size field.
  Bytes expected = ReadFileBytes(Ico("alpha.ico"));
  for (std::size_t at : {38u + 20u, 782u + 20u}) {
    ASSERT_NE(ByteReader(expected).u32_at(at), 0u) << "the fixture should hold an image size";
    for (std::size_t i = 0; i < 4; ++i)
      expected[at + i] = 0;
  }
  EXPECT_EQ(written, expected);
}

// A PNG image is copied unchanged and listed from its own header: 256 gives 0, planes 1,
// bit count = bit depth x channels (1-bit palette here), colour count 0.
TEST(SaveFileIcon, ListsPngImagesFromTheirHeader) {
  TempDir dir;
  const fs::path out = dir / "1.ico";
  ASSERT_EQ(SaveFileIcon(CorePath(Ico("png256.ico")), 0, CorePath(out), 1), 1);
  const auto entries = icontest::ParseIco(ReadFileBytes(out));
  ASSERT_EQ(entries.size(), 2u);
  const auto source = icontest::ParseIco(ReadFileBytes(Ico("png256.ico")));
  ASSERT_EQ(source.size(), 2u);
  EXPECT_EQ(entries[0].image, source[0].image);
  EXPECT_EQ(std::vector<int>({entries[0].width, entries[0].height, entries[0].colours,
                              entries[0].planes, entries[0].bitCount}),
            std::vector<int>({0, 0, 0, 1, 1}));
  EXPECT_EQ(std::vector<int>({entries[1].width, entries[1].height, entries[1].colours,
                              entries[1].planes, entries[1].bitCount}),
            std::vector<int>({48, 48, 2, 1, 1}));
  EXPECT_EQ(entries[1].image, icontest::WithImageSizeZeroed(source[1].image));
}

// Real programs: the images must be exactly what icoutils' wrestool extracts from the same
// group, in the same order.
class RealProgram : public testing::TestWithParam<const char*> {};

TEST_P(RealProgram, CopiesTheImagesWrestoolExtracts) {
  auto reference = icontest::RunWrestool("-x -t 14 " + icontest::Quoted(Pe(GetParam())));
  if (!reference)
    GTEST_SKIP() << "wrestool is not available";
  const auto expected = icontest::ParseIco(*reference);
  ASSERT_EQ(expected.size(), 10u);

  TempDir dir;
  const fs::path out = dir / "1.ico";
  ASSERT_EQ(SaveFileIcon(CorePath(Pe(GetParam())), 0, CorePath(out), 1), 1);
  const auto written = icontest::ParseIco(ReadFileBytes(out));
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i].image, icontest::WithImageSizeZeroed(expected[i].image)) << "image " << i;
  }
  // The first image is a 256 x 256 RGBA PNG.
  EXPECT_EQ(written[0].image, expected[0].image);
  EXPECT_EQ(std::vector<int>({written[0].width, written[0].height, written[0].colours,
                              written[0].planes, written[0].bitCount}),
            std::vector<int>({0, 0, 0, 1, 32}));
}

INSTANTIATE_TEST_SUITE_P(Wine, RealProgram,
                         testing::Values("wine-notepad-pe64.exe", "wine-winemine-pe32.exe"));

struct NoWriteCase {
  const char* name;
  fs::path source;  // relative paths are made in the test's folder
  int destination;
  const char* output;  // in the test's folder; "" for none
  int number;
  int result;
};

class NothingWritten : public testing::TestWithParam<NoWriteCase> {};

TEST_P(NothingWritten, LeavesTheOutputAsItWasAndReturnsTheCount) {
  const NoWriteCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(dir / "notes.txt", {'h', 'i', '\n'});
  WriteFileBytes(dir / "fake.exe", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'e'});
  WriteFileBytes(dir / "broken.ico", {0, 0, 1, 0, 1, 0, 1, 2, 3});
  fs::create_directory(dir / "folder.exe");
  // Fixtures have a root (on Windows "/work/..." has no drive and is not absolute).
  const fs::path source = c.source.has_root_path() ? c.source : dir.path() / c.source;
  const fs::path output = *c.output ? dir / c.output : fs::path();
  if (!output.empty())
    WriteFileBytes(output, kOldContents);

  auto report = SaveFileIconReport(CorePath(source), c.destination,
                                   output.empty() ? Text() : CorePath(output), c.number);
  EXPECT_EQ(report.result, c.result);
  EXPECT_FALSE(report.written);
  if (!output.empty()) {
    EXPECT_EQ(ReadFileBytes(output), kOldContents);
  }
  // Nothing else appeared beside it either (no temporary file left behind).
  std::size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path()))
    ++files;
  EXPECT_EQ(files, output.empty() ? 4u : 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NothingWritten,
    testing::Values(NoWriteCase{"ProgramWithoutIcons", Pe("noicon.exe"), 0, "1.ico", 1, 0},
                    NoWriteCase{"TextFile", "notes.txt", 0, "1.ico", 1, 0},
                    NoWriteCase{"NotAProgram", "fake.exe", 0, "1.ico", 1, 0},
                    NoWriteCase{"MissingProgram", "gone.exe", 0, "1.ico", 1, 0},
                    NoWriteCase{"NumberAboveGroupCount", Pe("groups-pe32.exe"), 0, "1.ico", 5, 0},
                    NoWriteCase{"IconFileHasOneGroup", Ico("alpha.ico"), 0, "1.ico", 2, 0},
                    NoWriteCase{"MissingIconFileStillCountsOne", "gone.ico", 0, "1.ico", 1, 1},
                    NoWriteCase{"DamagedIconFileStillCountsOne", "broken.ico", 0, "1.ico", 1, 1},
                    NoWriteCase{"FolderNamedLikeAProgram", "folder.exe", 0, "1.ico", 1, 0},
                    NoWriteCase{"OutputOfAnotherKind", Pe("groups.dll"), 0, "1.png", 1, 4},
                    NoWriteCase{"EmptyOutputPath", Pe("groups.dll"), 0, "", 1, 0},
                    NoWriteCase{"Clipboard", Pe("groups.dll"), 1, "1.ico", 1, 4},
                    NoWriteCase{"NegativeDestinationIsClipboard", Pe("groups.dll"), -1, "1.ico", 1,
                                4},
                    NoWriteCase{"LargeDestinationIsClipboard", Ico("zeta.ico"), 7, "1.ico", 1, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SaveFileIcon, OutputInAMissingFolderWritesNothing) {
  TempDir dir;
  const fs::path out = dir / "missing" / "1.ico";
  auto report = SaveFileIconReport(CorePath(Pe("groups-pe64.exe")), 0, CorePath(out), 1);
  EXPECT_EQ(report.result, 4);
  EXPECT_FALSE(report.written);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(SaveFileIcon, ReplacesALongerFileWhole) {
  TempDir dir;
  const fs::path out = dir / "1.ico";
  WriteFileBytes(out, Bytes(20000, 0xEE));
  ASSERT_EQ(SaveFileIcon(CorePath(Ico("zeta.ico")), 0, CorePath(out), 1), 1);
  Bytes expected = ReadFileBytes(Ico("zeta.ico"));
  expected = Bytes(expected.begin(), expected.begin() + 22);
  for (auto& image : ExpectedImages(Ico("zeta.ico")))
    expected.insert(expected.end(), image.begin(), image.end());
  EXPECT_EQ(ReadFileBytes(out), expected);
}

TEST(SaveFileIcon, NumberBelowOneTakesTheFirstGroup) {
  TempDir dir;
  for (int number : {0, -3}) {
    const fs::path out = dir / ("n" + std::to_string(number + 10) + ".ico");
    EXPECT_EQ(SaveFileIcon(CorePath(Pe("groups.dll")), 0, CorePath(out), number), 4);
    EXPECT_EQ(ImagesOf(ReadFileBytes(out)), ExpectedImages(Ico("alpha.ico")));
  }
}

// The kind is taken from the last three bytes, ASCII letters in any case, dot or no dot.
TEST(SaveFileIcon, SourceKindComesFromTheLastThreeBytes) {
  struct Case {
    const char* name;
    fs::path copyOf;
    int result;
  };
  const Case cases[] = {
      {"SETUP.EXE", Pe("groups-pe32.exe"), 4},
      {"lib.Dll", Pe("groups.dll"), 4},
      {"lib.icl", Pe("groups.dll"), 4},
      {"alphaICO", Ico("alpha.ico"), 1},
      {"alpha.ico.bak", Ico("alpha.ico"), 0},
      {"prog.exe.txt", Pe("groups.dll"), 0},
      {"xe", Pe("groups.dll"), 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::copy_file(c.copyOf, dir / c.name);
    const fs::path out = dir / "out.ico";
    EXPECT_EQ(SaveFileIcon(CorePath(dir / c.name), 0, CorePath(out), 1), c.result) << c.name;
    EXPECT_EQ(fs::exists(out), c.result != 0) << c.name;
  }
}

// Lowercasing walks the text by characters: the second byte of a double-byte character is not
// a letter even when its value is one. A missing icon file counts as one group, so the result
// shows which kind was seen.
TEST(SaveFileIcon, LeavesTheSecondByteOfADoubleByteCharacterAlone) {
  TempDir dir;
  const Text folder = CorePath(dir.path()) + "/";
  EXPECT_EQ(SaveFileIcon(folder + "xICO", 0, folder + "o.ico", 1), 1);
  EXPECT_EQ(SaveFileIcon(folder + "\x81ICO", 0, folder + "o.ico", 1), 0);
  EXPECT_EQ(SaveFileIcon(folder + "\x81Iico", 0, folder + "o.ico", 1), 1);
}

// Paths are GB18030 texts; the files themselves have native names (UTF-8, UTF-16).
TEST(SaveFileIcon, ConvertsGb18030PathsBeforeOpening) {
  TempDir dir;
  const fs::path nativeFolder = dir.path() / u8"图标";
  fs::create_directory(nativeFolder);
  fs::copy_file(Pe("groups-pe64.exe"), nativeFolder / u8"程序.exe");
  const Text folder = CorePath(nativeFolder);
  ASSERT_NE(folder.find(text::Utf8ToGb18030("图标")), Text::npos);
  EXPECT_EQ(SaveFileIcon(folder + text::Utf8ToGb18030("/程序.exe"), 0,
                         folder + text::Utf8ToGb18030("/图.ico"), 1),
            4);
  EXPECT_EQ(ImagesOf(ReadFileBytes(nativeFolder / u8"图.ico")), ExpectedImages(Ico("alpha.ico")));
}

// A ".bmp" output holds the first image as a bitmap file: the picture's own height and the
// pixels after its 16-colour palette.
TEST(SaveFileIcon, BitmapOutputHoldsTheFirstImage) {
  TempDir dir;
  const fs::path out = dir / "first.BMP";
  ASSERT_EQ(SaveFileIcon(CorePath(Pe("groups-pe32.exe")), 0, CorePath(out), 1), 4);
  const Bytes bmp = ReadFileBytes(out);
  const Bytes image = ImagesOf(ReadFileBytes(Ico("alpha.ico"))).at(0);
  ASSERT_EQ(bmp.size(), 14 + image.size());
  ByteReader r(bmp);
  EXPECT_EQ(r.u16_at(0), 0x4D42);                 // "BM"
  EXPECT_EQ(r.u32_at(2), 14 + image.size());      // file size
  EXPECT_EQ(r.u32_at(10), 14u + 40u + 16u * 4u);  // pixels after header and palette
  EXPECT_EQ(r.u32_at(14 + 8), 32u);               // height halved
  EXPECT_EQ(r.u32_at(14 + 20), 0u);               // image-size field
  EXPECT_TRUE(std::equal(image.begin() + 24, image.end(), bmp.begin() + 14 + 24));
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 8, bmp.begin() + 14));
}

TEST(SaveFileIcon, BitmapOutputOfAPngImageWritesNothing) {
  TempDir dir;
  const fs::path out = dir / "first.bmp";
  EXPECT_EQ(SaveFileIcon(CorePath(Ico("png256.ico")), 0, CorePath(out), 1), 1);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
