// The WinINet client against a real server on 127.0.0.1: what goes on the wire, which body
// comes back, and the bounds on a fetch.
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "lookup/http_get.h"
#include "support/loopback_server.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Every request must carry exactly this header line, compared verbatim after the header lines are
// sorted.
constexpr const char* kUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class WinInetTest : public ::testing::Test {
 protected:
  // A null client fails the test through the EXPECT and yields an empty body instead of being
  // dereferenced. Limits stay at HttpLimits' defaults unless a test sets them.
  Bytes Fetch(const std::string& url, const platform::HttpLimits& limits = {}) {
    auto client = platform::MakePlatformHttpClient();
    EXPECT_NE(client, nullptr);
    if (!client)
      return {};
    return lookup::HttpGetBytes(url, *client, limits);
  }

  testsupport::LoopbackServer server_;
};

// The same request line and headers as the Linux program sends, and nothing else.
TEST_F(WinInetTest, SendsTheRequestOfTheLinuxProgram) {
  server_.Enqueue(
      testsupport::ServerReply::Send(testsupport::HttpResponse("HTTP/1.0 200 OK", "[{}]")));
  // The query ends with an empty sha1 value, which must reach the wire unchanged.
  const std::string target = "/secure/isAnalysised?md5=0123456789abcdef0123456789abcdef&sha1=";
  EXPECT_EQ(AsString(Fetch(server_.Url(target))), "[{}]");

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  auto head = testsupport::ParseRequestHead(requests[0]);
  EXPECT_EQ(head.requestLine, "GET " + target + " HTTP/1.0");
  // Header order is not part of the check. Both lists are compared sorted, so `expected` is
  // written in sorted order: Accept, Host, User-Agent.
  std::sort(head.headerLines.begin(), head.headerLines.end());
  const std::vector<std::string> expected = {"Accept: */*", "Host: " + server_.HostAndPort(),
                                             kUserAgent};
  EXPECT_EQ(head.headerLines, expected);
}

struct TargetCase {
  const char* urlTarget;  // after http://127.0.0.1:port
  const char* sent;       // the request target on the wire
};

// Each TargetCase runs as its own test with a fresh server from the fixture.
class WinInetTargetTest : public WinInetTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(WinInetTargetTest, SendsTheTarget) {
  server_.Enqueue(
      testsupport::ServerReply::Send(testsupport::HttpResponse("HTTP/1.0 200 OK", "x")));
  EXPECT_EQ(AsString(Fetch(server_.Url(GetParam().urlTarget))), "x");
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(testsupport::ParseRequestHead(requests[0]).requestLine,
            std::string("GET ") + GetParam().sent + " HTTP/1.0");
}

// An empty target becomes "/" and a fragment is dropped. Dot segments are resolved, so /a/./b/../c
// goes out as /a/c. Existing escapes and quote or angle characters go out as given. Each non-ASCII
// byte is percent-encoded as its hex value in path and query alike, e.g. 0xE6 becomes %E6.
INSTANTIATE_TEST_SUITE_P(
    Targets, WinInetTargetTest,
    ::testing::Values(TargetCase{"", "/"}, TargetCase{"/q?md5=1#part", "/q?md5=1"},
                      TargetCase{"/a/./b/../c?x=1", "/a/c?x=1"},
                      TargetCase{"/%41%zz?\"<'>", "/%41%zz?\"<'>"},
                      TargetCase{"/\xE6\x9F\xA5?k=\xB2\xE9", "/%E6%9F%A5?k=%B2%E9"}));

struct BodyCase {
  const char* name;
  std::string reply;
  std::string body;
};

// Names each case in gtest output by its name instead of printing the long reply.
void PrintTo(const BodyCase& c, std::ostream* os) {
  *os << c.name;
}

class WinInetBodyTest : public WinInetTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(WinInetBodyTest, ReturnsTheBody) {
  server_.Enqueue(testsupport::ServerReply::Send(GetParam().reply));
  EXPECT_EQ(AsString(Fetch(server_.Url("/r"))), GetParam().body);
}

