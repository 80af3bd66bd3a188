// A small real HTTP server on 127.0.0.1 for the Windows tests, on Winsock.
//
// It listens on an ephemeral port and serves one connection at a time on its own thread: it
// reads the request head (up to and including the blank line), records it, and plays the reply
// scripted for that connection: bytes, possibly in pieces with pauses between them, then a
// normal close, or a stall that keeps the connection open until the peer closes it. A
// connection without a scripted reply is closed without one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wintest {

struct Reply {
  struct Piece {
    std::chrono::milliseconds delay{0};  // pause before these bytes are sent
    std::string bytes;
  };
  std::vector<Piece> pieces;
  bool stall = false;  // keep the connection open after the pieces
  // false: the pieces are sent as soon as the connection is accepted, without reading a request
  // (for a peer that sends no request head, such as a TLS client); nothing is recorded then.
  bool readRequest = true;

  static Reply Send(std::string bytes) { return Reply{{{std::chrono::milliseconds(0), bytes}}}; }
};

// "statusLine\r\nContent-Length: <size of body>\r\n" + extraHeaders + "\r\n" + body.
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

class WinsockServer {
 public:
  // Starts listening; on failure the current test fails and port() is 0.
  WinsockServer();
  ~WinsockServer();
  WinsockServer(const WinsockServer&) = delete;
  WinsockServer& operator=(const WinsockServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Url(std::string_view target) const {
    return "http://" + HostAndPort() + std::string(target);
  }

  void Enqueue(Reply reply);
  // The raw request heads received, one per connection; waits (up to a few seconds) until no
  // connection is being served.
  std::vector<std::string> Requests();

 private:
  void Run();
  void Serve(std::uintptr_t connection, const Reply& reply);
  // Waits up to `ms` for the socket to become readable; false when it did not or the server
  // is stopping.
  bool Readable(std::uintptr_t socket, int ms);
  bool Stopping();
  // Sleeps for `delay`; false when the server is stopping.
  bool Pause(std::chrono::milliseconds delay);

  std::uintptr_t listener_;
  std::uint16_t port_ = 0;
  bool started_ = false;

  std::mutex mutex_;
  std::condition_variable idle_;
  bool stopping_ = false;
  bool busy_ = false;
  std::deque<Reply> script_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace wintest
