// The few functions of OpenSSL's libcrypto that the MD5 digest uses, found in the library when
// the first digest is made rather than when the program starts.
#pragma once

#include <openssl/evp.h>

#include <memory>

#include "platform/posix/shared_library.h"

namespace platform::posix {

// The soname of the libcrypto the headers describe.
inline constexpr const char* kLibCryptoSoname = "libcrypto.so.3";

struct LibCrypto {
  std::shared_ptr<const SharedLibrary> library;  // keeps the functions below loaded
  EVP_MD_CTX* (*EVP_MD_CTX_new)() = nullptr;
  void (*EVP_MD_CTX_free)(EVP_MD_CTX*) = nullptr;
  const EVP_MD* (*EVP_md5)() = nullptr;
  int (*EVP_DigestInit_ex)(EVP_MD_CTX*, const EVP_MD*, ENGINE*) = nullptr;
  int (*EVP_DigestUpdate)(EVP_MD_CTX*, const void*, std::size_t) = nullptr;
  int (*EVP_DigestFinal_ex)(EVP_MD_CTX*, unsigned char*, unsigned int*) = nullptr;
};

// Opens `soname` and finds every function above in it; null when the library cannot be loaded
// or lacks any of them.
std::shared_ptr<const LibCrypto> LoadLibCrypto(const char* soname);

// The process's libcrypto (kLibCryptoSoname), loaded by the first call that finds it and kept;
// null while it cannot be loaded (each call tries again). Callable from any thread.
std::shared_ptr<const LibCrypto> ProcessLibCrypto();

}  // namespace platform::posix
