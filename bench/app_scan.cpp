// The scan's round trip against a reputation stand-in on loopback: the whole scan handler
// (request, reply, status, verdict sentence and icon written to the window) against a bare
// libcurl GET of the same URL, in the same run.
//
//   build/default/bench/bench_app_scan
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/default_media.h"
#include "app/handlers/handle_scan_click.h"
#include "lookup/http_get.h"
#include "platform/null/null_ports.h"
#include "window/main_window.h"

namespace {

// Answers every request on 127.0.0.1 with one fixed reply and closes the connection.
class StandIn {
 public:
  // Binds to loopback with port 0 (addr is zero-initialised), so the kernel picks a free port,
  // which getsockname then reads back into port_; the thread starts last, once listener_ and port_
  // are set.
  StandIn() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  // stop_ is set before the shutdown so that when the blocked accept wakes with an error, Run sees
  // the flag and returns instead of looping; join then cannot hang.
  ~StandIn() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void Run() {
    // Content-Length is taken from the body's size, and Connection: close matches closing the
    // socket after every reply.
    const std::string body = R"([{"md5":"0123456789abcdef0123456789abcdef","db_stat":2}])";
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    while (!stop_) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0)
        continue;
      std::string head;
      char buf[2048];
      // Reads until the blank line that ends the request's headers, or until the peer closes or
      // fails, so the reply goes out only after the request arrived; any request body is ignored.
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0)
          break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      (void)!::write(c, reply.data(), reply.size());
      ::close(c);
    }
  }
  int listener_ = -1;
  std::uint16_t port_ = 0;
  // Atomic because the destructor writes it on one thread while Run reads it on the server thread.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A function-local static: all three benchmarks share one server, started on first use and stopped
// at program exit.
StandIn& Server() {
  static StandIn server;
  return server;
}

void BM_ScanClick(benchmark::State& state) {
  platform::null::RecordingPorts ports;
  window::MainWindow mainWindow(ports, {}, app::DefaultPictureMedia());
  if (!mainWindow.Load()) {
    state.SkipWithError("window not built");
    return;
  }
  // The host is built once, outside the timed loop, so only the handler is measured.
  const Text host = Server().host();
  for (auto _ : state)
    app::HandleScanClick(host, ports);
}
// Real time, because most of each iteration waits on the server thread, which the calling thread's
// CPU time would not count.
BENCHMARK(BM_ScanClick)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HttpGetBytes(benchmark::State& state) {
  const Text url = app::ReputationQueryUrl(Server().host(), "");
  for (auto _ : state)
    benchmark::DoNotOptimize(lookup::HttpGetBytes(url));
}
BENCHMARK(BM_HttpGetBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Returning the full count tells libcurl that every byte was taken; a smaller value would make it
// abort the transfer.
size_t Discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

void BM_BareCurlGet(benchmark::State& state) {
  const std::string url = app::ReputationQueryUrl(Server().host(), "");
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
  }
}
BENCHMARK(BM_BareCurlGet)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
