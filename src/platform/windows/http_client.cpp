// The HTTP client on WinINet, the system's own Internet client library.
//
// What WinINet does on its own and is relied on here: proxies come from the user's Internet
// settings (INTERNET_OPEN_TYPE_PRECONFIG); TLS peers are verified against the system's certificate
// store; the Host header is written from the URL. Two differences from the curl client, neither of
// which touches the program's own query URL: bytes of 0x80 and above go out as %XX in the query as
// well as in the path, and HttpOpenRequest resolves "/./" and "/../" in the query too.
#include "platform/http_client.h"

#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const wchar_t* kUserAgent = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// Each read asks for the announced length plus one, at most this many bytes, or for
// kUnannouncedReadSize bytes when no positive length is announced.
constexpr std::size_t kMaxReadSize = 102400;
constexpr std::size_t kUnannouncedReadSize = 10240;

struct InternetHandleCloser {
  void operator()(void* handle) const { ::InternetCloseHandle(static_cast<HINTERNET>(handle)); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

// The URL as WinINet takes it: ASCII bytes widened, the others written as %XX escapes (a
// server reads them as the same bytes); WinINet would otherwise pass them through a code page.
std::wstring WideUrl(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::wstring out;
  out.reserve(url.size());
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(static_cast<wchar_t>(byte));
    } else {
      out.push_back(L'%');
      out.push_back(static_cast<wchar_t>(kHex[byte >> 4]));
      out.push_back(static_cast<wchar_t>(kHex[byte & 0x0F]));
    }
  }
  return out;
}

// Resolves the "." and ".." segments of a path (RFC 3986, 5.2.4), as a browser does before it
// sends the request.
std::wstring RemoveDotSegments(std::wstring_view path) {
  std::wstring out;
  while (!path.empty()) {
    if (path.starts_with(L"../")) {
      path.remove_prefix(3);
    } else if (path.starts_with(L"./")) {
      path.remove_prefix(2);
    } else if (path.starts_with(L"/./")) {
      path.remove_prefix(2);
    } else if (path == L"/.") {
      path = L"/";
    } else if (path.starts_with(L"/../") || path == L"/..") {
      path = path.size() == 3 ? std::wstring_view(L"/") : path.substr(3);
      const std::size_t last = out.rfind(L'/');
      out.erase(last == std::wstring::npos ? 0 : last);
    } else if (path == L"." || path == L"..") {
      path = {};
    } else {
      const std::size_t next = path.find(L'/', 1);
      const std::size_t take = next == std::wstring_view::npos ? path.size() : next;
      out.append(path.substr(0, take));
      path.remove_prefix(take);
    }
  }
  return out;
}

struct UrlParts {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring user;
  std::wstring password;
  std::wstring object;  // path and query
  bool secure = false;
};

std::optional<UrlParts> CrackUrl(const std::wstring& url) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  // A length of 1 asks for pointers into `url` instead of copies.
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  parts.dwUserNameLength = 1;
  parts.dwPasswordLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!::InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
    return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    return std::nullopt;
  UrlParts out;
  out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  if (out.host.empty())
    return std::nullopt;
  out.port = parts.nPort;
  if (parts.lpszUserName != nullptr)
    out.user.assign(parts.lpszUserName, parts.dwUserNameLength);
  if (parts.lpszPassword != nullptr)
    out.password.assign(parts.lpszPassword, parts.dwPasswordLength);
  std::wstring path;
  if (parts.lpszUrlPath != nullptr)
    path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  out.object = path.empty() ? L"/" : RemoveDotSegments(path);
  if (out.object.empty())
    out.object = L"/";
  if (parts.lpszExtraInfo != nullptr)
    out.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  return out;
}

void SetTimeout(HINTERNET handle, DWORD option, std::chrono::milliseconds value) {
  DWORD ms = static_cast<DWORD>(std::clamp<long long>(value.count(), 1, MAXDWORD - 1));
  ::InternetSetOptionW(handle, option, &ms, sizeof ms);
}

// The announced Content-Length when it is a positive number.
std::optional<std::uint64_t> AnnouncedLength(HINTERNET request) {
  wchar_t value[32] = {};
  DWORD size = sizeof value;
  if (!::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, value, &size, nullptr))
    return std::nullopt;
  std::wstring_view text(value, size / sizeof(wchar_t));
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
    text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  std::uint64_t n = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9')
      break;
    n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - L'0'), kMaxReadSize);
  }
  if (negative || n == 0)
    return std::nullopt;
  return n;
}

// Sets a time-out to what is left of `limit` before the deadline, at least 1 ms.
void SetTimeoutBefore(HINTERNET handle, DWORD option, std::chrono::milliseconds limit,
                      Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  SetTimeout(handle, option, std::min(limit, left));
}

class WinInetHttpClient final : public platform::HttpClient {
 public:
  explicit WinInetHttpClient(InternetHandle session) : session_(std::move(session)) {}

