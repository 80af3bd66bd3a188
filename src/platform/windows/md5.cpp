#include "platform/windows/md5.h"

// windows.h first: bcrypt.h needs its types.
#include <windows.h>

#include <bcrypt.h>

#include <climits>
#include <new>

#include "platform/windows/unique_handle.h"

namespace platform::windows {
namespace {

// Large enough that system calls cost little, small enough to stay in the CPU's caches.
constexpr std::size_t kChunkSize = 256 * 1024;

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

struct Md5Stream::Handles {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Handles() {
    if (hash != nullptr)
      ::BCryptDestroyHash(hash);
    if (algorithm != nullptr)
      ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Md5Stream::Md5Stream(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Md5Stream::~Md5Stream() = default;

std::unique_ptr<Md5Stream> Md5Stream::Create() {
  auto handles = std::make_unique<Handles>();
  if (!Succeeded(
          ::BCryptOpenAlgorithmProvider(&handles->algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    handles->algorithm = nullptr;
    return nullptr;
  }
  // Since Windows 7 CNG keeps the hash object's memory itself when none is given.
  if (!Succeeded(
          ::BCryptCreateHash(handles->algorithm, &handles->hash, nullptr, 0, nullptr, 0, 0))) {
    handles->hash = nullptr;
    return nullptr;
  }
  return std::unique_ptr<Md5Stream>(new Md5Stream(std::move(handles)));
}

bool Md5Stream::Update(std::span<const std::uint8_t> bytes) {
  if (!handles_ || handles_->hash == nullptr)
    return false;
  while (!bytes.empty()) {
    const auto piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), ULONG_MAX));
    // BCryptHashData does not write to the input, whatever its prototype says.
    if (!Succeeded(::BCryptHashData(handles_->hash, const_cast<PUCHAR>(bytes.data()), piece, 0))) {
      handles_.reset();
      return false;
    }
    bytes = bytes.subspan(piece);
  }
  return true;
}

std::optional<Md5Digest> Md5Stream::Finish() {
  if (!handles_ || handles_->hash == nullptr)
    return std::nullopt;
  Md5Digest digest{};
  const bool ok = Succeeded(
      ::BCryptFinishHash(handles_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  handles_.reset();
  if (!ok)
    return std::nullopt;
  return digest;
}

std::optional<Md5Digest> Md5Of(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<Md5Stream> stream = Md5Stream::Create();
  if (!stream || !stream->Update(bytes))
    return std::nullopt;
  return stream->Finish();
}

std::optional<Md5Digest> Md5OfFile(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos)
    return std::nullopt;
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK)
    return std::nullopt;
  std::unique_ptr<Md5Stream> stream = Md5Stream::Create();
  std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[kChunkSize]);
  if (!stream || !chunk)
    return std::nullopt;
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), chunk.get(), static_cast<DWORD>(kChunkSize), &read, nullptr))
      return std::nullopt;
    if (read == 0)
      break;
    if (!stream->Update(std::span<const std::uint8_t>(chunk.get(), read)))
      return std::nullopt;
  }
  return stream->Finish();
}

Text HexOf(const Md5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text out;
  out.reserve(2 * digest.size());
  for (std::uint8_t byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

}  // namespace platform::windows
