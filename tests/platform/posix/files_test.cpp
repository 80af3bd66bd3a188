/*
 * Checks two file helpers on a scratch folder that TempDir gives each test. ReplaceFileAtomically
 * must write bytes that only the owner can read. When it fails it must leave no stray entry, and
 * it must replace a link at the path rather than write through it. EnsurePrivateFolder must create
 * or tighten folders to owner-only access, and it must refuse links and plain files. EntriesIn and
 * ModeOf inspect the results.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/fixtures.h"

namespace fs = std::filesystem;
using platform::EnsurePrivateFolder;
using platform::ReplaceFileAtomically;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const Bytes kNew = {1, 2, 3, 4, 5};
const Bytes kOld = {'o', 'l', 'd', '\n', 'f', 'i', 'l', 'e', '\n'};

// Counts only the direct entries of dir, without recursing; the tests use it to show that no
// temporary file is left beside the target.
std::size_t EntriesIn(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir))
    ++n;
  return n;
}

// lstat reports a link's own mode rather than its target's; the mask keeps the permission, setuid,
// setgid and sticky bits, so a regular file with st_mode 0100600 gives 0600.
unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(ReplaceFileAtomically, WritesANewFileOnlyTheUserCanRead) {
  TempDir dir;
  ASSERT_TRUE(ReplaceFileAtomically((dir / "1.ico").string(), kNew));
  EXPECT_EQ(ReadFileBytes(dir / "1.ico"), kNew);
  EXPECT_EQ(ModeOf(dir / "1.ico"), 0600u);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(ReplaceFileAtomically, FailuresLeaveTheFolderAsItWas) {
  TempDir dir;
  fs::create_directory(dir / "taken.ico");
  WriteFileBytes(dir / "taken.ico" / "inside", kOld);
  // A folder already holds the name, so the replacement must fail and the folder's content must
  // stay.
  EXPECT_FALSE(ReplaceFileAtomically((dir / "taken.ico").string(), kNew));
  EXPECT_EQ(ReadFileBytes(dir / "taken.ico" / "inside"), kOld);
  // The parent folder does not exist.
  EXPECT_FALSE(ReplaceFileAtomically((dir / "missing" / "1.ico").string(), kNew));
  // A path ending in a slash names no file.
  EXPECT_FALSE(ReplaceFileAtomically(dir.path().string() + "/", kNew));
  // The only entry left is taken.ico itself.
  EXPECT_EQ(EntriesIn(dir.path()), 1u) << "no temporary file may be left behind";
}

// A link at the path is replaced itself; the file it points to keeps its bytes.
TEST(ReplaceFileAtomically, ReplacesALinkNotItsTarget) {
  TempDir dir;
  WriteFileBytes(dir / "target", kOld);
  fs::create_symlink(dir / "target", dir / "1.ico");
  ASSERT_TRUE(ReplaceFileAtomically((dir / "1.ico").string(), kNew));
  EXPECT_FALSE(fs::is_symlink(dir / "1.ico"));
  EXPECT_EQ(ReadFileBytes(dir / "1.ico"), kNew);
  EXPECT_EQ(ReadFileBytes(dir / "target"), kOld);
}

TEST(EnsurePrivateFolder, CreatesMissingFoldersForTheUserAlone) {
  TempDir dir;
  const fs::path folder = dir / "cache" / "chasha";
  ASSERT_TRUE(EnsurePrivateFolder(folder.string()));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
  // The intermediate folder is also created owner-only, not just the last one.
  EXPECT_EQ(ModeOf(dir / "cache"), 0700u);
  EXPECT_TRUE(EnsurePrivateFolder(folder.string() + "/")) << "an existing folder is fine";
}

TEST(EnsurePrivateFolder, TightensAnOpenFolder) {
  TempDir dir;
  fs::create_directory(dir / "chasha");
  ASSERT_EQ(::chmod((dir / "chasha").c_str(), 0755), 0);
  ASSERT_TRUE(EnsurePrivateFolder((dir / "chasha").string()));
  EXPECT_EQ(ModeOf(dir / "chasha"), 0700u);
}

TEST(EnsurePrivateFolder, RefusesWhatIsNotARealFolder) {
  TempDir dir;
  fs::create_directory(dir / "elsewhere");
  ASSERT_EQ(::chmod((dir / "elsewhere").c_str(), 0755), 0);
  fs::create_directory_symlink(dir / "elsewhere", dir / "link");
  WriteFileBytes(dir / "file", kOld);
  // "link/" resolves through the link to a real folder, yet it must still be refused.
  for (const char* name : {"link", "link/", "file"}) {
    EXPECT_FALSE(EnsurePrivateFolder((dir / name).string())) << name;
  }
  EXPECT_EQ(ModeOf(dir / "elsewhere"), 0755u) << "the link's target is left alone";
  // An empty path is refused as well.
  EXPECT_FALSE(EnsurePrivateFolder(""));
}

}  // namespace
