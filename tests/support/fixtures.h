// Paths and file helpers for tests.
#pragma once

#include <filesystem>
#include <string>

#include "common/types.h"

namespace testsupport {

// The folder of sample files made by other programs (pe/, ico/, lnk/, lnk-real/).
std::filesystem::path FixturesDir();

// Reads a whole file; fails the current test (and returns empty) when it cannot.
Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
