/*
 * Drives the program under test from outside. RawConnection keeps one loopback TCP socket and one
 * byte buffer that both ReadResponse and WaitClosed fill, so bytes that arrive after one response
 * stay there for the next call. Get sends a single HTTP/1.0 request over a fresh connection, and
 * ParseReply splits the raw answer into status, head and body. RunProgram spawns a child whose
 * output is captured in temporary files. WriteText, OpenSqlite and Md5Of prepare files, stores and
 * digests for the tests.
 */
#include "service_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "hex.h"

// posix_spawn below passes the current environment to the child through this.
extern char** environ;

namespace servicetest {

using Clock = std::chrono::steady_clock;

RawConnection::RawConnection(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect leaves fd_ at -1, so connected() reports false.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0)
    ::close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, and send may take
    // fewer bytes than asked, hence the loop.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool RawConnection::ReadMore(Clock::time_point deadline) {
  // The time left is recomputed on each call, so repeated reads share one deadline instead of each
  // getting the full timeout.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0)
    return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
    return false;
  char chunk[16384];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n <= 0)
    return false;
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::string RawConnection::ReadResponse(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::size_t headEnd;
  // Bytes buffered by an earlier read count too, so a response that arrived with the previous one
  // is found without reading.
  while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!ReadMore(deadline))
      return {};
  }
  std::size_t length = 0;
  const std::string head = buffer_.substr(0, headEnd);
  // Only these two spellings match, and a later match overwrites an earlier one; a head with
  // neither gives length 0.
  for (const char* key : {"Content-Length: ", "content-length: "}) {
    if (const auto at = head.find(key); at != std::string::npos) {
      length = std::stoul(head.substr(at + std::strlen(key)));
    }
  }
  // Example: a head ending at offset 100 with Content-Length: 20 needs 124 bytes, the 4 being the
  // blank line.
  while (buffer_.size() < headEnd + 4 + length) {
    if (!ReadMore(deadline))
      return {};
  }
  std::string response = buffer_.substr(0, headEnd + 4 + length);
  // Bytes past this response stay in buffer_ for the next ReadResponse or WaitClosed.
  buffer_.erase(0, headEnd + 4 + length);
  return response;
}

bool RawConnection::WaitClosed(std::chrono::milliseconds timeout, std::string* received) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      return false;
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    // recv returning 0 is the peer's close; an error also ends the loop and counts as closed.
    if (n <= 0)
      break;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
  // received gets everything still buffered, including bytes left over from earlier reads.
  if (received != nullptr)
    *received = buffer_;
  return true;
}

Reply ParseReply(const std::string& raw) {
  Reply reply;
  const auto headEnd = raw.find("\r\n\r\n");
  // 12 bytes cover a status line up to its code, as in "HTTP/1.1 200"; shorter or headless input
  // leaves status 0.
  if (raw.size() < 12 || headEnd == std::string::npos)
    return reply;
  // The code sits at offsets 9 to 11, after the 8-byte version and a space.
  reply.status = std::atoi(raw.substr(9, 3).c_str());
  reply.head = raw.substr(0, headEnd);
  reply.body = raw.substr(headEnd + 4);
  return reply;
}

Reply Get(std::uint16_t port, const std::string& target) {
  RawConnection connection(port);
  EXPECT_TRUE(connection.connected());
  // When the connection failed, the request is still attempted, ReadResponse comes back empty, and
  // the reply has status 0.
  connection.Send("GET " + target + " HTTP/1.0\r\nHost: localhost\r\nAccept: */*\r\n\r\n");
  return ParseReply(connection.ReadResponse());
}

std::string ProgramStatus(const std::string& body) {
  const std::string marker = "db_stat\":";
  const auto start = body.find(marker);
  if (start == std::string::npos)
    return {};
  // The text ends at the first }] after the marker; a missing marker or end gives an empty string.
  const auto end = body.find("}]", start + marker.size());
  if (end == std::string::npos)
    return {};
  return body.substr(start + marker.size(), end - start - marker.size());
}

Run RunProgram(const std::vector<std::string>& argv) {
  Run run;
  char outPath[] = "/tmp/chasha-run-out-XXXXXX";
  char errPath[] = "/tmp/chasha-run-err-XXXXXX";
  const int out = mkstemp(outPath);
  const int err = mkstemp(errPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, descriptor 0 reads /dev/null, and 1 and 2 become the two temporary files.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // args[0] is taken as a path with no PATH search; the pointers in args stay valid because argv
  // outlives the spawn.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports 128 plus the signal number; a failed spawn leaves exitCode
    // at -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The files are read by path only after waitpid, so they hold everything the child wrote.
  const auto slurp = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  run.out = slurp(outPath);
  run.err = slurp(errPath);
  ::close(out);
  ::close(err);
  ::unlink(outPath);
  ::unlink(errPath);
  return run;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

std::unique_ptr<reputation::Store> OpenSqlite(const std::filesystem::path& path) {
  std::unique_ptr<reputation::Store> store;
  const reputation::Status status =
      reputation::OpenStore("sqlite:" + path.string(), reputation::StoreOptions{2}, store);
  EXPECT_TRUE(status.ok) << status.message;
  return store;
}

std::string Md5Of(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  return reputation::ToHex(digest, length);
}

}  // namespace servicetest
