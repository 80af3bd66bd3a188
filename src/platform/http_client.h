// The HTTP client under HttpGetBytes: one GET, the body of its reply, and the bounds on it.
//
// The rules shared by every platform (empty URL, fragment, scheme, characters, body cap, no
// exception escaping) live in HttpGetBytes (http_get.h); a client only carries out the request.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "common/types.h"

namespace platform {

// Bounds on one fetch, so that a silent, slow or endless server cannot hold the caller forever.
struct HttpLimits {
  // Name resolution, connecting and the TLS handshake together.
  std::chrono::milliseconds connectTimeout{15'000};
  // Once the request is on its way: the fetch ends when no byte of any reply arrives for this
  // long; the bytes of the body gathered until then are the result. (Connecting anew for a
  // redirect counts as quiet time, so this should be longer than connectTimeout.)
  std::chrono::milliseconds idleTimeout{30'000};
  // The whole fetch, from the start of connecting to the end of the final reply, redirects
  // included: a server that keeps sending a byte now and then, never quiet for idleTimeout,
  // still cannot hold the caller longer. The body bytes gathered until then are the result.
  std::chrono::milliseconds totalTimeout{60'000};
  // The body is read up to this many bytes; the rest is not read and what arrived is the result.
  std::size_t maxBodyBytes = 8 * 1024 * 1024;
  // Redirects followed before the fetch gives up (a redirect loop would never end otherwise).
  long maxRedirects = 20;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends one GET request for `url` and returns the body of the final reply, whatever its status.
  // `url` is not empty, holds no fragment, and starts with "http://" or "https://".
  //
  // On the wire: method GET, version HTTP/1.0, the request target as the URL gives it (dot
  // segments of the path resolved, escapes not decoded, none added except that bytes of 0x80
  // and above in the path may go out as %XX), the headers Host,
  // `User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)` and `Accept: */*` and no
  // others of the system's own; no body, no cookies, no cache. Redirects are followed, proxies
  // come from the operating system's settings, TLS certificates are verified against the
  // system's store, and the connection is closed before Get returns.
  //
  // When the exchange fails, the result holds the body bytes that arrived before the failure
  // (none when it failed before the body). It may throw only std::bad_alloc.
  virtual Bytes Get(const Text& url, const HttpLimits& limits) = 0;
};

// The platform's client, or null when it cannot be made now (a later call tries again).
std::unique_ptr<HttpClient> MakePlatformHttpClient();

}  // namespace platform
