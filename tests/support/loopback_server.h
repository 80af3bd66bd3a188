// A small real HTTP server on 127.0.0.1 that a test scripts.
//
// The server listens on an ephemeral port and serves one connection at a time on its own thread.
// For each connection it reads the request head (up to and including the blank line), records
// those raw bytes, and then plays the reply scripted for that connection: exact bytes, possibly
// in pieces with pauses between them, followed by a normal close, an abortive close (reset) or a
// stall that keeps the connection open without sending anything more.
//
//   testsupport::LoopbackServer server;
//   server.Enqueue(testsupport::ServerReply::Send(testsupport::HttpResponse("HTTP/1.0 200 OK",
//   "hi")));
//   ... fetch server.Url("/path?q=1") ...
//   std::vector<std::string> heads = server.Requests();
//
// Connections beyond the scripted ones get the fallback reply (SetFallback), which makes a server
// that answers every request alike; without a fallback they are closed without a reply.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// A socket as the system names it: a descriptor on POSIX, a SOCKET on Windows.
#ifdef _WIN32
using NativeSocket = std::uintptr_t;
#else
using NativeSocket = int;
#endif

// What the server does with one connection.
struct ServerReply {
  enum class End {
    kClose,  // close normally: the peer reads every byte sent, then the end of the stream
    kReset,  // abort: the peer sees the connection reset
    kStall,  // send nothing more and keep the connection open until the peer closes it
  };
  struct Piece {
    std::chrono::milliseconds delay{0};  // pause before these bytes are sent
    std::string bytes;
  };

  std::vector<Piece> pieces;
  End end = End::kClose;
  // false: the pieces are sent as soon as the connection is accepted, without reading a request
  // (for peers that never send a request head, such as a TLS client); the recorded request is
  // then empty.
  bool waitForRequest = true;

  // `bytes` at once after the request head, then `end`.
  static ServerReply Send(std::string bytes, End end = End::kClose);
};

// "statusLine\r\nContent-Length: <size of body>\r\n" + extraHeaders + "\r\n" + body.
// extraHeaders are whole header lines, each ending in "\r\n".
std::string HttpResponse(std::string_view statusLine, std::string_view body,
                         std::string_view extraHeaders = {});

// A raw request head split into its request line and header lines (without their CR LF).
struct RequestHead {
  std::string requestLine;
  std::vector<std::string> headerLines;
};
RequestHead ParseRequestHead(std::string_view raw);

// A port on 127.0.0.1 where nothing listens right now (bound once, then released).
std::uint16_t UnusedLoopbackPort();

class LoopbackServer {
 public:
  // Starts listening; on failure the current test fails and port() is 0.
  LoopbackServer();
  // Stops the thread, ending any connection still open.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "127.0.0.1:<port>", for code that is given a host rather than a URL.
  std::string HostAndPort() const;
  // "http://127.0.0.1:<port>" + target.
  std::string Url(std::string_view target) const;

  // The reply for the next connection that has none scripted yet.
  void Enqueue(ServerReply reply);
  // The reply for every connection once the scripted ones are used up.
  void SetFallback(ServerReply reply);

  // The raw request heads received, one per connection, in the order of the connections.
  // Waits (up to a few seconds) until no connection is pending or being served, so a test may
  // call it right after its client returned.
  std::vector<std::string> Requests();
  // The connections accepted so far, after the same wait.
  std::size_t Connections();

 private:
  void Run();
  void Serve(NativeSocket connection, const ServerReply& reply);
  // Reads the request head; returns false when the server is stopping.
  bool ReadHead(NativeSocket connection, std::string& head);
  // Waits up to `timeout` (-1: without end) for `fd` to become readable; false when stopping.
  bool WaitReadable(NativeSocket fd, int timeoutMs, bool& readable);
  // Sleeps for `delay`; false when the server is stopping.
  bool Pause(std::chrono::milliseconds delay);
  void WaitIdle();
  bool ListenerHasPending() const;

  NativeSocket listener_ = static_cast<NativeSocket>(-1);
  // POSIX: a pipe whose write end wakes the serving thread to stop. Windows: the flag, which
  // the serving thread looks at between short waits.
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stopping_{false};
  std::uint16_t port_ = 0;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable idle_;
  bool busy_ = false;
  std::deque<ServerReply> script_;
  std::optional<ServerReply> fallback_;
  std::vector<std::string> requests_;
  std::size_t connections_ = 0;
};

}  // namespace testsupport
