// The platform's HTTP client against a real server on loopback: what goes on the wire and what
// comes back for each kind of reply, failure and stall.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lookup/http_get.h"
#include "platform/http_client.h"
#include "support/loopback_server.h"
#include "support/scoped_env.h"

namespace platform {
namespace {

using lookup::HttpGetBytes;
using lookup::SetHttpClientFactoryForTesting;

using namespace std::chrono_literals;
using testsupport::HttpResponse;
using testsupport::LoopbackServer;
using testsupport::ParseRequestHead;
using testsupport::ServerReply;
using End = ServerReply::End;

// The whole header line as the client must send it; the header tests compare complete lines, so
// this string and the client's value must match exactly.
constexpr const char* kUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Gives deterministic filler text whose bytes depend on position: i=0 gives 'a', i=1 gives 'h',
// and i=251 gives (1757+1)%26=16, which is 'q'. The i/251 term shifts the 26-letter cycle every
// 251 bytes, so a block returned from the wrong offset compares unequal.
std::string Pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return out;
}

// Short bounds so that failing and stalling cases end quickly.
HttpLimits ShortLimits() {
  // Other fields keep whatever HttpLimits defaults to; individual tests override single fields on
  // a copy.
  HttpLimits limits;
  limits.connectTimeout = 2s;
  limits.idleTimeout = 600ms;
  limits.totalTimeout = 5s;
  return limits;
}

using testsupport::ScopedEnv;

// Members are built in declaration order, so the proxy variables are cleared before the server and
// client exist, and they are restored only after both are destroyed.
class CurlClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // A port of 0 is taken as a server that could not listen; without this guard every fetch below
    // would fail for an unrelated reason.
    ASSERT_NE(server.port(), 0);
    // Every test dereferences client, so a null result must stop the test here.
    ASSERT_NE(client, nullptr);
  }

  // Goes through lookup::HttpGetBytes, the path the program uses, so the tests cover that wrapper
  // as well as the client.
  Bytes Fetch(const std::string& url, const HttpLimits& limits = ShortLimits()) {
    return HttpGetBytes(url, *client, limits);
  }

  // Proxy settings of the machine running the tests must not divert loopback requests.
  ScopedEnv noHttpProxy{"http_proxy", nullptr};
  // A null value removes the variable for the fixture's lifetime.
  ScopedEnv noHttpsProxy{"https_proxy", nullptr};
  ScopedEnv noHttpsProxyUpper{"HTTPS_PROXY", nullptr};
  ScopedEnv noAllProxy{"all_proxy", nullptr};
  ScopedEnv noAllProxyUpper{"ALL_PROXY", nullptr};
  LoopbackServer server;
  std::unique_ptr<HttpClient> client = MakePlatformHttpClient();
};

// Sorting the header lines makes the comparison independent of their order, so the test pins down
// which headers are sent, not their sequence.
TEST_F(CurlClient, SendsAPlainHttp10GetWithItsOwnHeadersOnly) {
  server.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "{\"db_stat\":1}]")));
  // The empty value after "sha1=" must pass through unchanged.
  const std::string target = "/secure/isAnalysised?md5=0123456789abcdef0123456789abcdef&sha1=";
  EXPECT_EQ(AsString(Fetch(server.Url(target))), "{\"db_stat\":1}]");

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The blank line ends the head; nothing may follow it for a GET.
  EXPECT_TRUE(requests[0].ends_with("\r\n\r\n")) << requests[0];
  testsupport::RequestHead head = ParseRequestHead(requests[0]);
  EXPECT_EQ(head.requestLine, "GET " + target + " HTTP/1.0");
  std::sort(head.headerLines.begin(), head.headerLines.end());
  const std::vector<std::string> expected = {"Accept: */*", "Host: " + server.HostAndPort(),
                                             kUserAgent};
  EXPECT_EQ(head.headerLines, expected);
}

struct TargetCase {
  const char* name;
  std::string urlTail;  // after "http://127.0.0.1:<port>"
  std::string target;   // the request target the server receives
};

// gtest uses this overload in failure messages and test names, so only the case name is printed
// instead of the raw fields.
void PrintTo(const TargetCase& c, std::ostream* out) {
  *out << c.name;
}

class RequestTarget : public CurlClient, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(RequestTarget, IsThePathAndQueryAsGiven) {
  const TargetCase& c = GetParam();
  // The fallback answers connections that have no queued reply; the request count below still
  // catches any extra connection.
  server.SetFallback(ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "ok")));
  EXPECT_EQ(AsString(Fetch(server.Url(c.urlTail))), "ok");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(ParseRequestHead(requests[0]).requestLine, "GET " + c.target + " HTTP/1.0");
}

