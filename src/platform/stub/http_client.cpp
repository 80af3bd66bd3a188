// Stand-in HTTP for a system without its own client yet: no client can be made, so every fetch
// yields empty.
#include "platform/http_client.h"

namespace platform {

std::unique_ptr<HttpClient> MakePlatformHttpClient() {
  return nullptr;
}

}  // namespace platform
