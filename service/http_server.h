// The service's HTTP side, on GNU libmicrohttpd: a thread pool behind one listening socket,
// with a cap on connections (a connection over it is closed as soon as it is accepted), a time
// limit per idle connection, a time limit to receive each request head (however slowly its
// bytes trickle in) and a memory limit per connection that bounds the request line and the
// headers. Every request leaves one access-log
// line of key=value pairs.
//
//   GET /secure/isAnalysised?md5=..&sha1=..  the lookup (answers.h)
//   GET /                                    the hint page
//   GET /healthz                             "ok": the HTTP layer alone, for load balancers
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "store.h"

struct MHD_Daemon;

namespace reputation {

class LiveIndex;

struct ServerOptions {
  std::string listen = "127.0.0.1:8080";  // ADDR:PORT, [IPv6]:PORT; port 0 picks a free one
  unsigned threads = 4;
  unsigned maxConnections = 1024;
  unsigned idleTimeoutSeconds = 15;
  // A connection must deliver each complete request head within this long of its accept or of
  // its previous reply, or it is closed.
  unsigned requestTimeoutSeconds = 10;
  // Memory per connection; the request line and headers must fit in about half of it.
  std::size_t connectionMemory = 16 * 1024;
  // Where access-log lines go; empty: nowhere.
  std::function<void(const std::string&)> accessLog;
  // The in-memory index lookups try first (null: every lookup asks the store). It must outlive
  // the server.
  const LiveIndex* index = nullptr;
};

class HttpServer {
 public:
  HttpServer(Store& store, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts serving on the pool's threads.
  Status Start();
  // The port bound (useful after port 0).
  std::uint16_t port() const { return port_; }
  // Stops accepting, finishes the requests under way and closes every connection.
  void Stop();

  struct Context;

 private:
  Store& store_;
  ServerOptions options_;
  MHD_Daemon* daemon_ = nullptr;
  std::uint16_t port_ = 0;
  std::unique_ptr<Context> context_;
};

// Splits "ADDR:PORT" / "[ADDR]:PORT"; false for anything else.
bool SplitListenAddress(const std::string& listen, std::string& host, std::string& port);

}  // namespace reputation
