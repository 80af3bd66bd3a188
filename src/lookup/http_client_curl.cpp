// The HTTP client on libcurl (Linux and other POSIX systems).
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>

#include "lookup/http_client.h"

namespace lookup {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// curl_global_init once per process, retried after a failure; never undone, as the client may
// be used until the process ends.
bool CurlReady() {
  static std::mutex mutex;
  static bool ready = false;
  std::lock_guard lock(mutex);
  if (!ready)
    ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  Bytes body;
  std::size_t maxBodyBytes = 0;
  std::chrono::milliseconds idleTimeout{0};
  bool requestSent = false;       // the idle clock runs from here
  Clock::time_point lastArrival;  // the request being sent, or the last byte of a reply

  void Arrived() {
    requestSent = true;
    lastArrival = Clock::now();
  }
};

extern "C" std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t offered = size * count;
  transfer.Arrived();
  const std::size_t room = transfer.maxBodyBytes - transfer.body.size();
  const std::size_t taken = std::min(offered, room);
  try {
    transfer.body.insert(transfer.body.end(), data, data + taken);
  } catch (const std::bad_alloc&) {
    return 0;  // ends the transfer; what was gathered stays
  }
  return taken;  // fewer than offered ends the transfer at the cap
}

extern "C" std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->Arrived();
  return size * count;
}

// Called by libcurl about once a second while idle and more often while bytes flow; a nonzero
// result ends the transfer.
extern "C" int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (!transfer.requestSent) {
    // Until connecting (and the TLS handshake) is over, the connect timeout is in charge.
    curl_off_t connectedAfter = 0;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_PRETRANSFER_TIME_T, &connectedAfter) !=
            CURLE_OK ||
        connectedAfter == 0) {
      return 0;
    }
    transfer.Arrived();
  }
  return Clock::now() - transfer.lastArrival > transfer.idleTimeout ? 1 : 0;
}

class CurlHttpClient final : public HttpClient {
 public:
  Bytes Get(const Text& url, const HttpLimits& limits) override {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Accept: */*"));
    if (!easy || !headers)
      return {};

    Transfer transfer;
    transfer.easy = easy.get();
    transfer.maxBodyBytes = limits.maxBodyBytes;
    transfer.idleTimeout = limits.idleTimeout;

    CURL* e = easy.get();
    // Everything the request depends on must be set, or it is not sent at all.
    const bool ready =
        curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)) ==
            CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits.maxRedirects) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(limits.connectTimeout.count())) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!ready)
      return {};

    // The outcome is not examined: after a failure the body bytes that arrived are the result.
    curl_easy_perform(e);
    return std::move(transfer.body);
  }
};

}  // namespace

std::unique_ptr<HttpClient> MakePlatformHttpClient() {
  if (!CurlReady())
    return nullptr;
  return std::make_unique<CurlHttpClient>();
}

}  // namespace lookup
