// Helpers of the service tests: a raw HTTP client on loopback, a child process with its output,
// and a temporary SQLite store.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store.h"

namespace servicetest {

// A TCP connection to 127.0.0.1:port that sends and receives raw bytes.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends every byte; false when the peer closed or reset the connection.
  bool Send(const std::string& bytes);
  // Reads one response (head, then a body of Content-Length bytes); empty when the connection
  // closed first or nothing came within `timeout`.
  std::string ReadResponse(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Reads until the peer closes; false when it did not close within `timeout`.
  bool WaitClosed(std::chrono::milliseconds timeout, std::string* received = nullptr);

 private:
  // Reads what is available into buffer_; false on end, error or timeout.
  bool ReadMore(std::chrono::steady_clock::time_point deadline);
  int fd_ = -1;
  std::string buffer_;
};

struct Reply {
  int status = 0;  // 0: no reply
  std::string head;
  std::string body;
};
// One GET over a fresh HTTP/1.0 connection, as the program asks.
Reply Get(std::uint16_t port, const std::string& target);
Reply ParseReply(const std::string& raw);

// The status the program shows for a reply: the text between `db_stat":` and `}]`.
std::string ProgramStatus(const std::string& body);

struct Run {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs `argv` (argv[0] a path) to its end with no standard input.
Run RunProgram(const std::vector<std::string>& argv);

void WriteText(const std::filesystem::path& path, const std::string& text);

// Opens (creating) an SQLite store; fails the test when it cannot.
std::unique_ptr<reputation::Store> OpenSqlite(const std::filesystem::path& path);

std::string Md5Of(const std::string& bytes);

}  // namespace servicetest
