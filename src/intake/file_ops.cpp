#include "intake/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "intake/file_ops_fd.h"
#include "text/path_encoding.h"

namespace intake {
namespace {

// Reads a regular file whole when its length is at most `max_size`. A length of 0 gives empty
// bytes; a file that shrinks meanwhile gives what arrived.
std::optional<Bytes> ReadRegularFile(const Text& path, std::uint64_t max_size) {
  if (path.empty())
    return std::nullopt;
  // O_NONBLOCK keeps a named pipe from blocking the open; it changes nothing for regular files.
  UniqueFd fd(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd)
    return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
    return std::nullopt;
  const auto length = static_cast<std::uint64_t>(st.st_size);
  if (length > max_size)
    return std::nullopt;
  Bytes out;
  try {
    out.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    if (n == 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

}  // namespace

std::string NativePath(const Text& path) {
  return text::Gb18030ToUtf8Path(path);
}

Bytes ReadWholeFile(const Text& path) {
  auto bytes = ReadRegularFile(path, UINT64_MAX);
  return bytes ? std::move(*bytes) : Bytes{};
}

std::optional<Bytes> ReadFileUpTo(const Text& path, std::uint64_t max_size) {
  return ReadRegularFile(path, max_size);
}

std::int64_t FileSizeOf(const Text& path) {
  struct stat st {};
  if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0)
    return -1;
  if (S_ISDIR(st.st_mode))
    return 0;
  return static_cast<std::int64_t>(st.st_size);
}

std::vector<Text> FolderEntries(const Text& folder) {
  std::vector<Text> names;
  if (folder.empty())
    return names;
  DIR* dir = ::opendir(NativePath(folder).c_str());
  if (dir == nullptr)
    return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(text::Utf8PathToGb18030(name));
  }
  ::closedir(dir);
  return names;
}

}  // namespace intake
