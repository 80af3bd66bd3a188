// The loopback server on Winsock. The serving thread waits in short steps and looks at the
// stop flag between them (Winsock has no pipe to wake a select with).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "support/loopback_server.h"

namespace testsupport {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
// How long a normal close waits for the peer to close its side after the last byte.
constexpr int kDrainMs = 2000;
// How long Requests() and Connections() wait for the server to become idle.
constexpr auto kIdleWait = std::chrono::seconds(5);
// The step of every wait of the serving thread.
constexpr int kStepMs = 20;

// Winsock for the rest of the program, started on first use.
bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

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

bool SendAll(SOCKET s, std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent = ::send(s, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool ReadableNow(SOCKET s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait{0, ms * 1000};
  return ::select(0, &set, nullptr, nullptr, &wait) > 0;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  if (!WinsockStarted()) {
    ADD_FAILURE() << "loopback server: Winsock cannot be started";
    return;
  }
  const SOCKET listener = ListenOnLoopback(port_);
  if (listener == INVALID_SOCKET) {
    ADD_FAILURE() << "loopback server: cannot listen on 127.0.0.1";
    port_ = 0;
    return;
  }
  listener_ = listener;
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  if (thread_.joinable())
    thread_.join();
  if (listener_ != INVALID_SOCKET)
    ::closesocket(listener_);
}

bool LoopbackServer::ListenerHasPending() const {
  return ReadableNow(listener_, 0);
}

void LoopbackServer::WaitIdle() {
  if (listener_ == INVALID_SOCKET)
    return;
  const auto deadline = std::chrono::steady_clock::now() + kIdleWait;
  std::unique_lock lock(mutex_);
  // The server thread accepts under the mutex, so while it is held a connection is either
  // still pending on the listener or already counted and marked busy.
  while ((busy_ || ListenerHasPending()) && std::chrono::steady_clock::now() < deadline) {
    idle_.wait_for(lock, std::chrono::milliseconds(5));
  }
}

bool LoopbackServer::WaitReadable(NativeSocket fd, int timeoutMs, bool& readable) {
  readable = false;
  for (int waited = 0; timeoutMs < 0 || waited < timeoutMs; waited += kStepMs) {
    if (stopping_)
      return false;
    if (ReadableNow(fd, kStepMs)) {
      readable = true;
      return true;
    }
  }
  return !stopping_;
}

bool LoopbackServer::Pause(std::chrono::milliseconds delay) {
  const auto until = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !stopping_;
}

void LoopbackServer::Run() {
  for (;;) {
    bool readable = false;
    if (!WaitReadable(listener_, -1, readable))
      return;
    if (!readable)
      continue;
    std::unique_lock lock(mutex_);
    const SOCKET connection = ::accept(listener_, nullptr, nullptr);
    if (connection == INVALID_SOCKET)
      continue;
    ++connections_;
    busy_ = true;
    std::optional<ServerReply> reply;
    if (!script_.empty()) {
      reply = std::move(script_.front());
      script_.pop_front();
    } else if (fallback_) {
      reply = *fallback_;
    }
    lock.unlock();

    // A connection without a reply is closed at once: WinINet tries a failed TLS handshake
    // again on new connections, and each would otherwise wait out the drain.
    if (reply) {
      Serve(connection, *reply);
    } else {
      std::lock_guard recordLock(mutex_);
      requests_.emplace_back();
    }
    ::closesocket(connection);

    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

bool LoopbackServer::ReadHead(NativeSocket connection, std::string& head) {
  char buffer[4096];
  while (head.find(kHeadEnd) == std::string::npos) {
    bool readable = false;
    if (!WaitReadable(connection, -1, readable))
      return false;
    const int got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0)
      break;  // the peer closed or failed before the head was complete
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void LoopbackServer::Serve(NativeSocket connection, const ServerReply& reply) {
  std::string head;
  const bool running = !reply.waitForRequest || ReadHead(connection, head);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
  }
  if (!running)
    return;

  for (const ServerReply::Piece& piece : reply.pieces) {
    if (piece.delay.count() > 0 && !Pause(piece.delay))
      return;
    if (!SendAll(connection, piece.bytes))
      return;
  }

  char buffer[4096];
  switch (reply.end) {
    case ServerReply::End::kReset: {
      linger abortive{1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
                   sizeof abortive);
      return;
    }
    case ServerReply::End::kClose:
    case ServerReply::End::kStall: {
      // A normal close first ends our side, then waits for the peer to close, so the peer reads
      // all bytes before the socket goes away. A stall only waits for the peer.
      if (reply.end == ServerReply::End::kClose)
        ::shutdown(connection, SD_SEND);
      const int waitMs = reply.end == ServerReply::End::kClose ? kDrainMs : -1;
      for (;;) {
        bool readable = false;
        if (!WaitReadable(connection, waitMs, readable) || !readable)
          return;
        if (::recv(connection, buffer, sizeof buffer, 0) <= 0)
          return;
      }
    }
  }
}

std::uint16_t UnusedLoopbackPort() {
  if (!WinsockStarted())
    return 0;
  std::uint16_t port = 0;
  const SOCKET s = ListenOnLoopback(port);
  if (s != INVALID_SOCKET)
    ::closesocket(s);
  return port;
}

}  // namespace testsupport
