/*
 * Runs the program under test as a child process and tracks when it ends. The constructor forks a
 * child, which redirects standard error, adjusts its environment and calls execv. WaitExit polls
 * waitpid and keeps the first exit code it reaps. The destructor kills and reaps only a child that
 * has no kept code.
 */
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace e2e {

ProgramRun::ProgramRun(const std::string& executable,
                       const std::map<std::string, std::string>& environment,
                       const std::string& stderrPath, const std::vector<std::string>& arguments) {
  // Built before the fork: the child only sets variables and executes.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // If fork fails, pid_ is -1, so started() is false and WaitExit returns nullopt at once.
  pid_ = fork();
  if (pid_ == 0) {
    if (!stderrPath.empty()) {
      const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        dup2(fd, STDERR_FILENO);
        close(fd);
      }
    }
    for (const auto& [name, value] : environment) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    execv(executable.c_str(), argv.data());
    // 127 is the exit code when execv fails; _exit leaves the copied process without running the
    // parent's exit handlers.
    _exit(127);
  }
}

ProgramRun::~ProgramRun() {
  // Once WaitExit has reaped the child, its pid may already belong to another process, so it is
  // not signalled again.
  if (pid_ > 0 && !exitCode_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::optional<int> ProgramRun::WaitExit(std::chrono::milliseconds timeout) {
  if (exitCode_ || pid_ <= 0) {
    return exitCode_;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // For example, a child ended by SIGKILL (9) yields -1009.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
      return exitCode_;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace e2e
