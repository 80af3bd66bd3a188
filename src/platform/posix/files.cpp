// Files on POSIX: paths go to the system as UTF-8 bytes.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "text/path_encoding.h"

namespace platform {
namespace {

std::string NativePath(const Text& path) {
  return text::Gb18030ToUtf8Path(path);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes a folder's entries, so a rename inside it survives a crash. Best effort: some file
// systems refuse to sync a folder, and the rename has happened either way.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

struct ReadableFile::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() { ::close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int fd;
};

ReadableFile::ReadableFile(std::unique_ptr<Handle> handle, std::uint64_t size)
    : handle_(std::move(handle)), size_(size) {}

ReadableFile::~ReadableFile() = default;

std::unique_ptr<ReadableFile> ReadableFile::Open(const Text& path, ReadPattern pattern) {
  if (path.empty())
    return nullptr;
  // O_NONBLOCK keeps a named pipe from blocking the open; the type check below then refuses it.
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return nullptr;
  auto handle = std::make_unique<Handle>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
    return nullptr;
  if (pattern == ReadPattern::kSequential)
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::unique_ptr<ReadableFile>(
      new ReadableFile(std::move(handle), static_cast<std::uint64_t>(st.st_size)));
}

std::int64_t ReadableFile::Read(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t n = ::read(handle_->fd, out.data(), out.size());
    if (n < 0 && errno == EINTR)
      continue;
    return n < 0 ? -1 : static_cast<std::int64_t>(n);
  }
}

bool ReadableFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(handle_->fd, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;  // an error, or the file shrank since it was opened
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<PathEntry> LookUpPath(const Text& path) {
  struct stat st {};
  if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0)
    return std::nullopt;
  return PathEntry{S_ISDIR(st.st_mode), static_cast<std::int64_t>(st.st_size)};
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

bool ReplaceFileAtomically(const Text& path, std::span<const std::uint8_t> bytes) {
  const std::string nativePath = NativePath(path);
  const std::size_t slash = nativePath.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : nativePath.substr(0, slash);
  const std::string name = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
  if (name.empty() || name == "." || name == "..")
    return false;

  std::string temp = folder + "/.chasha-tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok)
    ok = ::rename(temp.c_str(), nativePath.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool EnsurePrivateFolder(const Text& path) {
  const Text cut = path.substr(0, path.find('\0'));
  std::string native = NativePath(cut);
  // A trailing slash would make the final lookup follow a link; the folder is meant itself.
  while (native.size() > 1 && native.back() == '/')
    native.pop_back();
  if (native.empty())
    return false;
  // Create each missing folder along the path, the last one included.
  for (std::size_t at = native.find('/', 1);; at = native.find('/', at + 1)) {
    const std::string prefix = at == std::string::npos ? native : native.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
    if (at == std::string::npos)
      break;
  }
  // Open without following a link, then check and tighten what was opened: no other path
  // lookup can slip in between.
  int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 077) != 0)
    ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

}  // namespace platform
