// The HTTP side on loopback over a real SQLite database: the lookup as the program reads it,
// the hint page, and clients that misbehave while others are served.
#include <gtest/gtest.h>

#include <thread>

#include "http_server.h"
#include "importers.h"
#include "live_index.h"
#include "service_support.h"
#include "support/fixtures.h"

namespace {

using servicetest::Get;
using servicetest::ProgramStatus;
using servicetest::RawConnection;
using servicetest::Reply;
using std::chrono::milliseconds;
using std::chrono::seconds;

// kTricky's name contains text that looks like the db_stat marker; kUnknown is never imported.
const std::string kGood = "0123456789abcdef0123456789abcdef";
const std::string kBad = "fedcba9876543210fedcba9876543210";
const std::string kTricky = "00112233445566778899aabbccddeeff";
const std::string kUnknown = "ffffffffffffffffffffffffffffffff";

// Each test gets a new SQLite database holding the three list entries and a server on loopback;
// Start can be called again with other options and replaces the running server.
class ServerTest : public testing::Test {
 protected:
  void SetUp() override {
    store_ = servicetest::OpenSqlite(dir_ / "hashes.db");
    ASSERT_TRUE(store_);
    servicetest::WriteText(dir_ / "list.txt", kGood + ",good,/usr/bin/ls\n" + kBad +
                                                  ",bad,Win.Trojan.Agent\n" + kTricky +
                                                  ",bad,\"a \"\"db_stat\"\":2}] \\ name\ttab\"\n");
    reputation::ImportOptions options;
    options.paths = {(dir_ / "list.txt").string()};
    reputation::ImportStats stats;
    ASSERT_TRUE(reputation::RunImport(*store_, options, stats).ok);
    Start(reputation::ServerOptions{});
  }

