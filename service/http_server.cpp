#include "http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "answers.h"

namespace reputation {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

std::int64_t Ticks(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// One open connection, as the sweep sees it.
struct OpenConnection {
  int fd = -1;
  // When the connection must have delivered its next request head (Clock ticks).
  std::atomic<std::int64_t> deadline{kNoDeadline};
  // The lookup reply being sent. The library serves a connection's requests one after another,
  // so the reply is sent from here without a copy, and its memory serves the next one.
  Answer reply;
};

}  // namespace

struct HttpServer::Context {
  Store* store = nullptr;
  const LiveIndex* index = nullptr;
  std::function<void(const std::string&)> accessLog;
  MHD_Response* health = nullptr;
  unsigned maxConnections = 0;
  std::chrono::nanoseconds requestTimeout{0};

  // The open connections; a connection leaves the set before the library closes its socket,
  // so the sweep, holding the mutex, only ever shuts down sockets still open.
  std::mutex connectionsMutex;
  std::unordered_set<OpenConnection*> connections;
  std::atomic<unsigned> open{0};

  std::mutex sweepMutex;
  std::condition_variable sweepWake;
  bool stopping = false;
  std::thread sweeper;

  void Rearm(OpenConnection* connection) const {
    connection->deadline.store(Ticks(Clock::now()) + requestTimeout.count(),
                               std::memory_order_relaxed);
  }

  // Shuts down the sockets of the connections past their deadline: the library then sees the
  // connection end and closes it as it closes any other.
  void Sweep() {
    const auto period = std::clamp<std::chrono::nanoseconds>(
        requestTimeout / 4, std::chrono::milliseconds(50), std::chrono::milliseconds(500));
    std::unique_lock lock(sweepMutex);
    while (!sweepWake.wait_for(lock, period, [&] { return stopping; })) {
      const std::int64_t now = Ticks(Clock::now());
      std::lock_guard connectionsLock(connectionsMutex);
      for (OpenConnection* connection : connections) {
        if (connection->deadline.load(std::memory_order_relaxed) <= now) {
          connection->deadline.store(kNoDeadline, std::memory_order_relaxed);
          shutdown(connection->fd, SHUT_RDWR);
        }
      }
    }
  }
};

namespace {

// What one request carries from its request line to its access-log line.
struct RequestLog {
  Clock::time_point start = Clock::now();
  std::string path;
  std::string method;
  // The md5 value as the client sent it, cut to 64 bytes.
  char md5[64];
  std::size_t md5Size = 0;
  const char* verdict = "";
  unsigned status = 0;
  bool headSeen = false;
};

std::string Timestamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03ldZ", now.tv_nsec / 1000000);
  return text;
}

std::string PeerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr)
    return "-";
  char host[INET6_ADDRSTRLEN] = "-";
  const sockaddr* address = info->client_addr;
  std::uint16_t port = 0;
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
    return "[" + std::string(host) + "]:" + std::to_string(port);
  }
  return "-";
}

// A value for a key=value log line: printable ASCII without spaces or quotes stays as it is,
// anything else is quoted with escapes, so one request is always one line.
std::string LogValue(std::string_view text) {
  if (text.empty())
    return "-";
  bool plain = true;
  for (const char c : text) {
    if (c <= ' ' || c > '~' || c == '"' || c == '\\')
      plain = false;
  }
  if (plain)
    return std::string(text);
  return "\"" + JsonEscape(text) + "\"";
}

// Refuses a connection over the cap at once rather than leaving it queued unaccepted.
MHD_Result OnAccept(void* cls, const sockaddr*, socklen_t) {
  const auto* context = static_cast<HttpServer::Context*>(cls);
  return context->open.load(std::memory_order_relaxed) < context->maxConnections ? MHD_YES : MHD_NO;
}

void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                  MHD_ConnectionNotificationCode code) {
  auto* context = static_cast<HttpServer::Context*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* open = new OpenConnection;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    open->fd = info ? info->connect_fd : -1;
    context->Rearm(open);
    *socketContext = open;
    context->open.fetch_add(1, std::memory_order_relaxed);
    if (open->fd >= 0) {
      std::lock_guard lock(context->connectionsMutex);
      context->connections.insert(open);
    }
    return;
  }
  auto* open = static_cast<OpenConnection*>(*socketContext);
  if (open == nullptr)
    return;
  *socketContext = nullptr;
  {
    std::lock_guard lock(context->connectionsMutex);
    context->connections.erase(open);
  }
  context->open.fetch_sub(1, std::memory_order_relaxed);
  delete open;
}