// Worked case DotSegmentsAboveRoot: in "/../../a/./b/.." the leading ".." segments stop at the
// root, "." is dropped, and "b/.." removes b, which leaves "/a/". Fragments are never sent, and
// percent escapes and dots in the query stay as written.
INSTANTIATE_TEST_SUITE_P(
    CurlClient, RequestTarget,
    ::testing::Values(TargetCase{"NoPath", "", "/"}, TargetCase{"OnlyQuery", "?q=1", "/?q=1"},
                      TargetCase{"Fragment", "/p?q=1#frag", "/p?q=1"},
                      TargetCase{"SecondHash", "/p#a#b", "/p"},
                      TargetCase{"DotSegments", "/a/b/../c/./d", "/a/c/d"},
                      TargetCase{"DotSegmentsAboveRoot", "/../../a/./b/..", "/a/"},
                      TargetCase{"DotsInQueryKept", "/a/../b?x=../y/./z", "/b?x=../y/./z"},
                      TargetCase{"UnsafeCharacters", "/\"a\"<b>{c}|^`\\?q=\"x\"<y>{z}|^`\\",
                                 "/\"a\"<b>{c}|^`\\?q=\"x\"<y>{z}|^`\\"},
                      TargetCase{"EscapesNotDecoded", "/%41%2F%zz?q=%20%", "/%41%2F%zz?q=%20%"},
                      // Bytes of 0x80 and above: escaped in the path (a server reads the same
                      // bytes), raw in the query.
                      TargetCase{"Gb18030Bytes", "/\xc4\xe3\xba\xc3?q=\xc4\xe3\x81\x30\x81\x30",
                                 "/%c4%e3%ba%c3?q=\xc4\xe3\x81\x30\x81\x30"}),
    [](const ::testing::TestParamInfo<TargetCase>& p) { return std::string(p.param.name); });

struct ReplyCase {
  const char* name;
  ServerReply reply;
  std::string body;  // what the fetch returns
};

void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name;
}

// Each piece is a delay followed by the bytes to send after it; end says how the server finishes
// the connection, a close by default.
ServerReply InPieces(std::vector<ServerReply::Piece> pieces, End end = End::kClose) {
  ServerReply reply;
  reply.pieces = std::move(pieces);
  reply.end = end;
  return reply;
}