  void Start(reputation::ServerOptions options) {
    // The old server is destroyed first, so it stops before its replacement starts.
    server_.reset();
    options.listen = "127.0.0.1:0";
    // An idle limit of 1 s bounds how long hostile and capped connections are kept, and so how
    // long those tests wait.
    options.idleTimeoutSeconds = 1;
    options.threads = 2;
    // Server threads call this, so the log is only touched under logMutex_.
    options.accessLog = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    server_ = std::make_unique<reputation::HttpServer>(*store_, options);
    const reputation::Status started = server_->Start();
    ASSERT_TRUE(started.ok) << started.message;
    port_ = server_->port();
    ASSERT_NE(port_, 0);
  }

  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  // Declared before the server, which logs until it is destroyed.
  std::mutex logMutex_;
  std::vector<std::string> log_;
  testsupport::TempDir dir_;
  std::unique_ptr<reputation::Store> store_;
  std::unique_ptr<reputation::HttpServer> server_;
  std::uint16_t port_ = 0;
};

struct LookupCase {
  const char* name;
  std::string query;
  int status;
  std::string programStatus;  // what the program reads between db_stat": and }]
};

class LookupTest : public ServerTest, public testing::WithParamInterface<LookupCase> {};

// An empty programStatus means the body must not contain db_stat anywhere, not just hold an empty
// value.
TEST_P(LookupTest, AnswersWhatTheProgramReads) {
  const LookupCase& c = GetParam();
  const Reply reply = Get(port_, "/secure/isAnalysised?" + c.query);
  EXPECT_EQ(reply.status, c.status) << reply.head;
  EXPECT_EQ(ProgramStatus(reply.body), c.programStatus) << reply.body;
  if (c.programStatus.empty()) {
    EXPECT_EQ(reply.body.find("db_stat"), std::string::npos) << reply.body;
  }
}

std::string Upper(std::string text) {
  // The cast to unsigned char keeps bytes above 0x7F valid input for toupper.
  for (char& ch : text)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// UpperCase shows hex case is ignored; Eicar is known without being imported; SpacedMd5 decodes
// %20 to a space and is refused; LongMd5 has 34 digits, ShortMd5 16; BadSha1 shows a non-empty
// sha1 must be valid too.
INSTANTIATE_TEST_SUITE_P(
    Queries, LookupTest,
    testing::Values(LookupCase{"KnownGood", "md5=" + kGood + "&sha1=", 200, "2"},
                    LookupCase{"KnownBad", "md5=" + kBad + "&sha1=", 200, "3"},
                    LookupCase{"UpperCase", "md5=" + Upper(kBad) + "&sha1=", 200, "3"},
                    LookupCase{"Eicar", "md5=44d88612fea8a8f36de82e1278abb02f&sha1=", 200, "3"},
                    LookupCase{"WithSha1", "md5=" + kGood + "&sha1=" + std::string(40, 'a'), 200,
                               "2"},
                    LookupCase{"NameLooksLikeTheMarker", "md5=" + kTricky + "&sha1=", 200, "3"},
                    LookupCase{"Unknown", "md5=" + kUnknown + "&sha1=", 200, ""},
                    LookupCase{"EmptyMd5", "md5=&sha1=", 400, ""},
                    LookupCase{"NoQuery", "", 400, ""},
                    LookupCase{"NonHexMd5", "md5=0123456789abcdef0123456789abcdeg&sha1=", 400, ""},
                    LookupCase{"ShortMd5", "md5=0123456789abcdef&sha1=", 400, ""},
                    LookupCase{"LongMd5", "md5=" + kGood + "00&sha1=", 400, ""},
                    LookupCase{"SpacedMd5", "md5=%20" + kGood + "&sha1=", 400, ""},
                    LookupCase{"BadSha1", "md5=" + kGood + "&sha1=xyz", 400, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ServerTest, KnownReplyIsJsonWithEscapedNameAndDbStatLast) {
  const Reply tricky = Get(port_, "/secure/isAnalysised?md5=" + kTricky + "&sha1=");
  EXPECT_EQ(tricky.body, "[{\"md5\":\"" + kTricky +
                             "\",\"name\":\"a \\\"db_stat\\\":2}] \\\\ name\\ttab\","
                             "\"source\":\"list:list.txt\",\"db_stat\":3}]");
  EXPECT_NE(tricky.head.find("Content-Type: application/json"), std::string::npos);
  const Reply unknown = Get(port_, "/secure/isAnalysised?md5=" + Upper(kUnknown) + "&sha1=");
  // The digest was sent in upper case and comes back in lower case.
  EXPECT_EQ(unknown.body, "[{\"md5\":\"" + kUnknown + "\",\"known\":false}]");
}

// A server answering from the in-memory index sends the same replies, head and body, as one
// answering from the store (but for the Date header).
TEST_F(ServerTest, ServerWithTheIndexRepliesAsOneWithout) {
  // Waits up to 2000 × 10 ms = 20 s for the first build; with no import in between, exactly one
  // build is expected.
  reputation::LiveIndex live(*store_, reputation::LiveIndexOptions{});
  for (int i = 0; i < 2000 && live.builds() == 0; ++i)
    std::this_thread::sleep_for(milliseconds(10));
  ASSERT_EQ(live.builds(), 1u);
  reputation::ServerOptions options;
  options.listen = "127.0.0.1:0";
  options.threads = 2;
  options.index = &live;
  reputation::HttpServer indexed(*store_, options);
  ASSERT_TRUE(indexed.Start().ok);
  // Date changes from second to second: the span from "\r\nDate: " up to the next "\r\n" is cut,
  // e.g. "...\r\nDate: X\r\nServer: Y" becomes "...\r\nServer: Y"; when Date is the last line,
  // find returns npos and the erase runs to the end.
  const auto withoutDate = [](const Reply& reply) {
    std::string head = reply.head;
    const auto date = head.find("\r\nDate: ");
    if (date != std::string::npos)
      head.erase(date, head.find("\r\n", date + 2) - date);
    return head + "\r\n\r\n" + reply.body;
  };
  // Covers a known good, an upper-case digest with no sha1, the escaped name, an unknown digest,
  // an invalid digest and a missing query.
  for (const std::string& query :
       {"md5=" + kGood + "&sha1=", "md5=" + Upper(kBad), "md5=" + kTricky + "&sha1=",
        "md5=" + kUnknown + "&sha1=", std::string("md5=xyz&sha1="), std::string()}) {
    const std::string target = "/secure/isAnalysised?" + query;
    EXPECT_EQ(withoutDate(Get(indexed.port(), target)), withoutDate(Get(port_, target))) << query;
  }
}

// A connection's replies share one buffer: each reply must still come out whole, also when
// the requests arrive together and a short reply follows a long one.
TEST_F(ServerTest, KeepsHttp11ConnectionsOpenAndClosesHttp10Ones) {
  // A long reply (kTricky) comes before short ones, and "xyz" gets a 400 in the middle of the run.
  const std::vector<std::string> md5s = {kTricky, kGood, kUnknown, kBad, kTricky, "xyz"};
  std::vector<std::string> expected;
  // Reference bodies, each fetched on its own connection.
  for (const std::string& md5 : md5s)
    expected.push_back(Get(port_, "/secure/isAnalysised?md5=" + md5 + "&sha1=").body);
  const auto request = [](const std::string& md5) {
    return "GET /secure/isAnalysised?md5=" + md5 + "&sha1= HTTP/1.1\r\nHost: x\r\n\r\n";
  };
  RawConnection keep(port_);
  for (std::size_t i = 0; i < md5s.size(); ++i) {
    ASSERT_TRUE(keep.Send(request(md5s[i])));
    const Reply reply = servicetest::ParseReply(keep.ReadResponse());
    EXPECT_EQ(reply.status, md5s[i] == "xyz" ? 400 : 200);
    EXPECT_EQ(reply.body, expected[i]) << md5s[i];
  }
  // All six requests go out in one send; the replies must come back whole and in request order.
  std::string pipelined;
  for (const std::string& md5 : md5s)
    pipelined += request(md5);
  ASSERT_TRUE(keep.Send(pipelined));
  for (std::size_t i = 0; i < md5s.size(); ++i)
    EXPECT_EQ(servicetest::ParseReply(keep.ReadResponse()).body, expected[i]) << md5s[i];
  RawConnection once(port_);
  // An HTTP/1.0 request without keep-alive: the server replies and closes, and WaitClosed collects
  // all that arrived.
  ASSERT_TRUE(once.Send("GET /secure/isAnalysised?md5=" + kGood + "&sha1= HTTP/1.0\r\n\r\n"));
  std::string received;
  EXPECT_TRUE(once.WaitClosed(seconds(5), &received));
  EXPECT_EQ(ProgramStatus(servicetest::ParseReply(received).body), "2");
}

TEST_F(ServerTest, HintPageSaysWhatTheServiceKnowsBySource) {
  const Reply page = Get(port_, "/?fromuid=10001");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.head.find("text/html"), std::string::npos);
  EXPECT_NE(page.body.find("CHASHA_REPUTATION_SERVICE_HOST"), std::string::npos);
  // Three list entries (one good, two bad) plus one bad record the store holds beyond the list.
  EXPECT_NE(page.body.find("1 known-good and 3 known-bad hashes"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("<td>list:list.txt</td><td>bad</td><td class=\"n\">2</td>"),
            std::string::npos);
}

TEST_F(ServerTest, OtherPathsAndMethodsAreRefused) {
  // Unknown paths get 404, and /healthz answers with plain "ok".
  EXPECT_EQ(Get(port_, "/secure/other?md5=" + kGood).status, 404);
  EXPECT_EQ(Get(port_, "/healthz").body, "ok\n");
  RawConnection post(port_);
  // A POST to the lookup path is refused with 405 and no lookup result.
  post.Send("POST /secure/isAnalysised?md5=" + kBad +
            " HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd");
  const Reply reply = servicetest::ParseReply(post.ReadResponse());
  EXPECT_EQ(reply.status, 405);
  EXPECT_EQ(reply.body.find("db_stat"), std::string::npos);
}

TEST_F(ServerTest, EachRequestLeavesOneAccessLogLine) {
  // A line is written when the library ends the request, which may come after the client has
  // its reply: each request waits for the line of the one before.
  std::vector<std::string> log;
  // Polls up to 100 × 20 ms = 2 s, copying the log each time, until it holds at least count lines.
  const auto waitForLines = [&](std::size_t count) {
    for (int i = 0; i < 100 && (log = Log()).size() < count; ++i) {
      std::this_thread::sleep_for(milliseconds(20));
    }
  };
  Get(port_, "/secure/isAnalysised?md5=" + kBad + "&sha1=");
  waitForLines(1);
  Get(port_, "/secure/isAnalysised?md5=bad%20hex&sha1=");
  waitForLines(2);
  // A short pause so a third, unexpected line would show in the size check.
  std::this_thread::sleep_for(milliseconds(100));
  log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find(" peer=127.0.0.1:"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(" method=GET path=/secure/isAnalysised md5=" + kBad +
                        " status=200 verdict=bad us="),
            std::string::npos)
      << log[0];
  // A digest containing a space is logged quoted, and the line holds no newline.
  EXPECT_NE(log[1].find(" md5=\"bad hex\" status=400 "), std::string::npos) << log[1];
  EXPECT_EQ(log[1].find('\n'), std::string::npos);
}

// Each hostile client gets an answer or a closed connection, while a good client is served.
struct HostileCase {
  const char* name;
  std::string request;  // sent as it is; the connection then stays open
  int status;           // expected answer; 0: any error status or a closed connection
};

class HostileClientTest : public ServerTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileClientTest, GetsAnAnswerOrIsClosedWhileOthersAreServed) {
  const HostileCase& c = GetParam();
  // The hostile connection is opened first, so a good client is served while it is still open.
  RawConnection hostile(port_);
  ASSERT_TRUE(hostile.connected());
  hostile.Send(c.request);  // the server may close before reading it all
  // A well-behaved client meanwhile.
  const Reply good = Get(port_, "/secure/isAnalysised?md5=" + kBad + "&sha1=");
  EXPECT_EQ(ProgramStatus(good.body), "3");
  std::string received;
  // The idle limit is 1 s: every hostile connection ends well within 5 s.
  EXPECT_TRUE(hostile.WaitClosed(seconds(5), &received));
  const Reply reply = servicetest::ParseReply(received);
  // For status 0, a connection closed with no parsable reply passes; any reply must be an error
  // status.
  if (c.status != 0) {
    EXPECT_EQ(reply.status, c.status) << received.substr(0, 200);
  } else if (reply.status != 0) {
    EXPECT_GE(reply.status, 400) << received.substr(0, 200);
  }
  EXPECT_EQ(received.find("db_stat"), std::string::npos);
  // Checks the server still answers after the hostile connection is gone.
  EXPECT_EQ(ProgramStatus(Get(port_, "/secure/isAnalysised?md5=" + kGood + "&sha1=").body), "2");
}

// 10000 header lines, expected to be refused with 431.
std::string ManyHeaders(int count) {
  std::string request = "GET /secure/isAnalysised?md5=" + kGood + "&sha1= HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < count; ++i)
    request += "X-Header-" + std::to_string(i) + ": value\r\n";
  return request + "\r\n";
}

// SlowClient sends part of a request line and stops; SilentClient sends nothing; NotHttp sends
// eleven binary bytes and 200 NULs; the other cases send complete heads the server must refuse.
INSTANTIATE_TEST_SUITE_P(
    Clients, HostileClientTest,
    testing::Values(HostileCase{"SlowClient", "GET /secure/isAnalysised?md5=" + kGood, 0},
                    HostileCase{"SilentClient", "", 0},
                    HostileCase{"OverlongRequestLine",
                                "GET /secure/isAnalysised?md5=" + std::string(100000, 'a') +
                                    " HTTP/1.1\r\nHost: x\r\n\r\n",
                                414},
                    HostileCase{"TenThousandHeaders", ManyHeaders(10000), 431},
                    HostileCase{"NotHttp",
                                std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) +
                                    std::string(200, '\0'),
                                0},
                    HostileCase{
                        "NonHexMd5",
                        "GET /secure/isAnalysised?md5=not-hex-not-hex-not-hex-not-hex!&sha1= "
                        "HTTP/1.0\r\n\r\n",
                        400},
                    HostileCase{"MissingQuery", "GET /secure/isAnalysised HTTP/1.0\r\n\r\n", 400}),
    [](const auto& param) { return std::string(param.param.name); });

// A connection over the cap is closed as soon as it is accepted; once one of those open ends,
// a new connection is served again.
TEST_F(ServerTest, ConnectionsOverTheCapAreClosedAtOnce) {
  reputation::ServerOptions options;
  // With a cap of 2, the two idle connections below take every slot; the 200 ms pause lets the
  // server accept both.
  options.maxConnections = 2;
  Start(options);
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 2; ++i)
    idle.push_back(std::make_unique<RawConnection>(port_));
  std::this_thread::sleep_for(milliseconds(200));
  RawConnection extra(port_);
  extra.Send("GET /secure/isAnalysised?md5=" + kGood + "&sha1= HTTP/1.0\r\n\r\n");
  std::string received;
  // Well before the idle limit of 1 s would free a slot.
  EXPECT_TRUE(extra.WaitClosed(milliseconds(500), &received)) << "left waiting over the cap";
  // Closed at once, with no reply written.
  EXPECT_EQ(received, "");
  // Closing the idle connections frees the slots; the pause gives the server time to notice.
  idle.clear();
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(ProgramStatus(Get(port_, "/secure/isAnalysised?md5=" + kGood + "&sha1=").body), "2");
}

// A client that trickles its request head one byte at a time never falls silent, yet is closed
// once the time to receive the head runs out, while another client is served meanwhile.
TEST_F(ServerTest, RequestHeadTricklingInIsCutOffAtTheRequestTimeout) {
  reputation::ServerOptions options;
  options.requestTimeoutSeconds = 1;  // the idle limit is 1 s too: each byte comes well within it
  Start(options);
  RawConnection drip(port_);
  ASSERT_TRUE(drip.connected());
  // The request line only, with no blank line, so the head can never be complete.
  const std::string request = "GET /secure/isAnalysised?md5=" + kGood + "&sha1= HTTP/1.1\r\n";
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  for (std::size_t i = 0; i < request.size() && !closed; ++i) {
    // One byte, then up to 300 ms of waiting for a close; each byte comes well within the 1 s idle
    // limit, so only the request timeout can end the connection before the line is sent in full.
    closed = !drip.Send(request.substr(i, 1)) || drip.WaitClosed(milliseconds(300));
    // A good client is served while the slow head is still arriving.
    if (i == 1) {
      const Reply good = Get(port_, "/secure/isAnalysised?md5=" + kBad + "&sha1=");
      EXPECT_EQ(ProgramStatus(good.body), "3");
    }
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(closed) << "still open after the whole request trickled in";
  // The close must come near the 1 s request timeout: not before 0.9 s, and well before the tens
  // of seconds the whole trickle would take.
  EXPECT_GE(took, milliseconds(900));
  EXPECT_LT(took, milliseconds(2500));
}

// A keep-alive connection gets the same time again for each of its requests.
TEST_F(ServerTest, RequestTimeoutRestartsAfterEachReply) {
  reputation::ServerOptions options;
  options.requestTimeoutSeconds = 1;
  Start(options);
  RawConnection client(port_);
  for (int i = 0; i < 3; ++i) {
    // Three gaps of 600 ms add up to 1.8 s, more than the 1 s limit, so the later requests only
    // pass if each reply restarts the timer.
    std::this_thread::sleep_for(milliseconds(600));
    ASSERT_TRUE(client.Send("GET /secure/isAnalysised?md5=" + kGood +
                            "&sha1= HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(ProgramStatus(servicetest::ParseReply(client.ReadResponse()).body), "2") << i;
  }
}

TEST_F(ServerTest, ManyClientsAtOnceAreAllAnswered) {
  constexpr int kThreads = 8;
  constexpr int kRequests = 50;
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        // (t + i) % 2 alternates bad and good within each thread and between neighbouring threads;
        // all 8 × 50 = 400 answers must be right.
        const bool bad = (t + i) % 2 == 0;
        const Reply reply =
            Get(port_, "/secure/isAnalysised?md5=" + (bad ? kBad : kGood) + "&sha1=");
        if (ProgramStatus(reply.body) == (bad ? "3" : "2"))
          ++right;
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(right.load(), kThreads * kRequests);
}

TEST(ListenAddressTest, SplitsHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    const char* port;
  };
  // IPv6 hosts come in brackets; rejected are a missing port, an empty host, unbracketed IPv6, a
  // port above 65535 and a port that is not all digits; host and port are only checked when the
  // split succeeds.
  const Case cases[] = {
      {"127.0.0.1:80", true, "127.0.0.1", "80"},
      {"[::1]:8080", true, "::1", "8080"},
      {"localhost:0", true, "localhost", "0"},
      {"127.0.0.1", false, "", ""},
      {":80", false, "", ""},
      {"::1:80", false, "", ""},
      {"host:70000", false, "", ""},
      {"host:8o", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string host;
    std::string port;
    EXPECT_EQ(reputation::SplitListenAddress(c.text, host, port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

}  // namespace
