// The handlers on what only POSIX systems make here: folder permissions and links, names
// that are not UTF-8, a file growing while it is read, /proc, and Wine prefixes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "handlers_fixture.h"
#include "intake/md5.h"
#include "support/growing_file.h"

namespace {

using namespace handlers_test;

TEST_F(Handlers, IconFolderIsPrivateToTheUser) {
  Drop(Native(CopyFixture("pe/groups-pe64.exe", "setup.exe")));
  ASSERT_FALSE(ReadPicture(ids::图片框1).empty());
  struct stat st {};
  ASSERT_EQ(::stat(iconPath().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The icon goes only into a folder of the user's own: an existing folder open to others is made
// private first; a folder that is a link elsewhere, or no folder at all, gets no icon.
TEST_F(Handlers, IconIsWrittenOnlyIntoAPrivateFolder) {
  const Text program = Native(CopyFixture("pe/groups-pe64.exe", "setup.exe"));
  const fs::path folder = iconPath().parent_path();
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::all);
  Drop(program);
  EXPECT_FALSE(ReadPicture(ids::图片框1).empty());
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

  fs::remove_all(folder);
  const fs::path elsewhere = files_.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, folder);
  Drop(program);
  EXPECT_TRUE(ReadPicture(ids::图片框1).empty());
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "the icon went through the link";

  fs::remove(folder);
  Drop(Native(CopyFixture("ico/alpha.ico", "a.ico")));
  ASSERT_FALSE(ReadPicture(ids::图片框1).empty());
  iconPlace_.reset();
  Drop(program);
  EXPECT_TRUE(ReadPicture(ids::图片框1).empty());
  EXPECT_FALSE(ReadText(ids::编辑框2).empty()) << "the rest of the drop goes on";
}

// A Linux name need not be UTF-8: GBK bytes from an archive made on Windows, in the file's name,
// its folder and the icon file's folder, still reach the file, its digest, its icon and the
// label.
TEST_F(Handlers, NameThatIsNotUtf8IsReadUnderItsOwnBytes) {
  const std::string gbkName = "\xD6\xD0\xCE\xC4.exe";  // 中文.exe in GBK
  fs::create_directory(files_ / "\xB9\xA4\xBE\xDF");   // 工具
  const fs::path exe = CopyFixture("pe/groups-pe64.exe", "\xB9\xA4\xBE\xDF/" + gbkName);
  const fs::path icon = cache_.path() / "\xCD\xBC\xB1\xEA" / "1.ico";
  app::HandleGotFile(Native(exe), platform::IconPlace{Native(icon.parent_path()), Native(icon)},
                     Native(winePrefix_), drop_, ports_);
  EXPECT_EQ(ReadText(ids::编辑框2), intake::Md5Hex(testsupport::ReadFileBytes(exe)));
  EXPECT_EQ(ReadText(ids::透明标签3),
            NameAndSize(text::Utf8PathToGb18030(gbkName), std::to_string(fs::file_size(exe))));
  const Bytes shown = ReadPicture(ids::图片框1);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown, testsupport::ReadFileBytes(icon));
}

// A dropped path is a path of this system, cut at "/".
TEST_F(Handlers, DroppedNameIsCutAtSlashes) {
  struct Case {
    Text path, name;
  };
  const Case drops[] = {
      {"plain", "plain"},
      {"/tmp/a\\b/c", "c"},
      {"/tmp/a/b\\c", "b\\c"},
      {"/tmp/data/", ""},
      // A backslash byte inside a double-byte character does not split it.
      {"/x/\x95\x5C.exe", "\x95\x5C.exe"},
  };
  for (const Case& c : drops) {
    Drop(c.path);
    EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize(c.name, "-1")) << c.path;
  }
}

// A download still in progress: what arrives once the digest has begun is neither digested nor
// counted in the size shown beside the digest.
TEST_F(Handlers, AGrowingFileShowsTheSizeThatWasDigested) {
  const fs::path part = files_.path() / "setup.exe.part";
  const Bytes contents = testsupport::LargeContents();
  testsupport::WriteFileBytes(part, contents);
  testsupport::AppendOnFirstRead download(part, Bytes(64 * 1024, 'x'));
  Drop(Native(part));
  ASSERT_TRUE(download.Appended());
  EXPECT_EQ(ReadText(ids::编辑框2), intake::Md5Hex(contents));
  EXPECT_EQ(ReadText(ids::透明标签3),
            NameAndSize("setup.exe.part", std::to_string(contents.size())));
}

// Files of /proc report a length of 0 though reading them gives text.
TEST_F(Handlers, AFileThatReportsNoLengthShowsTheEmptyDigestAndSizeZero) {
  Drop("/proc/self/status");
  EXPECT_EQ(ReadText(ids::编辑框2), kEmptyMd5);
  EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize("status", "0"));
}

