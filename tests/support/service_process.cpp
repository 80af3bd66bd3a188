/*
 * Launches the service binary with posix_spawn, with standard input from /dev/null, standard
 * output to the log path and standard error to a ".err" file beside it. It then rereads that error
 * file until it shows "port N", which gives the port. Terminate sends SIGTERM and reaps the child,
 * clearing pid_ so the destructor does not signal it again. Otherwise the destructor kills and
 * reaps the child with SIGKILL.
 */
#include "support/service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

ServiceProcess::ServiceProcess(const std::string& binary, const std::string& db,
                               const std::string& logPath)
    : errPath_(logPath + ".err") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> args{binary, "serve", "--db", db, "--listen", "127.0.0.1:0"};
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  // On a failed spawn pid_ is 0, so the port loop never runs and port() stays 0.
  if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
  const std::regex serving("port ([0-9]+)");
  // 200 tries at 25 ms each make the 5 s limit; the loop ends as soon as a port is parsed.
  for (int i = 0; i < 200 && pid_ > 0 && port_ == 0; ++i) {
    std::smatch match;
    const std::string err = Err();
    if (std::regex_search(err, match, serving)) {
      port_ = static_cast<std::uint16_t>(std::stoi(match[1]));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string ServiceProcess::Err() const {
  std::ifstream in(errPath_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int ServiceProcess::Terminate() {
  if (pid_ <= 0)
    return -1;
  kill(pid_, SIGTERM);
  // 100 checks at 50 ms each make 5 s; after a timeout pid_ is kept, so the destructor still kills
  // the process.
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      // Gives the exit status, or 128 plus the signal number when a signal ended the process, e.g.
      // 143 for SIGTERM (15).
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

}  // namespace testsupport
