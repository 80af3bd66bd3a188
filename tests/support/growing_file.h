// A file that grows while it is read, as a download in progress does.
#pragma once

#include <filesystem>
#include <thread>

#include "common/types.h"

namespace testsupport {

// Watches `path` and appends `arriving` to it as soon as the file is first read after this
// object is made (the first read of a reader that has already opened the file and taken its
// length). Waits up to ten seconds for that read.
class AppendOnFirstRead {
 public:
  AppendOnFirstRead(std::filesystem::path path, Bytes arriving);
  ~AppendOnFirstRead();
  AppendOnFirstRead(const AppendOnFirstRead&) = delete;
  AppendOnFirstRead& operator=(const AppendOnFirstRead&) = delete;

  // Waits for the watcher to end; true when the bytes were appended.
  bool Appended();

 private:
  void Watch();

  std::filesystem::path path_;
  Bytes arriving_;
  int watch_ = -1;
  bool appended_ = false;
  std::thread thread_;
};

// Contents large enough that reading them takes far longer than the append that their first
// read sets off.
Bytes LargeContents();

}  // namespace testsupport