// A shortcut made on Windows names its target on a drive letter; a Wine prefix holds the
// drives here, each through its dosdevices entry.
class WineDrive : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    winePrefix_ = wine_.path();
    fs::create_directories(wine_.path() / "dosdevices");
    fs::create_directories(wine_.path() / "drive_c" / "xt");
    fs::create_directory_symlink("../drive_c", wine_.path() / "dosdevices" / "c:");
    fs::create_directory_symlink("/", wine_.path() / "dosdevices" / "z:");
  }
  fs::path DropShortcut(const Bytes& link) {
    const fs::path lnk = files_.path() / "target.lnk";
    testsupport::WriteFileBytes(lnk, link);
    Drop(Native(lnk));
    return lnk;
  }
  TempDir wine_;
};

TEST_F(WineDrive, ShortcutTargetIsReadFromThePrefixButShownAsStored) {
  const fs::path exe = wine_.path() / "drive_c" / "xt" / "xt.exe";
  fs::copy_file(testsupport::FixturesDir() / "pe/groups-pe64.exe", exe);
  const fs::path lnk = DropShortcut(ShortcutTo("C:\\xt\\xt.exe", ""));
  EXPECT_EQ(ReadText(ids::编辑框1), "C:\\xt\\xt.exe");
  EXPECT_EQ(drop_.resolvedTargetPath, "C:\\xt\\xt.exe");
  EXPECT_EQ(ReadText(ids::编辑框2), intake::Md5Hex(testsupport::ReadFileBytes(exe)));
  const Bytes icon = ReadPicture(ids::图片框1);
  EXPECT_FALSE(icon.empty()) << "no icon from the target in the prefix";
  EXPECT_EQ(icon, testsupport::ReadFileBytes(iconPath()));
  EXPECT_EQ(ReadText(ids::透明标签3), NameAndSize("xt.exe", std::to_string(fs::file_size(lnk))));
}

TEST_F(WineDrive, EachKindOfTargetFindsItsFileOrKeepsNone) {
  using namespace shell_link_test;
  const fs::path exe = wine_.path() / "drive_c" / "xt" / "xt.exe";
  testsupport::WriteFileBytes(exe, {'M', 'Z', 1, 2, 3});
  const Text exeMd5 = intake::Md5Hex(testsupport::ReadFileBytes(exe));
  // Z: is the root of this system, as in a fresh prefix.
  const fs::path here = Write("here.exe", "here");
  Text onZ = "Z:" + Native(here);
  std::replace(onZ.begin(), onZ.end(), '/', '\\');
  const struct {
    const char* what;
    Bytes link;
    Text target;
    Text digest;
  } cases[] = {
      {"a lowercase drive letter", ShortcutTo("c:\\xt\\xt.exe", ""), "c:\\xt\\xt.exe", exeMd5},
      {"names in another case than on disk", ShortcutTo("C:\\XT\\Xt.EXE", ""), "C:\\XT\\Xt.EXE",
       exeMd5},
      {"a target named only by the item ID list",
       Concat({Header(kHasIdList),
               IdListOf({MyComputer(), Volume("C:\\"), FileEntry("XT", u"xt"),
                         FileEntry("XT.EXE", u"xt.exe")}),
               Terminal()}),
       "C:\\xt\\xt.exe", exeMd5},
      {"the Z: drive", ShortcutTo(onZ, ""), onZ, intake::Md5Hex(Bytes{'h', 'e', 'r', 'e'})},
      {"a file missing from the prefix", ShortcutTo("C:\\xt\\gone.exe", ""), "C:\\xt\\gone.exe",
       ""},
      {"a drive the prefix lacks", ShortcutTo("Q:\\xt\\xt.exe", ""), "Q:\\xt\\xt.exe", ""},
      // The worm's shape: a target with arguments names no file, so it gets no digest.
      {"a target with arguments",
       Concat({Header(kHasIdList | kHasArguments | kIsUnicode),
               IdListOf({MyComputer(), Volume("C:\\"), FileEntry("XT", u"xt"),
                         FileEntry("XT.EXE", u"xt.exe")}),
               UnicodeString(u"/c start .\\x.vbs"), Terminal()}),
       "C:\\xt\\xt.exe /c start .\\x.vbs", ""},
  };
  for (const auto& c : cases) {
    Drop(Native(Write("first.txt", "x")));  // leave a digest that must not survive
    DropShortcut(c.link);
    EXPECT_EQ(ReadText(ids::编辑框1), c.target) << c.what;
    EXPECT_EQ(ReadText(ids::编辑框2), c.digest) << c.what;
  }
}

}  // namespace
