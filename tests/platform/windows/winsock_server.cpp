/*
 * A loopback HTTP server for tests, built on Winsock, that plays scripted replies. The constructor
 * makes sure Winsock is started, binds a system-chosen loopback port, and starts a thread that
 * runs Run. Run accepts one connection at a time and takes the next queued Reply under the mutex.
 * Serve then reads and records the request head, sends the pieces, and drains the connection.
 * busy_ and the idle_ condition let Requests wait until the current connection is finished. The
 * polling loops check stopping_, so the destructor can join the thread within about one poll
 * period.
 */
#include "winsock_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

namespace wintest {
namespace {

// Serve reads until this blank line appears and records the head up to and including it.
constexpr std::string_view kHeadEnd = "\r\n\r\n";
// How long a normal close waits for the peer to close its side after the last byte.
constexpr auto kDrain = std::chrono::seconds(2);
// How often the serving thread looks whether it should stop.
constexpr int kPollMs = 20;

// Winsock for the lifetime of the object.
class WinsockScope {
 public:
  WinsockScope() {
    WSADATA data{};
    ok_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockScope() {
    if (ok_)
      ::WSACleanup();
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// A function-local static: Winsock is started on first use, shared by every server and
// UnusedLoopbackPort, and cleaned up at program exit.
WinsockScope& Winsock() {
  static WinsockScope scope;
  return scope;
}

// sin_port stays 0 so the system picks a port, and getsockname reads the chosen one back into
// `port`. On any failure the socket is closed, INVALID_SOCKET is returned and `port` is left as it
// was.
SOCKET ListenOnLoopback(std::uint16_t& port) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET)
    return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 16) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  port = ntohs(address.sin_port);
  return s;
}

// send may take fewer bytes than offered, so it loops over the rest. A result of 0 or SOCKET_ERROR
// returns false.
bool SendAll(SOCKET s, std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent = ::send(s, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

// E.g. statusLine "HTTP/1.0 200 OK" and body "abc" give "HTTP/1.0 200 OK\r\nContent-Length:
// 3\r\n\r\nabc". Each extra header must end in its own CR LF.
std::string HttpResponse(std::string_view statusLine, std::string_view body,
                         std::string_view extraHeaders) {
  std::string out(statusLine);
  out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  out += extraHeaders;
  out += "\r\n";
  out += body;
  return out;
}

// The first line is the request line even if empty. Parsing stops at the next empty line, and a
// last line without CR LF is taken whole.
RequestHead ParseRequestHead(std::string_view raw) {
  RequestHead head;
  bool first = true;
  while (!raw.empty()) {
    const std::size_t end = raw.find("\r\n");
    const std::string_view line = raw.substr(0, end);
    raw.remove_prefix(end == std::string_view::npos ? raw.size() : end + 2);
    if (first) {
      head.requestLine = line;
      first = false;
    } else if (line.empty()) {
      break;
    } else {
      head.headerLines.emplace_back(line);
    }
  }
  return head;
}

// Returns 0 when Winsock or the listen fails. The port is free only once the socket closes, so
// nothing keeps another socket from taking it later.
std::uint16_t UnusedLoopbackPort() {
  if (!Winsock().ok())
    return 0;
  std::uint16_t port = 0;
  SOCKET s = ListenOnLoopback(port);
  if (s != INVALID_SOCKET)
    ::closesocket(s);
  return port;
}

// On failure no thread is started, so the destructor has nothing to join.
WinsockServer::WinsockServer() : listener_(INVALID_SOCKET) {
  if (!Winsock().ok()) {
    ADD_FAILURE() << "Winsock cannot be started";
    return;
  }
  listener_ = ListenOnLoopback(port_);
  if (listener_ == INVALID_SOCKET) {
    ADD_FAILURE() << "cannot listen on 127.0.0.1";
    port_ = 0;
    return;
  }
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

// stopping_ is set under the mutex so the polling loops see it. The join happens before the
// listener is closed, so the thread never polls a closed socket.
WinsockServer::~WinsockServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable())
    thread_.join();
  if (listener_ != INVALID_SOCKET)
    ::closesocket(listener_);
}

void WinsockServer::Enqueue(Reply reply) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(reply));
}

std::vector<std::string> WinsockServer::Requests() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::unique_lock lock(mutex_);
  // After the 5 s deadline, whatever was recorded is returned even if a connection is still being
  // served.
  idle_.wait_until(lock, deadline, [this] { return !busy_; });
  return requests_;
}

