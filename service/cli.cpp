/*
 * Parses the chasha-reputation command line and runs either "serve" or "import". RunCommandLine
 * dispatches on argv[1] and hands the remaining words to Serve or Import. Both use ParseArguments,
 * Option and ParseCount, and they report through Fail: exit code 2 means an unusable command line
 * and 1 means failed work. Serve opens the store, builds a LiveIndex unless index memory is zero,
 * starts the HttpServer and waits in sigwait for SIGTERM or SIGINT before stopping. Import opens
 * the store and runs RunImport, drawing a progress line when standard error is a terminal.
 */
#include "cli.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "http_server.h"
#include "importers.h"
#include "live_index.h"
#include "store.h"

namespace reputation {
namespace {

// Goes to standard error when no command is given and to standard output for --help.
constexpr const char* kUsage =
    "usage: chasha-reputation serve --db DB [--listen ADDR:PORT] [options]\n"
    "       chasha-reputation import --db DB --format dpkg|clamav|list|nsrl [PATH...]\n"
    "       chasha-reputation COMMAND --help\n"
    "\n"
    "A reputation service for chasha: answers GET /secure/isAnalysised?md5=...&sha1=... from\n"
    "a database of known-good and known-bad file digests.\n"
    "DB is sqlite:PATH (one file, created when missing) or a postgresql:// URI.\n";

constexpr const char* kServeHelp =
    "usage: chasha-reputation serve --db DB [--listen ADDR:PORT] [options]\n"
    "\n"
    "Serves lookups until SIGTERM or SIGINT. One access-log line per request goes to standard\n"
    "output.\n"
    "\n"
    "  --db DB                sqlite:PATH or postgresql://... (required)\n"
    "  --listen ADDR:PORT     where to listen (default 127.0.0.1:8080; [::1]:PORT for IPv6)\n"
    "  --threads N            request threads, also the database connections (default: cores)\n"
    "  --max-connections N    connections open at once (default 1024)\n"
    "  --timeout SECONDS      a connection silent this long is closed (default 15)\n"
    "  --request-timeout SECONDS\n"
    "                         a connection that has not sent a complete request head this long\n"
    "                         after its accept or its previous reply is closed (default 10)\n"
    "  --index-memory MIB     memory for the in-memory index of the digests, built at start\n"
    "                         and rebuilt after each import; a database that needs more is\n"
    "                         served from disk, as with 0 (default 1024)\n"
    "  --quiet                no access log\n";

constexpr const char* kImportHelp =
    "usage: chasha-reputation import --db DB --format FORMAT [options] [PATH...]\n"
    "\n"
    "Adds hashes to the database (created when missing). The whole run is one transaction:\n"
    "any error leaves the database as it was. Importing the same input again changes\n"
    "nothing; a known-bad hash is never turned good by a later import.\n"
    "\n"
    "  --db DB            sqlite:PATH or postgresql://... (required)\n"
    "  --format dpkg      known good: Debian's *.md5sums files (PATH: files or folders;\n"
    "                     default /var/lib/dpkg/info); the package is the source\n"
    "  --format clamav    known bad: ClamAV .hdb/.hsb hash signatures (hash:size:name);\n"
    "                     SHA-1 and SHA-256 signatures are skipped and counted\n"
    "  --format list      md5[,verdict[,name]] lines; verdict good|bad|2|3; '#' comments and a\n"
    "                     CSV header line are allowed\n"
    "  --format nsrl      known good: an NSRL RDS v3 SQLite database\n"
    "  --verdict good|bad the verdict of list lines without one (default bad)\n"
    "  --source NAME      the source recorded for every hash (default: from each input)\n"
    "  PATH \"-\"           reads standard input\n";

// Prints one prefixed line and returns the exit code: 1 by default, 2 where callers pass it for
// usage errors.
int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "chasha-reputation: %s\n", message.c_str());
  return code;
}

// Reads "--name value" pairs and bare words; returns false with an error for a bad option.
struct Arguments {
  // Options keep their order, and repeats are allowed; Option picks the last one.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> words;
  bool help = false;
};

// Gets only the words after the command. A --help anywhere sets help but does not stop parsing, so
// an earlier bad option still fails. Callers act on help only after the whole line has parsed.
bool ParseArguments(int argc, char** argv, const std::vector<std::string>& valued,
                    const std::vector<std::string>& flags, Arguments& out, std::string& error) {
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      out.help = true;
    } else if (word.starts_with("--")) {
      std::string name = word;
      std::string value;
      // Splits at the first '=': "--listen=[::1]:8080" gives name "--listen" and value
      // "[::1]:8080".
      const auto equals = word.find('=');
      const bool inlineValue = equals != std::string::npos;
      if (inlineValue) {
        name = word.substr(0, equals);
        value = word.substr(equals + 1);
      }
      // A flag takes no inline value, and "--quiet=1" matches no valued name, so it is reported as
      // an unknown option.
      if (std::find(flags.begin(), flags.end(), name) != flags.end() && !inlineValue) {
        out.options.emplace_back(name, "");
      } else if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
        if (!inlineValue) {
          if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
          }
          // The next word is taken even if it starts with "--": "--db --quiet" sets db to
          // "--quiet".
          value = argv[++i];
        }
        out.options.emplace_back(name, value);
      } else {
        error = "unknown option " + word;
        return false;
      }
    } else {
      // Anything not starting with "--" is positional, including a lone "-", which import reads as
      // standard input.
      out.words.push_back(word);
    }
  }
  return true;
}