// The alphabet repeated, so a truncated or shifted body fails the comparison; e.g. Filler(28) is a
// through z followed by ab.
std::string Filler(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>('a' + i % 26);
  return out;
}

// Error statuses still return their body. Without Content-Length the body runs to the connection
// close. A body shorter than its Content-Length gives the 40 bytes that arrived, and a large body
// comes back whole.
INSTANTIATE_TEST_SUITE_P(
    Replies, WinInetBodyTest,
    ::testing::Values(
        BodyCase{"ok", testsupport::HttpResponse("HTTP/1.0 200 OK", "db_stat\":1}]"),
                 "db_stat\":1}]"},
        BodyCase{"not_found",
                 testsupport::HttpResponse("HTTP/1.0 404 Not Found", "<html>no</html>"),
                 "<html>no</html>"},
        BodyCase{"server_error", testsupport::HttpResponse("HTTP/1.1 500 Oops", "err"), "err"},
        BodyCase{"empty", testsupport::HttpResponse("HTTP/1.0 200 OK", ""), ""},
        BodyCase{"no_length", "HTTP/1.0 200 OK\r\n\r\n" + Filler(25000), Filler(25000)},
        BodyCase{"large", testsupport::HttpResponse("HTTP/1.0 200 OK", Filler(300000)),
                 Filler(300000)},
        BodyCase{"cut_short", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + Filler(40),
                 Filler(40)}),
    [](const ::testing::TestParamInfo<BodyCase>& param) { return param.param.name; });

TEST_F(WinInetTest, ReadsTheBodyUpToTheCap) {
  server_.Enqueue(
      testsupport::ServerReply::Send(testsupport::HttpResponse("HTTP/1.0 200 OK", Filler(5000))));
  platform::HttpLimits limits;
  limits.maxBodyBytes = 1000;
  // The server sends 5000 bytes and the result must be exactly the first 1000.
  EXPECT_EQ(AsString(Fetch(server_.Url("/big"), limits)), Filler(1000));
}

TEST_F(WinInetTest, FollowsARedirectWithTheSameHeaders) {
  server_.Enqueue(testsupport::ServerReply::Send(
      testsupport::HttpResponse("HTTP/1.0 302 Found", "moved", "Location: /final?x=1\r\n")));
  server_.Enqueue(
      testsupport::ServerReply::Send(testsupport::HttpResponse("HTTP/1.0 200 OK", "final")));
  EXPECT_EQ(AsString(Fetch(server_.Url("/start"))), "final");
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Only the second request is inspected: it must target the Location path with its query and
  // carry the same three headers.
  auto second = testsupport::ParseRequestHead(requests[1]);
  EXPECT_EQ(second.requestLine, "GET /final?x=1 HTTP/1.0");
  std::sort(second.headerLines.begin(), second.headerLines.end());
  const std::vector<std::string> expected = {"Accept: */*", "Host: " + server_.HostAndPort(),
                                             kUserAgent};
  EXPECT_EQ(second.headerLines, expected);  // no Referer, no cookie
}

TEST_F(WinInetTest, GivesUpOnTooManyRedirects) {
  platform::HttpLimits limits;
  // With two redirects allowed, the first request and two follows use all three scripted 302s. The
  // third 302 would need a third follow, so the fetch gives up with an empty body after exactly
  // three requests.
  limits.maxRedirects = 2;
  for (int i = 0; i < 3; ++i) {
    server_.Enqueue(testsupport::ServerReply::Send(
        testsupport::HttpResponse("HTTP/1.0 302 Found", "again", "Location: /loop\r\n")));
  }
  EXPECT_TRUE(Fetch(server_.Url("/loop"), limits).empty());
  EXPECT_EQ(server_.Requests().size(), 3u);
}

