/*
 * Fetches a URL's body through an HttpClient, after checks that limit the request to a plain http
 * or https URL, and caps the body at the limit. The one-argument form shares one client per
 * process, built lazily by a factory that tests can swap. The lock guards only getting the client,
 * so requests run outside it.
 */
#include "lookup/http_get.h"

#include <mutex>
#include <string_view>
#include <utility>

namespace lookup {
namespace {

// Only text is lowercased, so prefix must be given in lowercase.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i])
      return false;
  }
  return true;
}

bool HasHttpScheme(std::string_view url) {
  return StartsWithIgnoringCase(url, "http://") || StartsWithIgnoringCase(url, "https://");
}

// Space and the control bytes cannot go on a request line unchanged.
bool HoldsLineBreakingByte(std::string_view url) {
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes above 0x7F pass, so GB18030 text in a URL goes through.
    if (byte <= 0x20 || byte == 0x7f)
      return true;
  }
  return false;
}

// The process-wide client, made on first use by the factory (the platform's by default).
struct DefaultClient {
  std::mutex mutex;
  HttpClientFactory factory;
  std::shared_ptr<HttpClient> client;
};

DefaultClient& TheDefaultClient() {
  static DefaultClient slot;
  return slot;
}

std::shared_ptr<HttpClient> AcquireDefaultClient() {
  DefaultClient& slot = TheDefaultClient();
  std::lock_guard lock(slot.mutex);
  if (!slot.client) {
    // A null result is not kept, so the next call tries again.
    slot.client = slot.factory ? slot.factory() : platform::MakePlatformHttpClient();
  }
  return slot.client;
}

}  // namespace

Bytes HttpGetBytes(const Text& url, HttpClient& client, const HttpLimits& limits) {
  try {
    const std::string_view whole(url);
    const std::string_view sent = whole.substr(0, whole.find('#'));
    if (sent.empty() || !HasHttpScheme(sent) || HoldsLineBreakingByte(sent))
      return {};
    Bytes body = client.Get(Text(sent), limits);
    // The cap is applied here too, whatever the client returned.
    if (body.size() > limits.maxBodyBytes)
      body.resize(limits.maxBodyBytes);
    return body;
  } catch (...) {
    return {};
  }
}

Bytes HttpGetBytes(const Text& url) {
  if (url.empty())
    return {};
  try {
    std::shared_ptr<HttpClient> client = AcquireDefaultClient();
    if (!client)
      return {};
    return HttpGetBytes(url, *client, HttpLimits{});
  } catch (...) {
    return {};
  }
}

void SetHttpClientFactoryForTesting(HttpClientFactory factory) {
  DefaultClient& slot = TheDefaultClient();
  std::lock_guard lock(slot.mutex);
  slot.factory = std::move(factory);
  // Dropping the client makes the next request build one from the new factory. A call already
  // holding the old client keeps it alive through its shared_ptr.
  slot.client.reset();
}

}  // namespace lookup