// Built once per process; 300,000 bytes cannot arrive in a single read.
const std::string kLarge = Pattern(300'000);
const std::string kUnannounced = Pattern(50'000);

class ReplyBody : public CurlClient, public ::testing::WithParamInterface<ReplyCase> {};

// The status code does not matter: error pages, cut bodies and empty replies all come back as the
// bytes received.
TEST_P(ReplyBody, IsReturnedAsReceived) {
  const ReplyCase& c = GetParam();
  server.Enqueue(c.reply);
  EXPECT_EQ(AsString(Fetch(server.Url("/r"))), c.body);
}

// Partial bodies are kept when the connection is closed or reset after the head. A reply cut
// inside its head or one that is not HTTP gives empty, and chunked framing is removed. In
// SlowButSteady each 200 ms pause is below the 600 ms idle limit, and about 800 ms in total is
// well within 5 s.
INSTANTIATE_TEST_SUITE_P(
    CurlClient, ReplyBody,
    ::testing::Values(
        ReplyCase{"NotFoundWithHtml",
                  ServerReply::Send(HttpResponse("HTTP/1.0 404 Not Found", "<html>gone</html>",
                                                 "Content-Type: text/html\r\n")),
                  "<html>gone</html>"},
        ReplyCase{"ServerError",
                  ServerReply::Send(HttpResponse("HTTP/1.1 500 Internal Server Error", "oops")),
                  "oops"},
        ReplyCase{"EmptyBody", ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "")), ""},
        ReplyCase{
            "BinaryBody",
            ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", std::string("a\0\xff\r\nb", 6))),
            std::string("a\0\xff\r\nb", 6)},
        ReplyCase{"NoLengthReadToTheEnd",
                  ServerReply::Send("HTTP/1.0 200 OK\r\n\r\n" + kUnannounced), kUnannounced},
        ReplyCase{"LargerThanOneRead", ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", kLarge)),
                  kLarge},
        ReplyCase{"Chunked",
                  ServerReply::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
                  "hello world"},
        ReplyCase{"CutAfterPartOfTheBody",
                  ServerReply::Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"),
                  "0123456789"},
        ReplyCase{"ResetAfterPartOfTheBody",
                  InPieces({{0ms, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"},
                            {100ms, ""}},
                           End::kReset),
                  "0123456789"},
        ReplyCase{"ClosedBeforeAnyReply", ServerReply::Send(""), ""},
        ReplyCase{"CutInsideTheHead", ServerReply::Send("HTTP/1.0 200 OK\r\nContent-"), ""},
        ReplyCase{"NotHttp", ServerReply::Send("hello there\r\n\r\nbody"), ""},
        // Pauses shorter than the idle timeout do not end a fetch within the overall limit.
        ReplyCase{"SlowButSteady",
                  InPieces({{0ms, "HTTP/1.0 200 OK\r\n\r\nab"},
                            {200ms, "cd"},
                            {200ms, "ef"},
                            {200ms, "gh"},
                            {200ms, "ij"}}),
                  "abcdefghij"}),
    [](const ::testing::TestParamInfo<ReplyCase>& p) { return std::string(p.param.name); });

struct StallCase {
  const char* name;
  ServerReply reply;
  std::string body;
};

void PrintTo(const StallCase& c, std::ostream* out) {
  *out << c.name;
}

class Stall : public CurlClient, public ::testing::WithParamInterface<StallCase> {};

// The server stops sending but keeps the connection open, so only the idle timeout can end the
// fetch. The expected body is whatever arrived before the stall.
TEST_P(Stall, EndsAfterTheIdleTimeoutWithWhatArrived) {
  const StallCase& c = GetParam();
  server.Enqueue(c.reply);
  HttpLimits limits = ShortLimits();
  // Lower than the fixture's 600 ms so that the five stall cases stay quick.
  limits.idleTimeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AsString(Fetch(server.Url("/s"), limits)), c.body);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, limits.idleTimeout);
  // The upper bound allows 1.5 s of scheduling slack above the idle timeout.
  EXPECT_LT(took, limits.idleTimeout + 1500ms);
  // The fetch closed its connection: the stalled server sees the end at once.
  const auto closing = std::chrono::steady_clock::now();
  EXPECT_EQ(server.Connections(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 1s);
}

// A stall after a complete head with Content-Length gives empty, while a stall inside the body
// returns the bytes that arrived, with or without a length.
INSTANTIATE_TEST_SUITE_P(
    CurlClient, Stall,
    ::testing::Values(
        StallCase{"NoReplyAtAll", ServerReply::Send("", End::kStall), ""},
        StallCase{"InsideTheHead", ServerReply::Send("HTTP/1.0 200 OK\r\nContent-Le", End::kStall),
                  ""},
        StallCase{"AfterTheHead",
                  ServerReply::Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n", End::kStall),
                  ""},
        StallCase{
            "InsideTheBody",
            ServerReply::Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabcd", End::kStall),
            "abcd"},
        StallCase{"WithoutLength",
                  InPieces({{0ms, "HTTP/1.0 200 OK\r\n\r\nab"}, {100ms, "cd"}}, End::kStall),
                  "abcd"}),
    [](const ::testing::TestParamInfo<StallCase>& p) { return std::string(p.param.name); });

// One byte every `every`, `count` times, after a head without Content-Length.
ServerReply Trickle(std::chrono::milliseconds every, int count) {
  // The head goes out at once, then letters a to z repeat; a count of 30 sends
  // "abcdefghijklmnopqrstuvwxyzabcd".
  std::vector<ServerReply::Piece> pieces = {{0ms, "HTTP/1.0 200 OK\r\n\r\n"}};
  for (int i = 0; i < count; ++i)
    pieces.push_back({every, std::string(1, static_cast<char>('a' + i % 26))});
  return InPieces(std::move(pieces));
}

