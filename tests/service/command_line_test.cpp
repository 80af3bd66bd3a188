// The chasha-reputation program itself: its arguments, its errors, and a real serve process
// that imports, answers and stops on SIGTERM.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "hex.h"
#include "service_support.h"
#include "support/fixtures.h"
#include "support/service_process.h"

namespace {

using servicetest::RunProgram;

// Path of the program under test, taken from the CHASHA_REPUTATION_BINARY macro; every test here
// runs that executable as a separate process through RunProgram instead of calling its code.
const std::string kBinary = CHASHA_REPUTATION_BINARY;

// Counts newline characters, so a last line without a trailing '\n' is not counted: "a\nb" gives
// 1. The one-line checks below therefore need the program to end its message with a newline.
int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Help must go to standard output (run.out) with exit code 0 for the top level and for each
// subcommand; args.back() labels which invocation failed.
TEST(CommandLineTest, HelpForEachCommand) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{kBinary, "--help"},
                                               {kBinary, "serve", "--help"},
                                               {kBinary, "import", "--help"}}) {
    const auto run = RunProgram(args);
    EXPECT_EQ(run.exitCode, 0) << args.back();
    EXPECT_NE(run.out.find("usage: chasha-reputation"), std::string::npos) << run.out;
  }
}

// Each bad invocation ends with a non-zero code and one line on standard error, and leaves no
// database behind.
TEST(CommandLineTest, BadInvocationsFailWithOneLine) {
  testsupport::TempDir dir;
  const std::string db = "sqlite:" + (dir / "x.db").string();
  servicetest::WriteText(dir / "bad.txt", "0123456789abcdef0123456789abcdef\nnot-a-digest\n");
  // errorPart is matched as a substring of standard error, so a message may say more than the
  // listed words.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* errorPart;
  };
  // Exit code 2 is expected where the arguments alone are wrong; 1 where they are well formed but
  // the run fails (opening the database, reading a file, connecting). The PostgreSQL case uses
  // connect_timeout=2 so it fails within seconds.
  const Case cases[] = {
      {{}, 2, "usage"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"serve"}, 2, "needs --db"},
      {{"serve", "--db", db, "--listen", "nowhere"}, 2, "is not ADDR:PORT"},
      {{"serve", "--db", db, "--threads", "0"}, 2, "--threads must be"},
      {{"serve", "--db", db, "--request-timeout", "0"}, 2, "--request-timeout must be"},
      {{"serve", "--db", db, "--index-memory", "-1"}, 2, "--index-memory must be"},
      {{"serve", "--db", db, "--bogus"}, 2, "unknown option --bogus"},
      {{"serve", "--db", "sqlite:/nonexistent-folder/x.db", "--listen", "127.0.0.1:0"},
       1,
       "cannot open"},
      {{"import", "--db", db}, 2, "needs --format"},
      {{"import", "--db", db, "--format", "csv", "x"}, 2, "unknown format"},
      {{"import", "--db", db, "--format", "list"}, 2, "needs a PATH"},
      {{"import", "--db", db, "--format", "list", "--verdict", "meh", "x"}, 2, "--verdict"},
      {{"import", "--db", db, "--format", "list", (dir / "missing.txt").string()},
       1,
       "No such file"},
      {{"import", "--db", db, "--format", "list", (dir / "bad.txt").string()},
       1,
       "bad.txt:2: the md5"},
      {{"import", "--db", "postgresql://nobody@/x?host=/nonexistent&connect_timeout=2", "--format",
        "list", (dir / "bad.txt").string()},
       1,
       "cannot connect to PostgreSQL"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{kBinary};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = RunProgram(args);
    // Only the subcommand name labels a failure, since the full argument list repeats long
    // temporary paths.
    const std::string shown = c.args.empty() ? "(none)" : c.args[0] + " ...";
    EXPECT_EQ(run.exitCode, c.exitCode) << shown << ": " << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << shown << ": " << run.err;
    // The bare invocation is exempt from the one-line rule; for it only the usage text is checked.
    if (!c.args.empty()) {
      EXPECT_EQ(CountLines(run.err), 1) << run.err;
    }
  }
  // The failed import created the database (it had to open it) but stored nothing from it.
  const auto store = servicetest::OpenSqlite(dir / "x.db");
  const auto lookup = store->Lookup(*reputation::ParseHex<16>("0123456789abcdef0123456789abcdef"));
  EXPECT_EQ(lookup.kind, reputation::LookupResult::Kind::kUnknown);
}