OpenConnection* OpenConnectionOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<OpenConnection*>(info->socket_context) : nullptr;
}

void* OnRequestLine(void* cls, const char* uri, MHD_Connection*) {
  const auto* context = static_cast<const HttpServer::Context*>(cls);
  auto* log = new RequestLog;
  // The texts only the log line needs are kept only when there is a log.
  if (context->accessLog) {
    const char* query = std::strchr(uri, '?');
    log->path = query ? std::string(uri, static_cast<std::size_t>(query - uri)) : uri;
  }
  return log;
}

void OnCompleted(void* cls, MHD_Connection* connection, void** requestContext,
                 MHD_RequestTerminationCode code) {
  auto* context = static_cast<HttpServer::Context*>(cls);
  auto* log = static_cast<RequestLog*>(*requestContext);
  *requestContext = nullptr;
  // The time for the next request head starts now.
  if (OpenConnection* open = OpenConnectionOf(connection))
    context->Rearm(open);
  if (log == nullptr)
    return;
  if (context->accessLog) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - log->start).count();
    std::string line = "time=" + Timestamp() + " peer=" + PeerOf(connection) +
                       " method=" + LogValue(log->method) + " path=" + LogValue(log->path);
    if (log->md5Size != 0)
      line += " md5=" + LogValue(std::string_view(log->md5, log->md5Size));
    line += " status=" + (log->status ? std::to_string(log->status) : std::string("-"));
    if (*log->verdict != '\0')
      line += " verdict=" + std::string(log->verdict);
    line += " us=" + std::to_string(micros);
    if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK)
      line += " end=aborted";
    context->accessLog(line);
  }
  delete log;
}

// Queues `answer`; a `lasting` one stays unchanged until the reply is sent and is not copied.
MHD_Result Queue(MHD_Connection* connection, RequestLog* log, const Answer& answer,
                 bool lasting = false) {
  MHD_Response* response =
      MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                      lasting ? MHD_RESPMEM_PERSISTENT : MHD_RESPMEM_MUST_COPY);
  if (response == nullptr)
    return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  if (answer.status == MHD_HTTP_METHOD_NOT_ALLOWED) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  }
  const MHD_Result queued = MHD_queue_response(connection, answer.status, response);
  MHD_destroy_response(response);
  if (log != nullptr) {
    log->status = answer.status;
    log->verdict = answer.verdict;
  }
  return queued;
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char*, std::size_t* uploadSize, void** requestContext) {
  auto* context = static_cast<HttpServer::Context*>(cls);
  auto* log = static_cast<RequestLog*>(*requestContext);
  if (log == nullptr) {
    // Every request gets its record from OnRequestLine; this one is for safety only.
    log = new RequestLog;
    *requestContext = log;
  }
  // The first call only announces the request head. A reply queued from it makes the library
  // close the connection afterwards, so the reply waits for the second call (the request is
  // then complete) and keep-alive works.
  if (!log->headSeen) {
    log->headSeen = true;
    // The head is complete: the request deadline is met.
    if (OpenConnection* open = OpenConnectionOf(connection))
      open->deadline.store(kNoDeadline, std::memory_order_relaxed);
    if (context->accessLog)
      log->method = method;
    return MHD_YES;
  }
  // No request to this service has a body: anything uploaded is read and dropped.
  if (*uploadSize != 0) {
    *uploadSize = 0;
    return MHD_YES;
  }
  const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 ||
                   std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
  const std::string_view path(url);
  if (!get)
    return Queue(connection, log, ErrorAnswer(405, "only GET is served"));
  if (path == "/secure/isAnalysised") {
    const char* md5 = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "md5");
    const char* sha1 = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "sha1");
    if (md5 != nullptr && context->accessLog) {
      log->md5Size = std::min(std::strlen(md5), sizeof log->md5);
      std::memcpy(log->md5, md5, log->md5Size);
    }
    if (OpenConnection* open = OpenConnectionOf(connection)) {
      LookupAnswer(*context->store, context->index, md5, sha1, open->reply);
      return Queue(connection, log, open->reply, true);
    }
    return Queue(connection, log, LookupAnswer(*context->store, context->index, md5, sha1));
  }
  if (path == "/healthz") {
    log->status = 200;
    return MHD_queue_response(connection, MHD_HTTP_OK, context->health);
  }
  if (path == "/")
    return Queue(connection, log, HintPageAnswer(*context->store));
  return Queue(connection, log, ErrorAnswer(404, "no such resource"));
}

