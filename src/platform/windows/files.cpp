// Files on Windows: each GB18030 path becomes its UTF-16 name (native_path.h) just before the
// W function that takes it, so every name a user can give reaches the file system unchanged,
// whatever the ANSI code page.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/windows/native_path.h"
#include "platform/windows/unique_handle.h"

namespace platform {
namespace {

using windows::CorePath;
using windows::UniqueHandle;
using windows::WidePath;

// Other programs may read, write, rename or delete a file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one ReadFile or WriteFile call is asked for (its count is a DWORD).
constexpr std::size_t kMaxPiece = 64 * 1024 * 1024;

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Reads up to `out.size()` bytes (at most kMaxPiece) at `offset`, whatever the handle's own file
// pointer says: the count read, 0 at the end, -1 on an error.
std::int64_t ReadPieceAt(HANDLE file, std::uint64_t offset, std::span<std::uint8_t> out) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const auto want = static_cast<DWORD>(std::min(out.size(), kMaxPiece));
  DWORD got = 0;
  if (!::ReadFile(file, out.data(), want, &got, &at))
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return got;
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto piece = static_cast<DWORD>(std::min(bytes.size(), kMaxPiece));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0)
      return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

// The length of the root of a path, which is never created: "C:\\" (or "C:"), "\\",
// "\\\\server\\share\\", "\\\\?\\C:\\", "\\\\?\\UNC\\server\\share\\"; 0 for a relative path.
std::size_t RootLength(const std::wstring& path) {
  std::size_t at = 0;
  bool share = false;
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    at = 8;
    share = true;
  } else if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
    at = 4;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    at = 2;
    share = true;
  }
  if (share) {
    // The server and the share are not folders that can be made.
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsSeparator(path[at]))
        ++at;
      if (at < path.size())
        ++at;
    }
    return at;
  }
  if (path.size() >= at + 2 && path[at + 1] == L':')
    return at + (path.size() > at + 2 && IsSeparator(path[at + 2]) ? 3 : 2);
  if (at == 0 && !path.empty() && IsSeparator(path[0]))
    return 1;
  return at;
}

// A name for a new file in `folder` (ending in a separator, or empty for the current folder)
// that no other writer picks: the process id, a counter and the tick count.
std::wstring TemporaryNameIn(const std::wstring& folder) {
  static std::atomic<unsigned> counter{0};
  return folder + L".chasha-tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(::GetTickCount64());
}

}  // namespace

struct ReadableFile::Handle {
  UniqueHandle file;
  // Where Read goes on. Every read names its offset, so ReadAt never moves it.
  std::uint64_t position = 0;
};

ReadableFile::ReadableFile(std::unique_ptr<Handle> handle, std::uint64_t size)
    : handle_(std::move(handle)), size_(size) {}

ReadableFile::~ReadableFile() = default;

std::unique_ptr<ReadableFile> ReadableFile::Open(const Text& path, ReadPattern pattern) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide)
    return nullptr;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, which refuses it here; pipes
  // and devices are refused by their type below.
  const DWORD hint =
      pattern == ReadPattern::kSequential ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_FLAG_RANDOM_ACCESS;
  auto handle = std::make_unique<Handle>();
  handle->file = UniqueHandle(::CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | hint, nullptr));
  if (!handle->file || ::GetFileType(handle->file.get()) != FILE_TYPE_DISK)
    return nullptr;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle->file.get(), &size) || size.QuadPart < 0)
    return nullptr;
  return std::unique_ptr<ReadableFile>(
      new ReadableFile(std::move(handle), static_cast<std::uint64_t>(size.QuadPart)));
}

std::int64_t ReadableFile::Read(std::span<std::uint8_t> out) {
  if (out.empty())
    return 0;
  const std::int64_t got = ReadPieceAt(handle_->file.get(), handle_->position, out);
  if (got > 0)
    handle_->position += static_cast<std::uint64_t>(got);
  return got;
}

