// FileByteSource on POSIX file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "intake/icon_byte_source.h"

namespace intake {

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& nativePath) {
  // O_NONBLOCK keeps a FIFO from blocking the open; the type check below then refuses it.
  int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileByteSource>(
      new FileByteSource(fd, static_cast<std::uint64_t>(st.st_size)));
}

FileByteSource::~FileByteSource() {
  ::close(fd_);
}

bool FileByteSource::ReadChecked(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t got =
        ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;  // an error, or the file shrank since it was opened
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace intake
