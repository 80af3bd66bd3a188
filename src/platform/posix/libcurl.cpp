/*
 * Binds the libcurl easy, multi and slist functions that the HTTP client calls, from a library
 * opened at run time, and initialises it. LoadLibCurl makes a fresh, independent LibCurl on each
 * call. ProcessLibCurl holds a mutex while it loads, so concurrent first callers don't load twice,
 * and then hands the same shared object to every caller.
 */
#include "platform/posix/libcurl.h"

#include <mutex>

namespace platform::posix {

// Both of these major versions answer to the one soname in kLibCurlSoname.
static_assert(LIBCURL_VERSION_MAJOR == 7 || LIBCURL_VERSION_MAJOR == 8,
              "kLibCurlSoname names the libcurl of versions 7 and 8");

std::shared_ptr<const LibCurl> LoadLibCurl(const char* soname) {
  auto curl = std::make_shared<LibCurl>();
  curl->library = SharedLibrary::Open(soname);
  if (!curl->library)
    return nullptr;
  const SharedLibrary& lib = *curl->library;
  // The && chain stops at the first missing name, so global_init is never called through a pointer
  // that was not bound.
  const bool found = lib.Bind(curl->global_init, "curl_global_init") &&
                     lib.Bind(curl->easy_init, "curl_easy_init") &&
                     lib.Bind(curl->easy_cleanup, "curl_easy_cleanup") &&
                     lib.Bind(curl->easy_setopt, "curl_easy_setopt") &&
                     lib.Bind(curl->easy_getinfo, "curl_easy_getinfo") &&
                     lib.Bind(curl->slist_append, "curl_slist_append") &&
                     lib.Bind(curl->slist_free_all, "curl_slist_free_all") &&
                     lib.Bind(curl->multi_init, "curl_multi_init") &&
                     lib.Bind(curl->multi_cleanup, "curl_multi_cleanup") &&
                     lib.Bind(curl->multi_add_handle, "curl_multi_add_handle") &&
                     lib.Bind(curl->multi_remove_handle, "curl_multi_remove_handle") &&
                     lib.Bind(curl->multi_perform, "curl_multi_perform") &&
                     lib.Bind(curl->multi_poll, "curl_multi_poll");
  // If initialisation fails, nothing is returned, even though every function was found.
  if (!found || curl->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return nullptr;
  return curl;
}

std::shared_ptr<const LibCurl> ProcessLibCurl() {
  static std::mutex mutex;
  static std::shared_ptr<const LibCurl> loaded;
  std::lock_guard lock(mutex);
  // A null result is not stored, so each later call opens, binds and initialises again until one
  // succeeds.
  if (!loaded)
    loaded = LoadLibCurl(kLibCurlSoname);
  return loaded;
}

}  // namespace platform::posix
