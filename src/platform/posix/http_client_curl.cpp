// The HTTP client on libcurl (Linux and other POSIX systems).
//
// What libcurl does on its own and is relied on here: proxies come from http_proxy, https_proxy,
// all_proxy and no_proxy (no proxy option is set, so nothing turns that off); dot segments of the
// path are resolved; the path and query otherwise go out as given, except that libcurl writes
// bytes of 0x80 and above in the path as %XX escapes; a URL with a space or a control byte is
// refused (HttpGetBytes refuses those before any client sees them); the bodies of redirect
// replies are skipped, so only the final reply's body reaches OnBody; TLS peers are verified
// against the system's certificate store; no cookie engine and no cache exist unless asked for.
//
// libcurl is loaded when the first client is made (libcurl.h), not when the program starts.
#include "platform/posix/http_client_curl.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <utility>

namespace platform {
namespace posix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

struct EasyDeleter {
  const LibCurl* curl;
  void operator()(CURL* easy) const { curl->easy_cleanup(easy); }
};
struct ListDeleter {
  const LibCurl* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
struct MultiDeleter {
  const LibCurl* curl;
  void operator()(CURLM* multi) const { curl->multi_cleanup(multi); }
};

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  Bytes body;
  std::size_t maxBodyBytes = 0;
  bool replied = false;           // a byte of a reply has arrived
  Clock::time_point lastArrival;  // of the last byte of any reply
};

extern "C" std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t offered = size * count;
  transfer.replied = true;
  transfer.lastArrival = Clock::now();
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
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.replied = true;
  transfer.lastArrival = Clock::now();
  return size * count;
}

// Runs the transfer until it ends or no byte arrives for `idleTimeout` once the request is on its
// way. Connecting (with the TLS handshake) is bounded by libcurl's connect timeout instead, and
// the whole transfer by libcurl's overall timeout.
void Perform(const LibCurl& curl, CURL* easy, Transfer& transfer,
             std::chrono::milliseconds idleTimeout) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl.multi_init(), MultiDeleter{&curl});
  if (!multi || curl.multi_add_handle(multi.get(), easy) != CURLM_OK)
    return;
  std::optional<Clock::time_point> sentAt;
  for (;;) {
    int running = 0;
    if (curl.multi_perform(multi.get(), &running) != CURLM_OK || running == 0)
      break;
    if (!sentAt) {
      long requestBytes = 0;  // of the request head sent, once it is on the wire
      if (transfer.replied ||
          (curl.easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes) == CURLE_OK &&
           requestBytes > 0)) {
        sentAt = Clock::now();
      }
    }
    // libcurl's own timers (the connect timeout among them) shorten the wait as they need.
    auto wait = std::chrono::milliseconds(1000);
    if (sentAt) {
      const Clock::time_point quietSince =
          transfer.replied ? std::max(*sentAt, transfer.lastArrival) : *sentAt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          quietSince + idleTimeout - Clock::now());
      if (left.count() <= 0)
        break;
      wait = std::min(wait, left + std::chrono::milliseconds(1));
    }
    if (curl.multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr) !=
        CURLM_OK) {
      break;
    }
  }
  curl.multi_remove_handle(multi.get(), easy);
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(std::shared_ptr<const LibCurl> curl) : curl_(std::move(curl)) {}

  Bytes Get(const Text& url, const HttpLimits& limits) override {
    const LibCurl& curl = *curl_;
    std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init(), EasyDeleter{&curl});
    // Our own Accept line; "Proxy-Connection:" without a value keeps libcurl from asking a
    // proxy to keep the connection alive, which would be untrue: it is closed after the fetch.
    std::unique_ptr<curl_slist, ListDeleter> headers(curl.slist_append(nullptr, "Accept: */*"),
                                                     ListDeleter{&curl});
    if (headers && !curl.slist_append(headers.get(), "Proxy-Connection:"))
      headers.reset();
    if (!easy || !headers)
      return {};

    Transfer transfer;
    transfer.maxBodyBytes = limits.maxBodyBytes;

    CURL* e = easy.get();
    // Everything the request depends on must be set, or it is not sent at all.
    const bool ready =
        curl.easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)) ==
            CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_MAXREDIRS, limits.maxRedirects) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(limits.connectTimeout.count())) == CURLE_OK &&
        // libcurl reads 0 as "no limit": the shortest limit it takes is 1 ms.
        curl.easy_setopt(e, CURLOPT_TIMEOUT_MS,
                         std::max(1L, static_cast<long>(limits.totalTimeout.count()))) ==
            CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK &&
        curl.easy_setopt(e, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
    if (!ready)
      return {};

    // The outcome is not examined: after a failure the body bytes that arrived are the result.
    Perform(curl, e, transfer, limits.idleTimeout);
    return std::move(transfer.body);
  }

 private:
  std::shared_ptr<const LibCurl> curl_;
};

}  // namespace

std::unique_ptr<HttpClient> MakeCurlHttpClient(std::shared_ptr<const LibCurl> curl) {
  if (!curl)
    return nullptr;
  return std::make_unique<CurlHttpClient>(std::move(curl));
}

}  // namespace posix

std::unique_ptr<HttpClient> MakePlatformHttpClient() {
  return posix::MakeCurlHttpClient(posix::ProcessLibCurl());
}

}  // namespace platform
