// The HTTP client on WinINet, the system's own Internet client library.
#pragma once

#include <memory>

#include "platform/http_client.h"

namespace platform::windows {

// A client on a WinINet session opened with the program's User-Agent; null when WinINet cannot
// be opened now. Every wait of WinINet's is cut to what is left of the limits' totalTimeout,
// so a fetch ends by then, redirects included.
std::unique_ptr<platform::HttpClient> MakeWinInetHttpClient();

}  // namespace platform::windows
