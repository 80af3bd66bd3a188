// The program under test as a child process on a test's X server.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

class ProgramRun {
 public:
  // Starts `executable` with `arguments`, in the current environment plus `environment` (an
  // empty value removes the variable). With `stderrPath`, its standard error goes to that file.
  ProgramRun(const std::string& executable, const std::map<std::string, std::string>& environment,
             const std::string& stderrPath = {}, const std::vector<std::string>& arguments = {});
  // Kills the program if it still runs.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit code once the program has ended within `timeout`; -1000 - signal when a signal
  // ended it; nullopt while it still runs.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace e2e
