// Reading and sizing what only POSIX systems make here: named pipes, symbolic links, names
// that are not UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "intake/file_ops.h"
#include "platform/files.h"
#include "support/core_path.h"
#include "support/fixtures.h"
#include "text/path_encoding.h"

namespace {

using testsupport::CorePath;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(ReadWholeFile, GivesEmptyBytesForANamedPipeWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(intake::ReadWholeFile(CorePath(dir / "pipe")).empty());
}

TEST(FileSizeOf, FollowsASymbolicLink) {
  TempDir dir;
  WriteFileBytes(dir / "five", Bytes(5, 0));
  std::filesystem::create_symlink(dir / "five", dir / "link");
  EXPECT_EQ(intake::FileSizeOf(CorePath(dir / "link")), 5);
}

// A name that is not UTF-8 is listed so that it opens again under its own bytes.
TEST(FolderEntries, ListsNamesThatAreNotUtf8SoTheyOpen) {
  TempDir dir;
  WriteFileBytes(dir / "\xD6\xD0\xCE\xC4.exe", {1, 2, 3});
  const std::vector<Text> names = platform::FolderEntries(CorePath(dir.path()));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(text::Gb18030ToUtf8Path(names[0]), "\xD6\xD0\xCE\xC4.exe");
  EXPECT_EQ(intake::ReadWholeFile(CorePath(dir.path()) + "/" + names[0]), (Bytes{1, 2, 3}));
}

}  // namespace
