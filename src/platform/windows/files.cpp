#include "platform/windows/files.h"

#include <windows.h>

#include <atomic>
#include <new>
#include <stdexcept>

#include "platform/windows/unique_handle.h"

namespace platform::windows {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one ReadFile call is asked for (its count is a DWORD).
constexpr std::size_t kMaxReadPiece = 64 * 1024 * 1024;

UniqueHandle OpenForReading(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos)
    return UniqueHandle();
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, which refuses it here.
  return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto piece = static_cast<DWORD>(std::min(bytes.size(), kMaxReadPiece));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0)
      return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

// A name for the new file beside `path` that no other writer picks: the process id, a counter
// and the tick count.
std::wstring TemporaryNameBeside(const std::wstring& path) {
  static std::atomic<unsigned> counter{0};
  return path + L".chasha-tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(::GetTickCount64());
}

}  // namespace

std::optional<Bytes> ReadFileUpTo(const std::wstring& path, std::uint64_t maxSize) {
  UniqueHandle file = OpenForReading(path);
  if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK)
    return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0)
    return std::nullopt;
  const auto length = static_cast<std::uint64_t>(size.QuadPart);
  if (length > maxSize)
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
    const auto piece = static_cast<DWORD>(std::min(out.size() - got, kMaxReadPiece));
    DWORD read = 0;
    if (!::ReadFile(file.get(), out.data() + got, piece, &read, nullptr))
      return std::nullopt;
    if (read == 0)
      break;  // the file shrank since it was opened
    got += read;
  }
  out.resize(got);
  return out;
}

std::int64_t FileSizeOf(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos)
    return -1;
  // No access right is asked for, so a file that another program holds locked still opens;
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder open too.
  UniqueHandle entry(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (entry) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(entry.get(), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return 0;
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(entry.get(), &size))
      return size.QuadPart;
  }
  // Some entries cannot be opened at all (the paging file); their directory entry still
  // gives the size.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    return -1;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return 0;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow);
}

bool ReplaceFileAtomically(const std::wstring& path, std::span<const std::uint8_t> bytes) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos)
    return false;
  const std::wstring temporary = TemporaryNameBeside(path);
  UniqueHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file)
    return false;
  bool ok = WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
  file.reset();
  if (ok) {
    ok = ::MoveFileExW(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok)
    ::DeleteFileW(temporary.c_str());
  return ok;
}

std::wstring IconFilePath() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH)
    return {};
  std::wstring path(folder, length);
  if (path.back() != L'\\')
    path += L'\\';
  return path + L"1.ico";
}

}  // namespace platform::windows
