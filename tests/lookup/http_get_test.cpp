// The rules HttpGetBytes applies before and after any client: which URLs are sent and how, what
// comes back, and how the process-wide client is made.
#include "lookup/http_get.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lookup {
namespace {

// Copies a string's bytes into a Bytes, so bodies and expected results can be written as literals.
Bytes B(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// Records what it is asked and answers with a fixed body, or throws.
class RecordingClient : public HttpClient {
 public:
  explicit RecordingClient(Bytes reply = B("reply")) : reply_(std::move(reply)) {}
  // Every call is recorded before any throw, so a test sees what was sent even when the client
  // fails.
  Bytes Get(const Text& url, const HttpLimits& limits) override {
    urls.push_back(url);
    seenLimits.push_back(limits);
    if (throwBadAlloc)
      throw std::bad_alloc();
    if (throwOther)
      throw std::runtime_error("client failed");
    return reply_;
  }
  std::vector<Text> urls;
  std::vector<HttpLimits> seenLimits;
  bool throwBadAlloc = false;
  bool throwOther = false;

 private:
  Bytes reply_;
};

struct UrlCase {
  const char* name;
  Text url;
  const char* sent;  // the URL the client gets; nullptr: the client is not asked
};

// gtest calls this to print a parameter, so a failing case is shown by its name instead of its raw
// bytes.
void PrintTo(const UrlCase& c, std::ostream* out) {
  *out << c.name;
}

class UrlRules : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlRules, SendsOnlyUsableUrlsWithoutTheirFragment) {
  const UrlCase& c = GetParam();
  RecordingClient client;
  Bytes result = HttpGetBytes(c.url, client, HttpLimits{});
  if (c.sent == nullptr) {
    // The message after << is built only when the check fails, which means urls is not empty, so
    // front() is valid there.
    EXPECT_TRUE(client.urls.empty()) << "sent: " << client.urls.front();
    EXPECT_TRUE(result.empty());
  } else {
    ASSERT_EQ(client.urls.size(), 1u);
    EXPECT_EQ(client.urls.front(), c.sent);
    EXPECT_EQ(result, B("reply"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    HttpGet, UrlRules,
    ::testing::Values(
        UrlCase{"Empty", "", nullptr}, UrlCase{"Plain", "http://h/p?q=1", "http://h/p?q=1"},
        UrlCase{"Fragment", "http://h/p?q=1#part", "http://h/p?q=1"},
        UrlCase{"FirstHashCuts", "http://h/p#a#b?c", "http://h/p"},
        UrlCase{"HashInQuery", "http://h/p?q=#1", "http://h/p?q="},
        UrlCase{"OnlyFragment", "#http://h/", nullptr},
        UrlCase{"SpaceOnlyInFragment", "http://h/p#a b", "http://h/p"},
        UrlCase{"Https", "https://h/", "https://h/"},
        UrlCase{"SchemeInCapitals", "HTTP://h/", "HTTP://h/"},
        UrlCase{"MixedCaseHttps", "hTtPs://h/", "hTtPs://h/"},
        UrlCase{"Ftp", "ftp://h/file", nullptr}, UrlCase{"File", "file:///etc/passwd", nullptr},
        UrlCase{"NoScheme", "h/p?q=1", nullptr},
        UrlCase{"SchemeWithoutSlashes", "http:h/p", nullptr},
        UrlCase{"SchemeLookalike", "httpx://h/", nullptr},
        UrlCase{"LeadingSpace", " http://h/", nullptr},
        UrlCase{"SpaceInPath", "http://h/a b", nullptr},
        UrlCase{"SpaceInQuery", "http://h/p?q=a b", nullptr},
        UrlCase{"Tab", "http://h/p?q=a\tb", nullptr},
        UrlCase{"HeaderInjection", "http://h/p\r\nX-Extra: 1", nullptr},
        UrlCase{"LineFeed", "http://h/p\nq", nullptr}, UrlCase{"Delete", "http://h/p\x7f", nullptr},
        UrlCase{"NulByte", Text("http://h/p\0q", 12), nullptr},
        UrlCase{"UnsafeButPrintable", "http://h/p?q=\"x\"<y>{z}|^`\\",
                "http://h/p?q=\"x\"<y>{z}|^`\\"},
        UrlCase{"EscapesKept", "http://h/%41%zz?q=%20", "http://h/%41%zz?q=%20"},
        UrlCase{"Gb18030Bytes", "http://h/\xc4\xe3\xba\xc3?q=\x81\x30\x81\x30",
                "http://h/\xc4\xe3\xba\xc3?q=\x81\x30\x81\x30"}),
    [](const ::testing::TestParamInfo<UrlCase>& p) { return std::string(p.param.name); });

TEST(HttpGet, ReturnsTheClientsBodyByteForByte) {
  // NUL, 0xFF, CR LF and 0x80 must come back as they are, so nothing may treat the body as text.
  const Bytes body = {'<', 0x00, 0xff, '\r', '\n', 0x80, '>'};
  RecordingClient client(body);
  EXPECT_EQ(HttpGetBytes("http://h/", client, HttpLimits{}), body);
}

TEST(HttpGet, HandsTheLimitsToTheClientAndCutsALongerBody) {
  RecordingClient client(B("0123456789"));
  HttpLimits limits;
  limits.maxBodyBytes = 4;
  limits.idleTimeout = std::chrono::milliseconds(123);
  limits.totalTimeout = std::chrono::milliseconds(456);
  // The 10-byte reply is cut to maxBodyBytes, 4, by HttpGetBytes itself, even though the client
  // was also handed the limit.
  EXPECT_EQ(HttpGetBytes("http://h/", client, limits), B("0123"));
  ASSERT_EQ(client.seenLimits.size(), 1u);
  EXPECT_EQ(client.seenLimits.front().idleTimeout.count(), 123);
  EXPECT_EQ(client.seenLimits.front().totalTimeout.count(), 456);
}

// Both std::bad_alloc and any other exception from the client end as an empty result instead of
// leaving HttpGetBytes.
TEST(HttpGet, AClientThatThrowsGivesEmpty) {
  RecordingClient outOfMemory;
  outOfMemory.throwBadAlloc = true;
  EXPECT_TRUE(HttpGetBytes("http://h/", outOfMemory, HttpLimits{}).empty());
  RecordingClient failing;
  failing.throwOther = true;
  EXPECT_TRUE(HttpGetBytes("http://h/", failing, HttpLimits{}).empty());
}

// The process-wide client, made through a factory that the tests control.
class DefaultClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory replaces how the process-wide client is made; while failuresLeft is above zero
    // it returns nullptr, and made keeps a pointer to the last client built, owned by whoever
    // receives the unique_ptr.
    SetHttpClientFactoryForTesting([this]() -> std::unique_ptr<HttpClient> {
      ++factoryCalls;
      if (failuresLeft > 0) {
        --failuresLeft;
        return nullptr;
      }
      auto client = std::make_unique<RecordingClient>();
      made = client.get();
      return client;
    });
  }
  // Resetting to an empty factory drops this lambda, which captures this fixture and so must not
  // outlive the test.
  void TearDown() override { SetHttpClientFactoryForTesting({}); }

  int factoryCalls = 0;
  int failuresLeft = 0;
  RecordingClient* made = nullptr;
};

TEST_F(DefaultClient, EmptyUrlMakesNoClientAndSendsNothing) {
  // An empty URL is refused before a client is needed, so the factory is never called.
  EXPECT_TRUE(HttpGetBytes("").empty());
  EXPECT_EQ(factoryCalls, 0);
}

TEST_F(DefaultClient, IsMadeOnceAndKept) {
  EXPECT_EQ(HttpGetBytes("http://h/1"), B("reply"));
  // The second call reuses the first client, and its "#x" fragment is cut before sending.
  EXPECT_EQ(HttpGetBytes("http://h/2#x"), B("reply"));
  EXPECT_EQ(factoryCalls, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->urls, (std::vector<Text>{"http://h/1", "http://h/2"}));
}

TEST_F(DefaultClient, AFailureToMakeItIsNotRemembered) {
  failuresLeft = 2;
  EXPECT_TRUE(HttpGetBytes("http://h/").empty());
  EXPECT_TRUE(HttpGetBytes("http://h/").empty());
  // Each nullptr from the factory gives an empty result and is not kept, so the third call asks
  // again and gets a client: three factory calls.
  EXPECT_EQ(HttpGetBytes("http://h/"), B("reply"));
  EXPECT_EQ(factoryCalls, 3);
}

TEST_F(DefaultClient, UsesTheDefaultLimits) {
  ASSERT_EQ(HttpGetBytes("http://h/"), B("reply"));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->seenLimits.size(), 1u);
  const HttpLimits& limits = made->seenLimits.front();
  EXPECT_EQ(limits.connectTimeout, std::chrono::seconds(15));
  EXPECT_EQ(limits.idleTimeout, std::chrono::seconds(30));
  EXPECT_EQ(limits.totalTimeout, std::chrono::seconds(60));
  EXPECT_EQ(limits.maxBodyBytes, 8u * 1024 * 1024);
  EXPECT_EQ(limits.maxRedirects, 20);
}

}  // namespace
}  // namespace lookup
