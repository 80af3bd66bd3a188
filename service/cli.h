// The chasha-reputation command line: "serve" and "import", each with --help.
#pragma once

namespace reputation {

// Runs the command line and returns the process exit code: 0 on success, 1 when the work
// failed, 2 for a command line that cannot be used. Errors go to standard error as one line.
int RunCommandLine(int argc, char** argv);

}  // namespace reputation
