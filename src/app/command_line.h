// What the program does with its command line: start with or without a file to open, print
// its usage or version, or refuse arguments it cannot use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"

namespace app {

struct StartRequest {
  enum class Kind {
    kRun,     // start the window; open `openPath` once it is shown when not empty
    kPrint,   // write `message` to standard output and end with `exitCode`
    kRefuse,  // write `message` to standard error and end with `exitCode`
  };
  Kind kind = Kind::kRun;
  Text openPath;        // in the core's code page, converted as a dropped path is
  std::string message;  // UTF-8 text for the terminal, ending with a newline
  int exitCode = 0;
};

// Decides from the arguments after the program name (UTF-8, or the file system's bytes for a
// file name) and the current folder (an absolute path in the same bytes). A relative file name
// is taken in the current folder, as a file manager would give it in full. "--" makes the next
// argument a file name even when it starts with "-".
StartRequest ParseCommandLine(const std::vector<std::string_view>& arguments,
                              std::string_view currentFolder);

}  // namespace app