TEST(CommandLineTest, ImportThenServeThenStopOnSigterm) {
  testsupport::TempDir dir;
  const std::string db = "sqlite:" + (dir / "hashes.db").string();
  const std::string sample = "a harmless sample\n";
  // One list line in the form digest,verdict,name, so the import stores exactly one hash.
  servicetest::WriteText(dir / "list.txt", servicetest::Md5Of(sample) + ",bad,Sample.Bad\n");
  const auto imported =
      RunProgram({kBinary, "import", "--db", db, "--format", "list", (dir / "list.txt").string()});
  // ASSERT stops the test here, so the service is never started on a database the import did not
  // fill.
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_NE(imported.out.find("imported 1 hashes from 1 inputs"), std::string::npos)
      << imported.out;

  // Starts "serve" on the imported database with an access log. A port of 0 means it did not come
  // up, and the test stops with its standard error shown.
  testsupport::ServiceProcess serve(kBinary, db, (dir / "access.log").string());
  ASSERT_NE(serve.port(), 0) << serve.Err();
  const auto reply = servicetest::Get(
      serve.port(), "/secure/isAnalysised?md5=" + servicetest::Md5Of(sample) + "&sha1=");
  // The imported bad digest must be answered with program status "3" right after start, before the
  // index is known to be built.
  EXPECT_EQ(servicetest::ProgramStatus(reply.body), "3") << reply.body;
  // The index of the two digests (the sample and the EICAR file) is built at start.
  for (int i = 0; i < 400 && serve.Err().find("index: 2 digests in") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // The loop above polls standard error up to 400 times at 25 ms, about 10 s, for the log line.
  // The two digests are the imported sample and the EICAR entry that every new database holds.
  EXPECT_NE(serve.Err().find("index: 2 digests in"), std::string::npos) << serve.Err();
  // The same query after the index is built must give the same answer as before.
  EXPECT_EQ(servicetest::ProgramStatus(
                servicetest::Get(serve.port(), "/secure/isAnalysised?md5=" +
                                                   servicetest::Md5Of(sample) + "&sha1=")
                    .body),
            "3");
  // A connection held open does not keep the service from stopping.
  servicetest::RawConnection idle(serve.port());
  // Terminate sends SIGTERM and must get exit code 0 even though the idle connection is still
  // open.
  EXPECT_EQ(serve.Terminate(), 0) << serve.Err();
  EXPECT_NE(serve.Err().find("SIGTERM received, stopping"), std::string::npos);
  // Read only after the process has exited, so everything it logged is in the file.
  std::ifstream log((dir / "access.log").string());
  const std::string lines(std::istreambuf_iterator<char>(log), {});
  // Two lines for the two GET requests. The idle connection sent no request, so it adds none.
  EXPECT_EQ(CountLines(lines), 2) << lines;
  // Anchored at both ends and repeated exactly twice, so every line must have these fields in this
  // order, a UTC time ending in Z, the loopback peer with a port, and a lowercase 32-digit md5.
  EXPECT_TRUE(std::regex_search(
      lines, std::regex("^(time=\\S+Z peer=127\\.0\\.0\\.1:[0-9]+ method=GET "
                        "path=/secure/isAnalysised md5=[0-9a-f]{32} status=200 verdict=bad "
                        "us=[0-9]+\n){2}$")))
      << lines;
}

}  // namespace
