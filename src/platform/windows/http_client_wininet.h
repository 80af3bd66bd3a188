// The HTTP client on WinINet, the system's own Internet client library.
#pragma once

#include <chrono>
#include <memory>

#include "lookup/http_client.h"

namespace platform::windows {

// The longest one fetch takes, from opening the connection to the last body byte, redirects
// included: every wait of WinINet's is cut to what is left of it.
constexpr std::chrono::milliseconds kHttpOverallDeadline{60'000};

// A client whose fetches end after `overallDeadline`; null when WinINet cannot be opened now.
std::unique_ptr<lookup::HttpClient> MakeWinInetHttpClient(
    std::chrono::milliseconds overallDeadline = kHttpOverallDeadline);

}  // namespace platform::windows
