// Throughput and memory of the streamed file digest, against coreutils' md5sum on the same file.
//
// A file of CHASHA_BENCH_MIB MiB (1024 by default) is written to CHASHA_BENCH_DIR (the system's
// temporary folder by default) and read once, so both contenders find it in the page cache.
// Counters: cpu_s_per_GiB is the CPU time (user + system) per GiB digested, which stays
// comparable when other programs share the machine; peak_rss_MiB is the peak resident memory of
// this process (setup included), so it bounds what Md5OfFile needs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "intake/md5.h"

extern char** environ;

namespace {

std::filesystem::path g_file;
std::uint64_t g_size = 0;

double PeakRssMiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// User and system CPU seconds used so far by this process or by its waited-for children.
double CpuSeconds(int who) {
  struct rusage usage {};
  ::getrusage(who, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds per GiB digested: comparable even when other programs share the machine.
void ReportCpu(benchmark::State& state, double cpu_seconds) {
  const double gib = static_cast<double>(state.iterations()) * static_cast<double>(g_size) /
                     static_cast<double>(1ull << 30);
  state.counters["cpu_s_per_GiB"] = gib > 0 ? cpu_seconds / gib : 0;
}

bool WriteTestFile(const std::filesystem::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  std::mt19937_64 random(1321);
  for (std::uint64_t done = 0; done < size && out; done += block.size()) {
    for (auto& c : block)
      c = static_cast<char>(random());
    out.write(block.data(),
              static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - done)));
  }
  return static_cast<bool>(out);
}

void BM_Md5OfFile(benchmark::State& state) {
  const Text path = g_file.string();
  const double cpu_start = CpuSeconds(RUSAGE_SELF);
  for (auto _ : state) {
    auto digest = intake::Md5OfFile(path);
    if (!digest) {
      state.SkipWithError("the file could not be digested");
      return;
    }
    benchmark::DoNotOptimize(digest);
  }
  ReportCpu(state, CpuSeconds(RUSAGE_SELF) - cpu_start);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_size));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}

void BM_Md5sum(benchmark::State& state) {
  std::string file = g_file.string();
  char program[] = "md5sum";
  char* argv[] = {program, file.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const double cpu_start = CpuSeconds(RUSAGE_CHILDREN);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("md5sum could not be started");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("md5sum failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  ReportCpu(state, CpuSeconds(RUSAGE_CHILDREN) - cpu_start);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_size));
}

BENCHMARK(BM_Md5OfFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace

int main(int argc, char** argv) {
  const char* dir = std::getenv("CHASHA_BENCH_DIR");
  const char* mib = std::getenv("CHASHA_BENCH_MIB");
  g_size = (mib ? std::strtoull(mib, nullptr, 10) : 1024) << 20;
  g_file = std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
           ("chasha-digest-bench-" + std::to_string(::getpid()) + ".bin");
  if (!WriteTestFile(g_file, g_size)) {
    std::fprintf(stderr, "cannot write %s\n", g_file.c_str());
    std::filesystem::remove(g_file);
    return 1;
  }
  // One read so that both contenders start from the page cache.
  (void)intake::Md5OfFile(g_file.string());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(g_file);
  return 0;
}
