// libcrypto and libcurl, loaded when the first digest or fetch needs them: a library that is
// missing, or lacks a function, makes the digest or the fetch fail as a value.
#include <gtest/gtest.h>

#include <string>

#include "lookup/http_get.h"
#include "platform/posix/http_client_curl.h"
#include "platform/posix/libcrypto.h"
#include "platform/posix/libcurl.h"
#include "platform/posix/md5_openssl.h"
#include "support/loopback_server.h"
#include "support/scoped_env.h"

namespace platform::posix {
namespace {

constexpr const char* kAbsentLibrary = "libchasha-absent.so.0";
// Present wherever the program runs (Qt needs it), and holds none of the functions looked for.
constexpr const char* kUnrelatedLibrary = "libz.so.1";

std::string Hex(const Md5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : digest) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(RunTimeLibraries, AreNullWhenMissingOrLackingAFunction) {
  EXPECT_EQ(SharedLibrary::Open(kAbsentLibrary), nullptr);
  for (const char* soname : {kAbsentLibrary, kUnrelatedLibrary}) {
    SCOPED_TRACE(soname);
    EXPECT_EQ(LoadLibCrypto(soname), nullptr);
    EXPECT_EQ(LoadLibCurl(soname), nullptr);
  }
  const auto unrelated = SharedLibrary::Open(kUnrelatedLibrary);
  ASSERT_NE(unrelated, nullptr);
  void (*function)() = nullptr;
  EXPECT_FALSE(unrelated->Bind(function, "EVP_md5"));
  EXPECT_EQ(function, nullptr);
}

TEST(RunTimeLibraries, TheSystemsOnesLoadWithEveryFunction) {
  ASSERT_NE(ProcessLibCrypto(), nullptr);
  ASSERT_NE(ProcessLibCurl(), nullptr);
  // Loaded once and kept.
  EXPECT_EQ(ProcessLibCrypto(), ProcessLibCrypto());
  EXPECT_EQ(ProcessLibCurl(), ProcessLibCurl());
}

TEST(EvpMd5, DigestsThroughTheLoadedLibrary) {
  EvpMd5 md5(LoadLibCrypto(kLibCryptoSoname));
  EXPECT_TRUE(md5.Update(BytesOf("ab")));
  EXPECT_TRUE(md5.Update(BytesOf("c")));
  const std::optional<Md5Digest> digest = md5.Finish();
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(Hex(*digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(EvpMd5, FailsAsAValueWithoutTheLibrary) {
  EvpMd5 md5(LoadLibCrypto(kAbsentLibrary));
  EXPECT_FALSE(md5.Update(BytesOf("abc")));
  EXPECT_EQ(md5.Finish(), std::nullopt);

  EvpMd5 nothingAdded(nullptr);
  EXPECT_EQ(nothingAdded.Finish(), std::nullopt) << "not even the digest of empty input";
}

TEST(CurlHttpClient, NoClientWithoutTheLibrary) {
  EXPECT_EQ(MakeCurlHttpClient(nullptr), nullptr);
  EXPECT_EQ(MakeCurlHttpClient(LoadLibCurl(kAbsentLibrary)), nullptr);
}

// The fetch as the program makes it: without libcurl nothing is sent and the body is empty.
TEST(CurlHttpClient, FetchWithoutTheLibraryIsEmptyAndSendsNothing) {
  // Loopback requests must not be diverted to a proxy of the machine running the tests.
  const testsupport::ScopedEnv noHttpProxy{"http_proxy", nullptr};
  const testsupport::ScopedEnv noAllProxy{"all_proxy", nullptr};
  const testsupport::ScopedEnv noAllProxyUpper{"ALL_PROXY", nullptr};
  testsupport::LoopbackServer server;
  ASSERT_NE(server.port(), 0);
  const std::string reply = "{\"db_stat\":2}]";
  server.SetFallback(
      testsupport::ServerReply::Send(testsupport::HttpResponse("HTTP/1.0 200 OK", reply)));
  struct RestoreClient {
    ~RestoreClient() { lookup::SetHttpClientFactoryForTesting({}); }
  } restore;

  int attempts = 0;
  lookup::SetHttpClientFactoryForTesting([&attempts] {
    ++attempts;
    return MakeCurlHttpClient(LoadLibCurl(kAbsentLibrary));
  });
  EXPECT_TRUE(lookup::HttpGetBytes(server.Url("/q")).empty());
  EXPECT_TRUE(lookup::HttpGetBytes(server.Url("/q")).empty());
  EXPECT_EQ(attempts, 2) << "a library that was missing is looked for again at the next fetch";
  EXPECT_EQ(server.Connections(), 0u);

  // The same fetch through the system's libcurl reaches the server.
  lookup::SetHttpClientFactoryForTesting({});
  const Bytes body = lookup::HttpGetBytes(server.Url("/q"));
  EXPECT_EQ(std::string(body.begin(), body.end()), reply);
}

}  // namespace
}  // namespace platform::posix