  Bytes Get(const Text& url, const platform::HttpLimits& limits) override {
    const Clock::time_point deadline = Clock::now() + limits.totalTimeout;
    std::wstring current = WideUrl(url);
    // Redirects are followed here rather than inside HttpSendRequest, so that every hop's
    // waits are cut to the deadline and the number of hops is bounded.
    for (long hop = 0;; ++hop) {
      const std::optional<UrlParts> parts = CrackUrl(current);
      if (!parts)
        return {};
      InternetHandle connection(
          ::InternetConnectW(static_cast<HINTERNET>(session_.get()), parts->host.c_str(),
                             parts->port, parts->user.empty() ? nullptr : parts->user.c_str(),
                             parts->password.empty() ? nullptr : parts->password.c_str(),
                             INTERNET_SERVICE_HTTP, 0, 0));
      if (!connection)
        return {};
      const wchar_t* acceptTypes[] = {L"*/*", nullptr};
      DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES |
                    INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;
      if (parts->secure)
        flags |= INTERNET_FLAG_SECURE;
      InternetHandle request(::HttpOpenRequestW(static_cast<HINTERNET>(connection.get()), L"GET",
                                                parts->object.c_str(), L"HTTP/1.0", nullptr,
                                                acceptTypes, flags, 0));
      if (!request)
        return {};
      HINTERNET r = static_cast<HINTERNET>(request.get());
      SetTimeoutBefore(r, INTERNET_OPTION_CONNECT_TIMEOUT, limits.connectTimeout, deadline);
      SetTimeoutBefore(r, INTERNET_OPTION_SEND_TIMEOUT, limits.idleTimeout, deadline);
      SetTimeoutBefore(r, INTERNET_OPTION_RECEIVE_TIMEOUT, limits.idleTimeout, deadline);
      if (Clock::now() >= deadline || !::HttpSendRequestW(r, nullptr, 0, nullptr, 0))
        return {};
      const std::optional<std::wstring> next = RedirectTarget(r, current);
      if (!next)
        return ReadBody(r, limits, deadline);
      if (hop >= limits.maxRedirects)
        return {};  // a redirect loop, or a chain too long to follow
      current = *next;
    }
  }

 private:
  // The URL a redirect reply sends the client on to, resolved against `current`; nullopt for
  // a reply that is not a redirect (its body is the result).
  static std::optional<std::wstring> RedirectTarget(HINTERNET request,
                                                    const std::wstring& current) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                          nullptr)) {
      return std::nullopt;
    }
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
      return std::nullopt;
    std::wstring location(2048, L'\0');
    DWORD bytes = static_cast<DWORD>(location.size() * sizeof(wchar_t));
    if (!::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &bytes, nullptr))
      return std::nullopt;
    location.resize(bytes / sizeof(wchar_t));
    std::wstring combined(4096, L'\0');
    DWORD length = static_cast<DWORD>(combined.size());
    if (!::InternetCombineUrlW(current.c_str(), location.c_str(), combined.data(), &length,
                               ICU_NO_ENCODE)) {
      return std::nullopt;
    }
    combined.resize(length);
    return combined;
  }

  // Reads the body until its end, a failure, the body cap or the deadline; what arrived is
  // the result. Every wait is bounded by a time-out cut to what is left before the deadline.
  static Bytes ReadBody(HINTERNET request, const platform::HttpLimits& limits,
                        Clock::time_point deadline) {
    Bytes body;
    const std::optional<std::uint64_t> announced = AnnouncedLength(request);
    const std::size_t readSize =
        announced ? static_cast<std::size_t>(std::min<std::uint64_t>(*announced + 1, kMaxReadSize))
                  : kUnannouncedReadSize;
    std::vector<std::uint8_t> buffer(readSize);
    while (body.size() < limits.maxBodyBytes && Clock::now() < deadline) {
      // A read of more bytes than have arrived waits for the rest and, when that times out,
      // loses what did arrive; so each read takes only what is there. Asking waits for at
      // least one byte, the end of the body, or the time-out.
      SetTimeoutBefore(request, INTERNET_OPTION_RECEIVE_TIMEOUT, limits.idleTimeout, deadline);
      DWORD available = 0;
      if (!::InternetQueryDataAvailable(request, &available, 0, 0) || available == 0)
        break;
      const std::size_t want =
          std::min({readSize, limits.maxBodyBytes - body.size(), std::size_t{available}});
      DWORD got = 0;
      if (!::InternetReadFile(request, buffer.data(), static_cast<DWORD>(want), &got) || got == 0)
        break;
      body.insert(body.end(), buffer.begin(), buffer.begin() + got);
    }
    return body;
  }

  InternetHandle session_;
};

}  // namespace

// The client on a WinINet session opened with the program's User-Agent. Every wait of
// WinINet's is cut to what is left of the limits' totalTimeout, so a fetch ends by then,
// redirects included.
std::unique_ptr<HttpClient> MakePlatformHttpClient() {
  InternetHandle session(
      ::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session)
    return nullptr;
  return std::make_unique<WinInetHttpClient>(std::move(session));
}

}  // namespace platform
