// The system's only network access: the body of one resource fetched with an HTTP GET.
#pragma once

#include <functional>
#include <memory>

#include "common/types.h"
#include "platform/http_client.h"

namespace lookup {

using platform::HttpClient;
using platform::HttpLimits;

// Fetches `url` with the process-wide client and the default limits; blocks until the exchange
// is over. Returns the body of the reply whatever its status; after a failure the body bytes that
// arrived before it, usually none. Never throws and reports nothing else.
//
//  - An empty URL yields empty at once: no client is made and nothing is sent.
//  - The URL is cut at its first "#": the fragment is never sent.
//  - Only "http://" and "https://" URLs (scheme in any case) are fetched; anything else is empty.
//  - Escapes are not decoded and none are added: the path and query go out as given (dot
//    segments of the path resolved), quotes, brackets and stray "%" included. The one exception
//    is left to the client: it may write bytes of 0x80 and above in the path as %XX escapes,
//    which a server reads as the same bytes (the curl client does; in the query they go raw).
//  - A URL holding a byte that cannot stand unchanged on a request line (a space, a tab, CR, LF
//    or another control byte) yields empty and nothing is sent: a raw one would split or end the
//    request line, and an added escape would send another resource than the one named.
//  - The client is made on the first fetch and kept; a failure to make it is not remembered.
Bytes HttpGetBytes(const Text& url);

// The same rules with a given client and limits.
Bytes HttpGetBytes(const Text& url, HttpClient& client, const HttpLimits& limits);

// Makes the process-wide client from now on; the current one is dropped and the next fetch
// calls `factory`. An empty factory restores the platform's client.
using HttpClientFactory = std::function<std::unique_ptr<HttpClient>()>;
void SetHttpClientFactoryForTesting(HttpClientFactory factory);

}  // namespace lookup
