/*
 * Binds the few EVP digest functions from a libcrypto opened at run time, and keeps one bound copy
 * for the whole process once a load succeeds. LoadLibCrypto builds a fresh LibCrypto on each call,
 * and ProcessLibCrypto guards the single cached copy with a mutex.
 */
#include "platform/posix/libcrypto.h"

#include <openssl/opensslv.h>

#include <mutex>

namespace platform::posix {

// The function pointer types in LibCrypto come from these headers, so they must describe the same
// major version as the soname that is opened.
static_assert(OPENSSL_VERSION_MAJOR == 3, "kLibCryptoSoname names the libcrypto of OpenSSL 3");

std::shared_ptr<const LibCrypto> LoadLibCrypto(const char* soname) {
  auto crypto = std::make_shared<LibCrypto>();
  crypto->library = SharedLibrary::Open(soname);
  if (!crypto->library)
    return nullptr;
  const SharedLibrary& lib = *crypto->library;
  // The && chain stops at the first name that is missing, and the partly bound object is then
  // discarded.
  const bool found = lib.Bind(crypto->EVP_MD_CTX_new, "EVP_MD_CTX_new") &&
                     lib.Bind(crypto->EVP_MD_CTX_free, "EVP_MD_CTX_free") &&
                     lib.Bind(crypto->EVP_md5, "EVP_md5") &&
                     lib.Bind(crypto->EVP_DigestInit_ex, "EVP_DigestInit_ex") &&
                     lib.Bind(crypto->EVP_DigestUpdate, "EVP_DigestUpdate") &&
                     lib.Bind(crypto->EVP_DigestFinal_ex, "EVP_DigestFinal_ex");
  if (!found)
    return nullptr;
  return crypto;
}

std::shared_ptr<const LibCrypto> ProcessLibCrypto() {
  static std::mutex mutex;
  static std::shared_ptr<const LibCrypto> loaded;
  std::lock_guard lock(mutex);
  // Only a successful load is kept, so after a failure the next call tries again.
  if (!loaded)
    loaded = LoadLibCrypto(kLibCryptoSoname);
  return loaded;
}

}  // namespace platform::posix