// A server that is never quiet for the idle timeout still cannot hold the fetch past its
// overall limit; the bytes that arrived until then are the result.
TEST_F(CurlClient, ATrickleEndsAtTheOverallLimitWithWhatArrived) {
  // Exactly the 30 bytes that Trickle sends for a count of 30.
  const std::string whole = "abcdefghijklmnopqrstuvwxyzabcd";
  server.Enqueue(Trickle(300ms, static_cast<int>(whole.size())));
  HttpLimits limits = ShortLimits();
  // The 1 s idle limit is longer than the 300 ms gaps, so only the 2 s overall limit can end the
  // fetch.
  limits.idleTimeout = 1s;
  limits.totalTimeout = 2s;
  const auto start = std::chrono::steady_clock::now();
  const std::string body = AsString(Fetch(server.Url("/slow"), limits));
  const auto took = std::chrono::steady_clock::now() - start;
  // The 50 ms slack below the limit allows for timer rounding.
  EXPECT_GE(took, limits.totalTimeout - 50ms);
  EXPECT_LT(took, limits.totalTimeout + 1s);
  // About six bytes arrive in two seconds.
  EXPECT_GE(body.size(), 3u);
  EXPECT_LT(body.size(), whole.size());
  // Whatever arrived must be an unbroken prefix of the trickle.
  EXPECT_EQ(body, whole.substr(0, body.size()));
}

// The overall limit runs from the start of the first request, not anew after a redirect.
TEST_F(CurlClient, TheOverallLimitCoversRedirects) {
  // Timeline: the first server waits 2.5 s before redirecting, which leaves about 0.5 s of the 3 s
  // limit at the second server, so at most one or two 300 ms bytes arrive there.
  LoopbackServer other;
  other.Enqueue(Trickle(300ms, 30));
  server.Enqueue(InPieces(
      {{2500ms, HttpResponse("HTTP/1.0 302 Found", "", "Location: " + other.Url("/b") + "\r\n")}}));
  HttpLimits limits = ShortLimits();
  // The idle limit of 4 s is longer than the 2.5 s silence, so it cannot be what ends the fetch.
  limits.idleTimeout = 4s;
  limits.totalTimeout = 3s;
  const auto start = std::chrono::steady_clock::now();
  const std::string body = AsString(Fetch(server.Url("/a"), limits));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, limits.totalTimeout - 50ms);
  // A limit that started again at the redirect would end the fetch 2.5 s later than this.
  EXPECT_LT(took, limits.totalTimeout + 1500ms);
  EXPECT_EQ(other.Connections(), 1u);
  EXPECT_LT(body.size(), 5u);
  EXPECT_EQ(body, std::string("abcde").substr(0, body.size()));
}

struct CapCase {
  const char* name;
  std::string response;
  std::size_t cap;
  std::string body;
};

