// The loopback server on POSIX sockets, woken to stop through a pipe.
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace testsupport {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
// How long a normal close waits for the peer to close its side after the last byte.
constexpr int kDrainMs = 2000;
// How long Requests() and Connections() wait for the server to become idle.
constexpr auto kIdleWait = std::chrono::seconds(5);

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "loopback server: pipe failed";
    return;
  }
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];

  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "loopback server: cannot listen on 127.0.0.1";
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  if (wakeWrite_ >= 0) {
    char byte = 1;
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  if (thread_.joinable())
    thread_.join();
  for (int fd : {listener_, wakeRead_, wakeWrite_}) {
    if (fd >= 0)
      ::close(fd);
  }
}

bool LoopbackServer::ListenerHasPending() const {
  pollfd probe{listener_, POLLIN, 0};
  return ::poll(&probe, 1, 0) > 0 && (probe.revents & POLLIN) != 0;
}

void LoopbackServer::WaitIdle() {
  if (listener_ < 0)
    return;
  const auto deadline = std::chrono::steady_clock::now() + kIdleWait;
  std::unique_lock lock(mutex_);
  // The server thread accepts under the mutex, so while it is held a connection is either
  // still pending on the listener or already counted and marked busy.
  while ((busy_ || ListenerHasPending()) && std::chrono::steady_clock::now() < deadline) {
    idle_.wait_for(lock, std::chrono::milliseconds(5));
  }
}

bool LoopbackServer::WaitReadable(int fd, int timeoutMs, bool& readable) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(fds, 2, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (fds[1].revents != 0)
    return false;
  readable = ready > 0 && fds[0].revents != 0;
  return true;
}

bool LoopbackServer::Pause(std::chrono::milliseconds delay) {
  // Waits on the wake pipe only: data from the peer must not cut the pause short.
  pollfd wake{wakeRead_, POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + delay;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return true;
    int ready = ::poll(&wake, 1, static_cast<int>(left.count()));
    if (ready > 0)
      return false;
  }
}

void LoopbackServer::Run() {
  for (;;) {
    bool readable = false;
    if (!WaitReadable(listener_, -1, readable))
      return;
    if (!readable)
      continue;
    std::unique_lock lock(mutex_);
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
      continue;
    ++connections_;
    busy_ = true;
    ServerReply reply;
    if (!script_.empty()) {
      reply = std::move(script_.front());
      script_.pop_front();
    } else if (fallback_) {
      reply = *fallback_;
    }
    lock.unlock();

    Serve(connection, reply);
    ::close(connection);

    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

bool LoopbackServer::ReadHead(int connection, std::string& head) {
  char buffer[4096];
  while (head.find(kHeadEnd) == std::string::npos) {
    bool readable = false;
    if (!WaitReadable(connection, -1, readable))
      return false;
    ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;  // the peer closed or failed before the head was complete
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void LoopbackServer::Serve(int connection, const ServerReply& reply) {
  std::string head;
  bool running = !reply.waitForRequest || ReadHead(connection, head);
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
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
      return;
    }
    case ServerReply::End::kClose:
    case ServerReply::End::kStall: {
      // A normal close first ends our side, then waits for the peer to close, so the peer reads
      // all bytes before the socket goes away. A stall only waits for the peer.
      if (reply.end == ServerReply::End::kClose)
        ::shutdown(connection, SHUT_WR);
      const int waitMs = reply.end == ServerReply::End::kClose ? kDrainMs : -1;
      for (;;) {
        bool readable = false;
        if (!WaitReadable(connection, waitMs, readable) || !readable)
          return;
        ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
          continue;
        if (got <= 0)
          return;
      }
    }
  }
}

std::uint16_t UnusedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace testsupport
