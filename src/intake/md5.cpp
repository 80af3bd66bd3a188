#include "intake/md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "intake/file_ops.h"
#include "intake/file_ops_fd.h"

namespace intake {
namespace {

constexpr std::size_t kDigestSize = 16;
// Large enough that system calls cost little, small enough to stay in the CPU's caches.
constexpr std::size_t kChunkSize = 256 * 1024;

Text HexOf(const unsigned char* digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text out;
  out.reserve(2 * kDigestSize);
  for (std::size_t i = 0; i < kDigestSize; ++i) {
    out.push_back(kDigits[digest[i] >> 4]);
    out.push_back(kDigits[digest[i] & 0x0F]);
  }
  return out;
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

}  // namespace

Text Md5Hex(const Bytes& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 ||
      size != kDigestSize) {
    return {};
  }
  return HexOf(digest.data());
}

std::optional<FileDigest> DigestFile(const Text& path) {
  if (path.empty())
    return std::nullopt;
  UniqueFd fd(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd)
    return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
    return std::nullopt;
  // The length the file has now is what is digested: bytes appended meanwhile (a download in
  // progress) are left out, and a file that reports no length (those of /proc) is empty.
  const auto length = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t left = length;
  (void)::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
    return std::nullopt;
  std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kChunkSize]);
  if (!chunk)
    return std::nullopt;
  while (left > 0) {
    const ssize_t n = ::read(fd.get(), chunk.get(),
                             static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkSize)));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    if (n == 0)
      break;
    if (EVP_DigestUpdate(ctx.get(), chunk.get(), static_cast<std::size_t>(n)) != 1) {
      return std::nullopt;
    }
    left -= static_cast<std::uint64_t>(n);
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1 || size != kDigestSize) {
    return std::nullopt;
  }
  return FileDigest{HexOf(digest.data()), length};
}

std::optional<Text> Md5OfFile(const Text& path) {
  std::optional<FileDigest> digest = DigestFile(path);
  if (!digest)
    return std::nullopt;
  return std::move(digest->md5);
}

}  // namespace intake