// An https URL whose server speaks plain HTTP: the TLS handshake fails and nothing of the
// plain reply is taken for a body.
TEST_F(WinInetTest, FailedTlsHandshakeGivesEmpty) {
  testsupport::ServerReply plain =
      testsupport::ServerReply::Send(testsupport::HttpResponse("HTTP/1.0 200 OK", "plain"));
  // The reply goes out as soon as the connection is accepted, so the TLS client receives plain
  // HTTP bytes where it expects a handshake reply.
  plain.waitForRequest = false;
  server_.Enqueue(plain);
  const auto start = Clock::now();
  EXPECT_TRUE(Fetch("https://" + server_.HostAndPort() + "/q").empty());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST_F(WinInetTest, NothingListeningGivesEmpty) {
  const auto port = testsupport::UnusedLoopbackPort();
  // Port 0 means no free port was found, and the fetch would test nothing.
  ASSERT_NE(port, 0);
  const auto start = Clock::now();
  EXPECT_TRUE(Fetch("http://127.0.0.1:" + std::to_string(port) + "/q").empty());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

// A server that stops sending: the fetch ends once nothing arrived for the idle time, with
// what arrived.
TEST_F(WinInetTest, QuietServerEndsTheFetchAfterTheIdleTime) {
  testsupport::ServerReply stall;
  stall.pieces.push_back({milliseconds(0), "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nabc"});
  stall.end = testsupport::ServerReply::End::kStall;
  server_.Enqueue(stall);
  platform::HttpLimits limits;
  // Content-Length promises 100 bytes but only abc arrives. The 1500 ms idle limit must end the
  // read; the 1000 ms lower bound shows the fetch waited rather than failing at once.
  limits.idleTimeout = milliseconds(1500);
  const auto start = Clock::now();
  const Bytes body = Fetch(server_.Url("/slow"), limits);
  const auto took = Clock::now() - start;
  EXPECT_EQ(AsString(body), "abc");
  EXPECT_GE(took, milliseconds(1000));
  EXPECT_LT(took, std::chrono::seconds(10));
}

// A server that sends a byte now and then, never quiet for the idle time, is cut off by the
// overall deadline.
TEST_F(WinInetTest, TricklingServerEndsTheFetchAtTheDeadline) {
  testsupport::ServerReply trickle;
  trickle.pieces.push_back({milliseconds(0), "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n"});
  // Forty z's 250 ms apart would take 10 s. No gap reaches the 1500 ms idle time, so only the 2000
  // ms total deadline can end the fetch, by which time about eight z's have arrived, well under
  // the bound of 20.
  for (int i = 0; i < 40; ++i)
    trickle.pieces.push_back({milliseconds(250), "z"});
  server_.Enqueue(trickle);
  platform::HttpLimits limits;
  limits.idleTimeout = milliseconds(1500);
  limits.totalTimeout = milliseconds(2000);
  const auto start = Clock::now();
  const Bytes body = Fetch(server_.Url("/trickle"), limits);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, milliseconds(1800));
  EXPECT_LT(took, milliseconds(5000));
  EXPECT_FALSE(body.empty());
  EXPECT_LT(body.size(), 20u);
  EXPECT_EQ(AsString(body), std::string(body.size(), 'z'));
}

// A server that answers the connection but never the request is cut off by the deadline
// before the idle time passes.
TEST_F(WinInetTest, SilentServerEndsTheFetchAtTheDeadline) {
  testsupport::ServerReply silent;
  // No pieces and a stall: the connection is held open without a byte of reply, so the fetch must
  // return empty once the 2000 ms deadline passes.
  silent.end = testsupport::ServerReply::End::kStall;
  server_.Enqueue(silent);
  platform::HttpLimits limits;
  limits.totalTimeout = milliseconds(2000);
  const auto start = Clock::now();
  EXPECT_TRUE(Fetch(server_.Url("/silent"), limits).empty());
  const auto took = Clock::now() - start;
  EXPECT_GE(took, milliseconds(1800));
  EXPECT_LT(took, milliseconds(5000));
}

}  // namespace