bool ReadableFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::int64_t got = ReadPieceAt(handle_->file.get(), offset + done, out.subspan(done));
    if (got <= 0)
      return false;  // an error, or the file shrank since it was opened
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<PathEntry> LookUpPath(const Text& path) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide)
    return std::nullopt;
  // Opening follows a symbolic link or junction to what it names. No access right is asked
  // for, so a file that another program holds locked still opens; FILE_FLAG_BACKUP_SEMANTICS
  // lets a folder open too.
  UniqueHandle entry(::CreateFileW(wide->c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (entry) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(entry.get(), &info)) {
      if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return PathEntry{true, 0};
      LARGE_INTEGER size{};
      if (::GetFileSizeEx(entry.get(), &size))
        return PathEntry{false, size.QuadPart};
    }
  }
  // Some entries cannot be opened at all (the paging file); their directory entry still
  // gives the size.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const auto size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return PathEntry{folder, folder ? 0 : static_cast<std::int64_t>(size)};
}

std::vector<Text> FolderEntries(const Text& folder) {
  std::vector<Text> names;
  std::optional<std::wstring> pattern = WidePath(folder);
  if (!pattern)
    return names;
  if (!IsSeparator(pattern->back()) && pattern->back() != L':')
    *pattern += L'\\';
  *pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..")
      names.push_back(CorePath(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

bool ReplaceFileAtomically(const Text& path, std::span<const std::uint8_t> bytes) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide)
    return false;
  // The new file goes into the same folder, so the move below is a rename within one volume.
  std::size_t nameAt = wide->size();
  while (nameAt > 0 && !IsSeparator((*wide)[nameAt - 1]) && (*wide)[nameAt - 1] != L':')
    --nameAt;
  const std::wstring_view name = std::wstring_view(*wide).substr(nameAt);
  if (name.empty() || name == L"." || name == L"..")
    return false;
  const std::wstring temporary = TemporaryNameIn(wide->substr(0, nameAt));
  // The new file takes the permissions its folder hands down, as every file made there does.
  UniqueHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file)
    return false;
  bool ok = WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
  file.reset();
  // A symbolic link at the path is replaced itself, never written through: the move replaces
  // the directory entry.
  if (ok) {
    ok = ::MoveFileExW(temporary.c_str(), wide->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok)
    ::DeleteFileW(temporary.c_str());
  return ok;
}

// On Windows who may enter a folder is its access control list, which a new folder inherits
// from its parent. The one folder the program asks for is the user's temporary folder, in the
// user's profile, whose inherited list admits the user, SYSTEM and the administrators only;
// folders made here take that same list. So this makes missing folders and checks that the
// path ends in a real folder (not a link or junction to somewhere else), but reads and changes
// no access list and no owner: a folder made by an administrator belongs to the
// Administrators group, not to the user, and is still the user's own.
bool EnsurePrivateFolder(const Text& path) {
  std::optional<std::wstring> wide = WidePath(path.substr(0, path.find('\0')));
  if (!wide)
    return false;
  const std::size_t root = RootLength(*wide);
  while (wide->size() > root && IsSeparator(wide->back()))
    wide->pop_back();
  if (wide->size() <= root)
    return false;
  // Create each missing folder along the path, the last one included.
  for (std::size_t at = root; at <= wide->size(); ++at) {
    if (at < wide->size() && !IsSeparator((*wide)[at]))
      continue;
    if (at == root || IsSeparator((*wide)[at - 1]))
      continue;  // the root itself, or a doubled separator
    const std::wstring prefix = wide->substr(0, at);
    // An existing folder may answer ERROR_ACCESS_DENIED rather than ERROR_ALREADY_EXISTS when
    // its parent admits no new folders (a drive's top folders); it is there all the same.
    if (!::CreateDirectoryW(prefix.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      const DWORD existing = ::GetFileAttributesW(prefix.c_str());
      if (existing == INVALID_FILE_ATTRIBUTES || (existing & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    }
  }
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace platform
