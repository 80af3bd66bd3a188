// The functions of libcurl that the HTTP client uses, found in the library when the first fetch
// is made rather than when the program starts.
#pragma once

#include <curl/curl.h>

#include <memory>

#include "platform/posix/shared_library.h"

namespace platform::posix {

// The soname of the libcurl the headers describe (libcurl 7 and 8 share it).
inline constexpr const char* kLibCurlSoname = "libcurl.so.4";

// The members are named without the "curl_" of their functions: with GCC the headers define
// curl_easy_setopt and curl_easy_getinfo as macros, which would rewrite calls through members of
// those names.
struct LibCurl {
  std::shared_ptr<const SharedLibrary> library;  // keeps the functions below loaded
  CURLcode (*global_init)(long flags) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
  CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_perform)(CURLM*, int* running) = nullptr;
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int timeoutMs, int* ready) = nullptr;
};

// Opens `soname`, finds every function above in it and initialises the library
// (curl_global_init, never undone: it may be used until the process ends). Null when the library
// cannot be loaded, lacks any of the functions or fails to initialise.
std::shared_ptr<const LibCurl> LoadLibCurl(const char* soname);

// The process's libcurl (kLibCurlSoname), loaded by the first call that succeeds and kept; null
// while it cannot be loaded (each call tries again). Callable from any thread.
std::shared_ptr<const LibCurl> ProcessLibCurl();

}  // namespace platform::posix