// Scans all options so the last occurrence wins: "--threads 4 --threads 8" gives 8.
const std::string* Option(const Arguments& arguments, const std::string& name) {
  const std::string* found = nullptr;
  for (const auto& [key, value] : arguments.options) {
    if (key == name)
      found = &value;
  }
  return found;
}

bool ParseCount(const std::string& text, unsigned low, unsigned high, unsigned& out) {
  // At most nine digits keeps the value below 10^9, so stoul below cannot overflow or throw.
  // Signs, spaces and empty text are refused, while leading zeros are accepted ("0012" is 12).
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long value = std::stoul(text);
  if (value < low || value > high)
    return false;
  // out is written only on success, so a refused value leaves the target's default unchanged.
  out = static_cast<unsigned>(value);
  return true;
}

int Serve(int argc, char** argv) {
  Arguments arguments;
  std::string error;
  if (!ParseArguments(argc, argv,
                      {"--db", "--listen", "--threads", "--max-connections", "--timeout",
                       "--request-timeout", "--index-memory"},
                      {"--quiet"}, arguments, error)) {
    return Fail(error + " (see serve --help)", 2);
  }
  if (arguments.help) {
    std::fputs(kServeHelp, stdout);
    return 0;
  }
  // serve takes no positional arguments.
  if (!arguments.words.empty())
    return Fail("unexpected argument " + arguments.words[0], 2);
  const std::string* db = Option(arguments, "--db");
  if (db == nullptr)
    return Fail("serve needs --db sqlite:PATH or --db postgresql://...", 2);
  ServerOptions options;
  if (const std::string* listen = Option(arguments, "--listen"))
    options.listen = *listen;
  std::string host;
  std::string port;
  // host and port are used only in the startup message.
  if (!SplitListenAddress(options.listen, host, port)) {
    return Fail("--listen \"" + options.listen + "\" is not ADDR:PORT", 2);
  }
  // hardware_concurrency may return 0, so the default is never below 2 threads.
  options.threads = std::max(2u, std::thread::hardware_concurrency());
  unsigned indexMebibytes = 1024;
  // Binds each numeric option to its allowed range and its target; an absent option leaves the
  // target as it is.
  struct Count {
    const char* name;
    unsigned low;
    unsigned high;
    unsigned* target;
  };
  for (const Count& count : {Count{"--threads", 1, 256, &options.threads},
                             Count{"--max-connections", 1, 100000, &options.maxConnections},
                             Count{"--timeout", 1, 3600, &options.idleTimeoutSeconds},
                             Count{"--request-timeout", 1, 3600, &options.requestTimeoutSeconds},
                             Count{"--index-memory", 0, 1 << 20, &indexMebibytes}}) {
    if (const std::string* value = Option(arguments, count.name)) {
      if (!ParseCount(*value, count.low, count.high, *count.target)) {
        return Fail(std::string(count.name) + " must be a number from " +
                        std::to_string(count.low) + " to " + std::to_string(count.high),
                    2);
      }
    }
  }
  if (Option(arguments, "--quiet") == nullptr) {
    // Installed only without --quiet; each line plus its newline goes out in one write to
    // descriptor 1.
    options.accessLog = [](const std::string& line) {
      const std::string text = line + "\n";
      // One write per line: lines from different threads never interleave.
      [[maybe_unused]] const ssize_t written = write(1, text.data(), text.size());
    };
  }

  // The signals are taken by sigwait below; every thread started from here on blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Blocked before any thread is started, so every server thread inherits the mask and only the
  // sigwait in this thread receives the two signals.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, writing to a connection the peer closed returns an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<Store> store;
  StoreOptions storeOptions;
  // One read connection per request thread.
  storeOptions.readConnections = static_cast<int>(options.threads);
  if (Status s = OpenStore(*db, storeOptions, store); !s.ok)
    return Fail(s.message);
  std::unique_ptr<LiveIndex> index;
  if (indexMebibytes > 0) {
    LiveIndexOptions indexOptions;
    // Converts MiB to bytes: 1024 << 20 is 1 GiB.
    indexOptions.memoryLimit = std::size_t{indexMebibytes} << 20;
    indexOptions.notice = [](const std::string& line) {
      std::fprintf(stderr, "chasha-reputation: %s\n", line.c_str());
    };
    index = std::make_unique<LiveIndex>(*store, std::move(indexOptions));
    options.index = index.get();
  }
  // Declared after the index: the server stops before the index goes.
  HttpServer server(*store, options);
  // If Start fails, returning destroys the server, the index and the store in reverse order of
  // declaration.
  if (Status s = server.Start(); !s.ok)
    return Fail(s.message);
  // A postgresql URI is not echoed, only the word; a sqlite DB is printed whole.
  std::fprintf(stderr, "chasha-reputation: serving %s on %s port %u\n",
               db->starts_with("sqlite:") ? db->c_str() : "postgresql", host.c_str(),
               static_cast<unsigned>(server.port()));
  int received = 0;
  // The main thread sleeps here until one of the two blocked signals arrives.
  sigwait(&stopSignals, &received);
  std::fprintf(stderr, "chasha-reputation: %s received, stopping\n",
               received == SIGTERM ? "SIGTERM" : "SIGINT");
  // After Stop, the server, the index and the store are destroyed in that order as the function
  // returns.
  server.Stop();
  return 0;
}