void OnLibraryError(void*, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
    line.pop_back();
  std::fprintf(stderr, "chasha-reputation: http: %s\n", line.c_str());
}

}  // namespace

bool SplitListenAddress(const std::string& listen, std::string& host, std::string& port) {
  std::size_t colon;
  if (!listen.empty() && listen.front() == '[') {
    const auto close = listen.find(']');
    if (close == std::string::npos || close + 1 >= listen.size() || listen[close + 1] != ':') {
      return false;
    }
    host = listen.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = listen.rfind(':');
    if (colon == std::string::npos)
      return false;
    host = listen.substr(0, colon);
    if (host.find(':') != std::string::npos)
      return false;
  }
  port = listen.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535) {
    return false;
  }
  return true;
}

HttpServer::HttpServer(Store& store, ServerOptions options)
    : store_(store), options_(std::move(options)), context_(std::make_unique<Context>()) {
  context_->store = &store_;
  context_->index = options_.index;
  context_->accessLog = options_.accessLog;
  context_->maxConnections = options_.maxConnections < 1 ? 1 : options_.maxConnections;
  context_->requestTimeout =
      std::chrono::seconds(options_.requestTimeoutSeconds < 1 ? 1 : options_.requestTimeoutSeconds);
  static const char kOk[] = "ok\n";
  context_->health = MHD_create_response_from_buffer(sizeof kOk - 1, const_cast<char*>(kOk),
                                                     MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(context_->health, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
}

HttpServer::~HttpServer() {
  Stop();
  MHD_destroy_response(context_->health);
}

Status HttpServer::Start() {
  std::string host;
  std::string port;
  if (!SplitListenAddress(options_.listen, host, port)) {
    return Status::Error("--listen \"" + options_.listen + "\" is not ADDR:PORT");
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    return Status::Error("cannot resolve " + host + ": " + gai_strerror(rc));
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(found, freeaddrinfo);
  sockaddr_storage address{};
  std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  unsigned flags =
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG;
  if (found->ai_family == AF_INET6)
    flags |= MHD_USE_IPv6;
  const unsigned threads = options_.threads < 1 ? 1 : options_.threads;
  // The library splits its own limit evenly between the threads and stops accepting on a thread
  // that reached its share, which leaves connections waiting in the listen queue. Its limit is
  // therefore set well above the cap, which OnAccept enforces across the threads by closing
  // the connections over it.
  const unsigned libraryLimit = 2 * context_->maxConnections + threads;
  daemon_ = MHD_start_daemon(
      flags, 0, &OnAccept, context_.get(), &OnRequest, context_.get(), MHD_OPTION_EXTERNAL_LOGGER,
      &OnLibraryError, nullptr, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_THREAD_POOL_SIZE,
      threads, MHD_OPTION_CONNECTION_LIMIT, libraryLimit, MHD_OPTION_CONNECTION_TIMEOUT,
      options_.idleTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.connectionMemory,
      MHD_OPTION_LISTENING_ADDRESS_REUSE, 1, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024,
      MHD_OPTION_URI_LOG_CALLBACK, &OnRequestLine, context_.get(), MHD_OPTION_NOTIFY_COMPLETED,
      &OnCompleted, context_.get(), MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, context_.get(),
      MHD_OPTION_END);
  if (daemon_ == nullptr) {
    return Status::Error("cannot listen on " + options_.listen +
                         " (address in use, not local, or a privileged port?)");
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : 0;
  context_->stopping = false;
  context_->sweeper = std::thread([context = context_.get()] { context->Sweep(); });
  return Status::Ok();
}

void HttpServer::Stop() {
  if (daemon_ == nullptr)
    return;
  // Stop accepting first, then end the pool: the requests under way finish their replies.
  MHD_quiesce_daemon(daemon_);
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  {
    std::lock_guard lock(context_->sweepMutex);
    context_->stopping = true;
  }
  context_->sweepWake.notify_all();
  context_->sweeper.join();
}

}  // namespace reputation
