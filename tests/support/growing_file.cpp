/*
 * Sets an inotify watch for reads of the file at construction and starts a thread that waits up to
 * 10,000 ms for the first read, then appends the bytes once through a fresh append-only
 * descriptor. Appended joins that thread and reports the result. The destructor calls it before
 * closing the watch descriptor, so the thread never polls a closed descriptor.
 */
#include "support/growing_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <utility>

namespace testsupport {

AppendOnFirstRead::AppendOnFirstRead(std::filesystem::path path, Bytes arriving)
    : path_(std::move(path)), arriving_(std::move(arriving)) {
  watch_ = ::inotify_init1(IN_CLOEXEC);
  // If either inotify call fails no thread starts, and Appended returns false.
  if (watch_ >= 0 && ::inotify_add_watch(watch_, path_.c_str(), IN_ACCESS) >= 0)
    thread_ = std::thread([this] { Watch(); });
}

AppendOnFirstRead::~AppendOnFirstRead() {
  Appended();
  if (watch_ >= 0)
    ::close(watch_);
}

bool AppendOnFirstRead::Appended() {
  if (thread_.joinable())
    thread_.join();
  return appended_;
}

void AppendOnFirstRead::Watch() {
  pollfd ready{watch_, POLLIN, 0};
  if (::poll(&ready, 1, 10'000) != 1)
    return;
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return;
  // A short write counts as not appended.
  appended_ =
      ::write(fd, arriving_.data(), arriving_.size()) == static_cast<ssize_t>(arriving_.size());
  ::close(fd);
}

Bytes LargeContents() {
  Bytes contents(32u << 20);
  for (std::size_t i = 0; i < contents.size(); ++i)
    contents[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
  return contents;
}

}  // namespace testsupport