void PrintTo(const CapCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string kTenThousand = Pattern(10'000);

class BodyCap : public CurlClient, public ::testing::WithParamInterface<CapCase> {};

// The server stalls after its bytes, so a fetch that kept waiting would run into the 5 s idle
// limit and fail the 4 s bound; only reaching the cap ends it in time.
TEST_P(BodyCap, KeepsTheBytesUpToTheCap) {
  const CapCase& c = GetParam();
  server.Enqueue(ServerReply::Send(c.response, End::kStall));
  HttpLimits limits = ShortLimits();
  limits.maxBodyBytes = c.cap;
  limits.idleTimeout = 5s;  // reaching the cap must end the fetch, not the idle timeout
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AsString(Fetch(server.Url("/big"), limits)), c.body);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

// Announced has a Content-Length of 10,000 followed by four extra bytes and keeps the first 1,000.
// BodyOneOverTheCap has no length and 10,001 bytes; with a cap of 10,000 it returns exactly
// kTenThousand.
INSTANTIATE_TEST_SUITE_P(
    CurlClient, BodyCap,
    ::testing::Values(CapCase{"Announced", HttpResponse("HTTP/1.0 200 OK", kTenThousand) + "more",
                              1000, kTenThousand.substr(0, 1000)},
                      CapCase{"Unannounced", "HTTP/1.0 200 OK\r\n\r\n" + kTenThousand, 4321,
                              kTenThousand.substr(0, 4321)},
                      CapCase{"OneByte", HttpResponse("HTTP/1.0 200 OK", kTenThousand), 1,
                              kTenThousand.substr(0, 1)},
                      CapCase{"BodyOneOverTheCap", "HTTP/1.0 200 OK\r\n\r\n" + kTenThousand + "!",
                              10'000, kTenThousand}),
    [](const ::testing::TestParamInfo<CapCase>& p) { return std::string(p.param.name); });

// Here the server closes after the body, so a body that exactly fills the cap must come back in
// full, not be treated as over the limit.
TEST_F(CurlClient, ABodyOfExactlyTheCapIsWhole) {
  server.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", kTenThousand)));
  HttpLimits limits = ShortLimits();
  limits.maxBodyBytes = kTenThousand.size();
  EXPECT_EQ(AsString(Fetch(server.Url("/exact"), limits)), kTenThousand);
}

// Location "/final?x=1" is resolved against the same server. The 302 body "moved away" is
// discarded in favour of the final reply, and the second request carries the same three headers,
// with no cookie from the first reply.
TEST_F(CurlClient, FollowsARelativeRedirectAndReturnsTheFinalBody) {
  server.Enqueue(
      ServerReply::Send(HttpResponse("HTTP/1.0 302 Found", "moved away",
                                     "Location: /final?x=1\r\nSet-Cookie: session=1; Path=/\r\n")));
  server.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "final body")));
  EXPECT_EQ(AsString(Fetch(server.Url("/start"))), "final body");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(ParseRequestHead(requests[0]).requestLine, "GET /start HTTP/1.0");
  testsupport::RequestHead second = ParseRequestHead(requests[1]);
  EXPECT_EQ(second.requestLine, "GET /final?x=1 HTTP/1.0");
  std::sort(second.headerLines.begin(), second.headerLines.end());
  const std::vector<std::string> expected = {"Accept: */*", "Host: " + server.HostAndPort(),
                                             kUserAgent};
  EXPECT_EQ(second.headerLines, expected);  // no Referer, no cookie
}

// The body of the other server's 404 is returned as it is.
TEST_F(CurlClient, FollowsARedirectToAnotherServer) {
  LoopbackServer other;
  other.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 404 Not Found", "not here either")));
  server.Enqueue(ServerReply::Send(
      HttpResponse("HTTP/1.1 301 Moved Permanently", "", "Location: " + other.Url("/b") + "\r\n")));
  EXPECT_EQ(AsString(Fetch(server.Url("/a"))), "not here either");
  EXPECT_EQ(other.Connections(), 1u);
}

// The fallback redirects every request to itself. With maxRedirects of 3 the client makes the
// first request and three redirected ones, four connections in all, then gives up with an empty
// body.
TEST_F(CurlClient, GivesUpOnARedirectLoop) {
  server.SetFallback(
      ServerReply::Send(HttpResponse("HTTP/1.0 302 Found", "again", "Location: /loop\r\n")));
  HttpLimits limits = ShortLimits();
  limits.maxRedirects = 3;
  EXPECT_TRUE(Fetch(server.Url("/loop"), limits).empty());
  EXPECT_EQ(server.Connections(), 4u);
}

TEST_F(CurlClient, FollowsNoRedirectToAnotherScheme) {
  // Each redirect to a scheme other than http or https must yield empty, not the body "redirect"
  // of the 302.
  for (const char* location : {"file:///etc/passwd", "ftp://127.0.0.1/x", "dict://127.0.0.1/x"}) {
    LoopbackServer redirecting;
    redirecting.Enqueue(ServerReply::Send(HttpResponse(
        "HTTP/1.0 302 Found", "redirect", std::string("Location: ") + location + "\r\n")));
    EXPECT_TRUE(Fetch(redirecting.Url("/")).empty()) << location;
  }
}

// A refused connection must fail at once, not wait for any timeout.
TEST_F(CurlClient, NothingListeningGivesEmptyAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(
      Fetch("http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort()) + "/").empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(CurlClient, UnansweredConnectGivesUpAfterTheConnectTimeout) {
  // A listener that never accepts, with its queue filled: further connection attempts get no
  // answer at all, as from a host that has gone away.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 is left in the address, so bind picks a free one, and getsockname reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // With a backlog of 0 the queue holds very few connections; the four nonblocking fillers take
  // them, so the fetch's handshake is not answered.
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ::usleep(100'000);  // let the handshakes of the fillers complete

  HttpLimits limits = ShortLimits();
  limits.connectTimeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(
      Fetch("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", limits).empty());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, limits.connectTimeout - 50ms);  // libcurl's timers run to the millisecond
  // The upper bound allows 1.5 s of slack above the connect timeout.
  EXPECT_LT(took, limits.connectTimeout + 1500ms);
  for (int fd : fillers)
    ::close(fd);
  ::close(listener);
}

// Both failures must come back empty, each within the short limits.
TEST_F(CurlClient, HttpsToAPlainHttpServerGivesEmpty) {
  // A server that speaks plain HTTP at once: the TLS handshake fails on its first bytes.
  ServerReply plain = ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "plain"));
  // This reply is sent as soon as the connection is accepted, without reading a request first.
  plain.waitForRequest = false;
  server.Enqueue(plain);
  // A server that waits for a request head that the TLS client never sends.
  server.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "plain")));
  const std::string url = "https://" + server.HostAndPort() + "/";
  HttpLimits limits = ShortLimits();
  limits.connectTimeout = 500ms;
  EXPECT_TRUE(Fetch(url, limits).empty());
  EXPECT_TRUE(Fetch(url, limits).empty());
  // One connection per fetch: neither failure led to a retry.
  EXPECT_EQ(server.Connections(), 2u);
}

