// https against a real TLS server on loopback whose certificate no trusted authority signed:
// the fetch must refuse it, while the same server answers a client that does not verify.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lookup/http_get.h"
#include "platform/http_client.h"
#include "support/fixtures.h"
#include "support/loopback_server.h"

extern char** environ;

namespace platform {
namespace {

using lookup::HttpGetBytes;

using namespace std::chrono_literals;

bool Accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// `openssl s_server -www` with a fresh self-signed certificate for 127.0.0.1.
class SelfSignedServer {
 public:
  SelfSignedServer() {
    const std::string cert = (dir_ / "cert.pem").string();
    const std::string key = (dir_ / "key.pem").string();
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      ADD_FAILURE() << "cannot make a certificate with the openssl tool";
      return;
    }
    // Another program may take the chosen port before s_server binds it; try a few ports.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
      pid_ = Start(cert, key);
    }
    if (pid_ <= 0)
      ADD_FAILURE() << "openssl s_server did not start on any of five ports";
  }
  ~SelfSignedServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SelfSignedServer(const SelfSignedServer&) = delete;
  SelfSignedServer& operator=(const SelfSignedServer&) = delete;

  bool running() const { return pid_ > 0; }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  // Starts s_server on a fresh port; its process id once it accepts, -1 when it ended early.
  pid_t Start(const std::string& cert, const std::string& key) {
    port_ = testsupport::UnusedLoopbackPort();
    std::vector<std::string> args = {
        "openssl", "s_server", "-quiet", "-www", "-accept", "127.0.0.1:" + std::to_string(port_),
        "-cert",   cert,       "-key",   key};
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) {
      ADD_FAILURE() << "cannot start openssl s_server";
      return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!Accepts(port_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    // A port taken by another program accepts too, but then s_server has ended.
    std::this_thread::sleep_for(50ms);
    if (::waitpid(pid, nullptr, WNOHANG) != 0)
      return -1;
    return pid;
  }

  testsupport::TempDir dir_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

extern "C" std::size_t Gather(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The page as a client that skips certificate checks gets it.
std::string FetchUnverified(const std::string& url) {
  std::string page;
  CURL* easy = curl_easy_init();
  if (easy == nullptr)
    return page;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Gather);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &page);
  curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return page;
}

TEST(HttpTls, AnUntrustedCertificateGivesEmpty) {
  SelfSignedServer server;
  ASSERT_TRUE(server.running());
  std::unique_ptr<HttpClient> client = MakePlatformHttpClient();
  ASSERT_NE(client, nullptr);  // also sets up libcurl for FetchUnverified

  EXPECT_NE(FetchUnverified(server.Url()).find("<HTML>"), std::string::npos)
      << "the TLS server does not answer at all";
  HttpLimits limits;
  limits.connectTimeout = 5s;
  limits.idleTimeout = 5s;
  EXPECT_TRUE(HttpGetBytes(server.Url(), *client, limits).empty());
}

}  // namespace
}  // namespace platform
