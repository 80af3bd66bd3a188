// Writing the icon file where only POSIX systems make the trap here: a named pipe named like
// an icon file, a symbolic link at the output path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "intake/icon_test_support.h"
#include "intake/save_file_icon.h"
#include "support/core_path.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;
using intake::SaveFileIcon;
using intake::SaveFileIconReport;
using testsupport::CorePath;
using testsupport::FixturesDir;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const Bytes kOldContents = {'o', 'l', 'd', ' ', 'i', 'c', 'o', 'n'};

std::vector<Bytes> ImagesOf(const Bytes& ico) {
  std::vector<Bytes> images;
  for (auto& e : icontest::ParseIco(ico))
    images.push_back(icontest::WithImageSizeZeroed(e.image));
  return images;
}

// Opening the pipe must not block; an icon file that cannot be read still counts one group.
TEST(SaveFileIcon, PipeNamedLikeAnIconFileWritesNothing) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.ico").c_str(), 0600), 0);
  WriteFileBytes(dir / "1.ico", kOldContents);
  const auto report = SaveFileIconReport(CorePath(dir / "pipe.ico"), 0, CorePath(dir / "1.ico"), 1);
  EXPECT_EQ(report.result, 1);
  EXPECT_FALSE(report.written);
  EXPECT_EQ(ReadFileBytes(dir / "1.ico"), kOldContents);
}

// The output path may be a symbolic link planted by someone else: the link itself is replaced
// by the new file and its target is never written.
TEST(SaveFileIcon, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  const fs::path icon = FixturesDir() / "ico" / "alpha.ico";
  for (bool dangling : {false, true}) {
    TempDir dir;
    const fs::path target = dir / "precious.txt";
    if (!dangling)
      WriteFileBytes(target, kOldContents);
    const fs::path out = dir / "1.ico";
    fs::create_symlink(target, out);
    ASSERT_EQ(SaveFileIcon(CorePath(icon), 0, CorePath(out), 1), 1);
    EXPECT_FALSE(fs::is_symlink(out));
    EXPECT_EQ(ImagesOf(ReadFileBytes(out)), ImagesOf(ReadFileBytes(icon)));
    if (dangling) {
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_EQ(ReadFileBytes(target), kOldContents);
    }
  }
}

}  // namespace