bool WinsockServer::Stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

// A negative ms waits until readable or stopping. Each select waits at most kPollMs, so a stop is
// seen within about 20 ms; ms 10000 allows up to 500 rounds.
bool WinsockServer::Readable(std::uintptr_t socket, int ms) {
  for (int waited = 0; ms < 0 || waited < ms; waited += kPollMs) {
    if (Stopping())
      return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(socket), &set);
    timeval wait{0, kPollMs * 1000};
    if (::select(0, &set, nullptr, nullptr, &wait) > 0)
      return true;
  }
  return false;
}

// A zero delay returns true without sleeping. Otherwise it sleeps in 10 ms steps so a stop cuts
// the pause short.
bool WinsockServer::Pause(std::chrono::milliseconds delay) {
  const auto until = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < until) {
    if (Stopping())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void WinsockServer::Run() {
  // Readable with -1 returns false only when stopping, which ends the loop. A failed accept is
  // skipped.
  while (Readable(listener_, -1)) {
    const SOCKET connection = ::accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
    if (connection == INVALID_SOCKET)
      continue;
    // Without a scripted reply the connection is closed at once.
    Reply reply;
    bool scripted = false;
    {
      std::lock_guard lock(mutex_);
      // busy_ is set before the script is taken, so Requests also waits for a connection that has
      // no scripted reply.
      busy_ = true;
      if (!script_.empty()) {
        reply = std::move(script_.front());
        script_.pop_front();
        scripted = true;
      }
    }
    if (scripted)
      Serve(connection, reply);
    ::closesocket(connection);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

void WinsockServer::Serve(std::uintptr_t connection, const Reply& reply) {
  const SOCKET s = static_cast<SOCKET>(connection);
  std::string head;
  char buffer[4096];
  // Reads until the blank line, 10 s without data, or the peer closing. The head may include body
  // bytes past the blank line; these are cut off when it is recorded, while an incomplete head is
  // stored whole.
  while (reply.readRequest && head.find(kHeadEnd) == std::string::npos) {
    if (!Readable(connection, 10'000))
      break;
    const int got = ::recv(s, buffer, sizeof buffer, 0);
    if (got <= 0)
      break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  if (reply.readRequest) {
    std::lock_guard lock(mutex_);
    const std::size_t end = head.find(kHeadEnd);
    requests_.push_back(end == std::string::npos ? head : head.substr(0, end + kHeadEnd.size()));
  }
  for (const Reply::Piece& piece : reply.pieces) {
    // A stop during a pause or a failed send abandons the rest, and Run closes the connection.
    if (!Pause(piece.delay) || !SendAll(s, piece.bytes))
      return;
  }
  // Sending FIN marks the end of the reply, which a client reading a body without Content-Length
  // needs.
  if (!reply.stall)
    ::shutdown(s, SD_SEND);
  // Wait for the peer to close its side (always for a stall, a while for a close).
  const auto until = std::chrono::steady_clock::now() + kDrain;
  // A stall loops until the peer closes or the server stops; a normal close waits at most kDrain.
  // A recv of 0 or less means the peer closed, and any data read here is discarded.
  while (!Stopping() && (reply.stall || std::chrono::steady_clock::now() < until)) {
    if (!Readable(connection, kPollMs))
      continue;
    if (::recv(s, buffer, sizeof buffer, 0) <= 0)
      return;
  }
}

}  // namespace wintest
