/*
 * Provides file-system helpers for tests: where the sample files live, reading and writing whole
 * files with failures reported to the running test, and a temporary folder. TempDir creates its
 * folder on construction and removes it, with all its contents, on destruction.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace testsupport {

std::filesystem::path FixturesDir() {
  // A set, non-empty environment variable takes precedence over the path fixed at build time.
  if (const char* env = std::getenv("CHASHA_FIXTURES_DIR"); env && *env)
    return env;
  return CHASHA_FIXTURES_DIR_STR;
}

Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A failed open is recorded as a test failure but execution continues, and the result is empty.
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a random name, taken only when creating the folder succeeds.
  std::random_device random;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  // Up to 100 names are tried; if all fail, path_ stays empty and the destructor removes nothing.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto candidate = base / ("chasha-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate, ec))
      path_ = candidate;
  }
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "chasha-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the folder; on failure path_ stays empty.
  if (char* made = ::mkdtemp(pattern.data()))
    path_ = made;
#endif
}

TempDir::~TempDir() {
  // The error_code overload keeps remove_all from throwing out of the destructor.
  std::error_code ec;
  if (!path_.empty())
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
