// Measures, on a private Xvfb:
//   - the time from starting the program to its first painted frame, against a bare Qt window
//     of the same size (median of several starts);
//   - the CPU the program uses while the figure walks after a scan, and while it stands idle.
// Prints one line per figure. Run: bench_qt_frontend [starts] [startup]
// ("startup" measures only the first frame and skips the CPU figures.) With CHASHA_BENCH_OTHER
// naming another build of the program, its first frame is measured too, in turn with the others,
// so that two builds are compared under the same load.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "support/loopback_server.h"
#include "x_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const imaging::Pixel kStripBlue = imaging::MakePixel(0x00, 0x9D, 0xEA);

std::map<std::string, std::string> Environment(const e2e::XSession& x, const std::string& host,
                                               const std::string& cache) {
  return {{"DISPLAY", x.name()},
          {"QT_QPA_PLATFORM", "xcb"},
          {"WAYLAND_DISPLAY", ""},
          {"XDG_CACHE_HOME", cache},
          {"CHASHA_E2E_REPUTATION_HOST", host}};
}

// Milliseconds from the start of `executable` until the window shows the blue strip.
double TimeToFirstFrame(const std::string& executable, const std::string& cache) {
  e2e::XSession x;
  if (!x.ok()) {
    return -1;
  }
  const auto start = Clock::now();
  e2e::ProgramRun run(executable, Environment(x, "127.0.0.1:9", cache));
  const int left = (e2e::XSession::kScreenWidth - 358) / 2;
  const int top = (e2e::XSession::kScreenHeight - 249) / 2;
  while (Clock::now() - start < std::chrono::seconds(20)) {
    const imaging::Image strip = x.Grab(left + 2, top + 4, 1, 1);
    const imaging::Image body = x.Grab(left + 2, top + 30, 1, 1);
    if (e2e::ColourDistance(strip.at(0, 0), kStripBlue) <= 24 &&
        e2e::ColourDistance(body.at(0, 0), 0xFFFFFFFF) <= 16) {
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  return -1;
}

// CPU time (user + system) of a process so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  long total = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14 || i == 15) {
      total += std::atol(field.c_str());
    }
  }
  return total;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string cache = "/tmp/chasha-bench-cache";

  const char* other = std::getenv("CHASHA_BENCH_OTHER");
  std::vector<double> program, bare, otherBuild;
  for (int i = 0; i < starts; ++i) {
    program.push_back(TimeToFirstFrame(CHASHA_UNDER_TEST, cache));
    bare.push_back(TimeToFirstFrame(BARE_QT_WINDOW, cache));
    if (other != nullptr) {
      otherBuild.push_back(TimeToFirstFrame(other, cache));
    }
  }
  std::printf("first frame, chasha:          median %.0f ms over %d starts\n", Median(program),
              starts);
  std::printf("first frame, bare Qt window:  median %.0f ms over %d starts\n", Median(bare),
              starts);
  if (other != nullptr) {
    std::printf("first frame, %s:  median %.0f ms over %d starts\n", other, Median(otherBuild),
                starts);
  }
  if (argc > 2 && std::string(argv[2]) == "startup") {
    return 0;
  }

  // CPU while idle and while walking.
  e2e::XSession x;
  testsupport::LoopbackServer server;
  server.SetFallback(testsupport::ServerReply::Send(
      testsupport::HttpResponse("HTTP/1.0 200 OK", "{\"data\":[{\"db_stat\":2}]}")));
  e2e::ProgramRun run(CHASHA_UNDER_TEST,
                      Environment(x, "127.0.0.1:" + std::to_string(server.port()), cache));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const pid_t pid = run.pid();
  const long hz = sysconf(_SC_CLK_TCK);
  const auto measure = [&](int seconds) {
    const long before = CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 100.0 * static_cast<double>(CpuTicks(pid) - before) / static_cast<double>(hz) / seconds;
  };
  std::printf("CPU, idle before any scan:    %.1f %% of one core over 10 s\n", measure(10));
  const int left = (e2e::XSession::kScreenWidth - 358) / 2;
  const int top = (e2e::XSession::kScreenHeight - 249) / 2;
  x.Click({left + 288, top + 13});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::printf("CPU, figure walking:          %.1f %% of one core over 10 s\n", measure(10));
  return 0;
}
