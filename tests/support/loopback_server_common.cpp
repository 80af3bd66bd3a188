// The parts of the loopback server that are the same on every system: replies, the HTTP
// texts, the script and the records.
#include "support/loopback_server.h"

#include <utility>

namespace testsupport {

ServerReply ServerReply::Send(std::string bytes, End end) {
  ServerReply reply;
  // One piece with no delay, so Serve sends it straight after the request head without pausing.
  reply.pieces.push_back(Piece{std::chrono::milliseconds(0), std::move(bytes)});
  reply.end = end;
  return reply;
}

std::string HttpResponse(std::string_view statusLine, std::string_view body,
                         std::string_view extraHeaders) {
  std::string out(statusLine);
  // For body "hi" this adds CR LF, "Content-Length: 2" and CR LF after the status line, before
  // extraHeaders and the blank line.
  out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  out += extraHeaders;
  out += "\r\n";
  out += body;
  return out;
}

RequestHead ParseRequestHead(std::string_view raw) {
  RequestHead head;
  bool first = true;
  while (!raw.empty()) {
    std::size_t end = raw.find("\r\n");
    std::string_view line = raw.substr(0, end);
    // Without a CR LF the rest is one last line and raw ends empty; otherwise the line and its two
    // separator bytes are dropped.
    raw.remove_prefix(end == std::string_view::npos ? raw.size() : end + 2);
    if (first) {
      head.requestLine = line;
      first = false;
    } else if (line.empty()) {
      // A blank line ends the head, so any bytes after it, such as a body, are ignored.
      break;
    } else {
      head.headerLines.emplace_back(line);
    }
  }
  return head;
}

std::string LoopbackServer::HostAndPort() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::Url(std::string_view target) const {
  return "http://" + HostAndPort() + std::string(target);
}

void LoopbackServer::Enqueue(ServerReply reply) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(reply));
}

void LoopbackServer::SetFallback(ServerReply reply) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(reply);
}

std::vector<std::string> LoopbackServer::Requests() {
  // Waiting for idle first lets the copy include the connection that a client has just finished
  // with.
  WaitIdle();
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackServer::Connections() {
  WaitIdle();
  std::lock_guard lock(mutex_);
  return connections_;
}

}  // namespace testsupport