TEST_F(CurlClient, UnusableUrlsSendNothing) {
  const std::string host = server.HostAndPort();
  // These URLs contain a space, an embedded CRLF, unsupported schemes, no scheme, no host, ports
  // out of range, an unclosed IPv6 bracket and an empty host with user info; none may open a
  // connection.
  const std::vector<std::string> urls = {
      "http://" + host + "/a b", "http://" + host + "/a\r\nX-Injected: 1",
      "ftp://" + host + "/",     "gopher://" + host + "/",
      host + "/no-scheme",       "file:///etc/passwd",
      std::string("http://"),    "http://127.0.0.1:99999/",
      "http://127.0.0.1:-1/",    "http://[::1/",
      "http://user@:80/",
  };
  for (const std::string& url : urls) {
    EXPECT_TRUE(Fetch(url).empty()) << url;
  }
  // The client itself refuses other schemes too.
  EXPECT_TRUE(client->Get("file:///etc/passwd", ShortLimits()).empty());
  EXPECT_TRUE(client->Get("dict://" + host + "/", ShortLimits()).empty());
  // Zero connections shows that every rejection happened before anything was sent.
  EXPECT_EQ(server.Connections(), 0u);
}

// Credentials in the URL must become a Basic Authorization header on the request.
TEST_F(CurlClient, SendsTheUserAndPasswordOfTheUrl) {
  server.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "ok")));
  const std::string url = "http://me:secret@" + server.HostAndPort() + "/";
  EXPECT_EQ(AsString(Fetch(url)), "ok");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto headers = ParseRequestHead(requests[0]).headerLines;
  // "me:secret" in base64.
  EXPECT_NE(std::find(headers.begin(), headers.end(), "Authorization: Basic bWU6c2VjcmV0"),
            headers.end());
}

// The target host under .invalid cannot resolve, so only the proxy can answer. The proxy receives
// the absolute URL without its fragment, and Host names the target rather than the proxy.
TEST_F(CurlClient, GoesThroughTheProxyOfTheEnvironment) {
  server.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "via proxy")));
  // Url("") gives the server's base URL, which serves as the proxy address.
  ScopedEnv proxy("http_proxy", server.Url("").c_str());
  ScopedEnv noProxy("no_proxy", nullptr);
  ScopedEnv noProxyUpper("NO_PROXY", nullptr);
  EXPECT_EQ(AsString(Fetch("http://reputation.invalid/q?md5=1#frag")), "via proxy");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  testsupport::RequestHead head = ParseRequestHead(requests[0]);
  EXPECT_EQ(head.requestLine, "GET http://reputation.invalid/q?md5=1 HTTP/1.0");
  std::sort(head.headerLines.begin(), head.headerLines.end());
  const std::vector<std::string> expected = {"Accept: */*", "Host: reputation.invalid", kUserAgent};
  EXPECT_EQ(head.headerLines, expected);
}

TEST_F(CurlClient, SkipsTheProxyForHostsTheEnvironmentExempts) {
  server.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 200 OK", "direct")));
  // Nothing listens at this proxy, so the reply "direct" proves that the exempted host was reached
  // without it.
  const std::string deadProxy =
      "http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort());
  ScopedEnv proxy("http_proxy", deadProxy.c_str());
  ScopedEnv noProxy("no_proxy", "127.0.0.1");
  EXPECT_EQ(AsString(Fetch(server.Url("/"))), "direct");
}

TEST_F(CurlClient, TheDefaultClientFetchesToo) {
  // An empty factory restores the default client; the overload without a client or limits then
  // uses it, and the fragment "#x" must still be dropped from the request.
  SetHttpClientFactoryForTesting({});
  server.Enqueue(ServerReply::Send(HttpResponse("HTTP/1.0 404 Not Found", "default")));
  EXPECT_EQ(AsString(HttpGetBytes(server.Url("/d#x"))), "default");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(ParseRequestHead(requests[0]).requestLine, "GET /d HTTP/1.0");
}

}  // namespace
}  // namespace platform