// Parses options, checks --db, --format and the paths, then runs the whole import and prints one
// summary line to standard output.
int Import(int argc, char** argv) {
  Arguments arguments;
  std::string error;
  if (!ParseArguments(argc, argv, {"--db", "--format", "--verdict", "--source"}, {}, arguments,
                      error)) {
    return Fail(error + " (see import --help)", 2);
  }
  if (arguments.help) {
    std::fputs(kImportHelp, stdout);
    return 0;
  }
  const std::string* db = Option(arguments, "--db");
  if (db == nullptr)
    return Fail("import needs --db sqlite:PATH or --db postgresql://...", 2);
  const std::string* formatName = Option(arguments, "--format");
  if (formatName == nullptr)
    return Fail("import needs --format dpkg|clamav|list|nsrl", 2);
  const auto format = ParseImportFormat(*formatName);
  if (!format)
    return Fail("unknown format \"" + *formatName + "\": use dpkg|clamav|list|nsrl", 2);
  ImportOptions options;
  options.format = *format;
  options.paths = arguments.words;
  // Only dpkg may run without a PATH, since it has a default folder.
  if (options.paths.empty() && options.format != ImportFormat::kDpkg) {
    return Fail("import --format " + *formatName + " needs a PATH (\"-\" reads standard input)", 2);
  }
  // Only "good" and "bad" are accepted here, although list lines themselves also take 2 and 3.
  if (const std::string* verdict = Option(arguments, "--verdict")) {
    if (*verdict == "good") {
      options.listVerdict = Verdict::kGood;
    } else if (*verdict == "bad") {
      options.listVerdict = Verdict::kBad;
    } else {
      return Fail("--verdict must be good or bad", 2);
    }
  }
  if (const std::string* source = Option(arguments, "--source"))
    options.source = *source;

  std::unique_ptr<Store> store;
  if (Status s = OpenStore(*db, StoreOptions{1}, store); !s.ok)
    return Fail(s.message);
  const auto start = std::chrono::steady_clock::now();
  // Measures from just after the store opened, and serves both the progress rate and the summary.
  const auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  ImportProgress progress;
  // The progress line starts with '\r', so it only makes sense on a terminal.
  const bool terminal = isatty(2) == 1;
  if (terminal) {
    progress = [&](const ImportStats& stats) {
      // Dividing by at least 1 ms keeps an early call from dividing by zero.
      std::fprintf(stderr, "\r%lld hashes, %.0f/s ", static_cast<long long>(stats.stored),
                   static_cast<double>(stats.stored) / std::max(seconds(), 1e-3));
    };
  }
  ImportStats stats;
  const Status result = RunImport(*store, options, stats, progress);
  // Ends the '\r' progress line with a newline once 20000 or more hashes were stored.
  if (terminal && stats.stored >= 20000)
    std::fputc('\n', stderr);
  // The import is one transaction, so a failure reports that nothing was imported.
  if (!result.ok)
    return Fail(result.message + " (nothing was imported)");
  std::printf("imported %lld hashes from %lld inputs in %.1f s (%lld skipped)\n",
              static_cast<long long>(stats.stored), static_cast<long long>(stats.inputs), seconds(),
              static_cast<long long>(stats.skipped));
  return 0;
}

}  // namespace

// argv[1] is the command, and each subcommand gets argv + 2 so that its parser sees only its own
// words.
int RunCommandLine(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "serve")
    return Serve(argc - 2, argv + 2);
  if (command == "import")
    return Import(argc - 2, argv + 2);
  return Fail("unknown command \"" + command + "\": use serve or import (see --help)", 2);
}

}  // namespace reputation
