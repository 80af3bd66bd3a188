// A chasha-reputation "serve" process on 127.0.0.1 with an ephemeral port, for tests that need
// the real service rather than a scripted stand-in.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace testsupport {

class ServiceProcess {
 public:
  // Starts `binary serve --db db --listen 127.0.0.1:0`, access log to `logPath`, and waits up
  // to 5 s for the port it reports; port() stays 0 when it did not start.
  ServiceProcess(const std::string& binary, const std::string& db, const std::string& logPath);
  // Kills the process if it still runs.
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  std::uint16_t port() const { return port_; }
  // What the process wrote to standard error so far.
  std::string Err() const;
  // Sends SIGTERM and returns the exit code; -1 when it still runs after 5 s.
  int Terminate();

 private:
  pid_t pid_ = 0;
  std::uint16_t port_ = 0;
  std::string errPath_;
};

}  // namespace testsupport
