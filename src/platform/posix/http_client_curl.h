// The HTTP client on libcurl, with the library given: what MakePlatformHttpClient makes on POSIX
// systems with the process's libcurl.
#pragma once

#include <memory>

#include "platform/http_client.h"
#include "platform/posix/libcurl.h"

namespace platform::posix {

// A client whose fetches go through `curl`; null when `curl` is null (no library).
std::unique_ptr<HttpClient> MakeCurlHttpClient(std::shared_ptr<const LibCurl> curl);

}  // namespace platform::posix
