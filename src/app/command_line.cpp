/*
 * Turns the arguments after the program name into one StartRequest. ParseCommandLine reads the
 * arguments left to right and returns as soon as one argument decides the outcome: a help or
 * version print, or a refusal. It collects file names and, at the end, accepts at most one.
 * InFolder then makes a relative name absolute, and the result is converted to the core's code
 * page. Refuse gives every refusal the same prefix, hint line and exit code.
 */
#include "app/command_line.h"

#include "text/path_encoding.h"

#ifndef CHASHA_VERSION
#define CHASHA_VERSION "0"
#endif

namespace app {
namespace {

// Returned for every refusal; help and version end with 0.
constexpr int kUsageExitCode = 2;

const char kUsage[] =
    "Usage: chasha [FILE]\n"
    "Shows a file's icon, name, size and MD5 digest and asks a file-reputation service about\n"
    "it. FILE is opened as if it had been dropped onto the window once the window is shown.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n";

// Builds the refusal message, e.g. "chasha: one file at a time" followed by the --help hint.
// openPath is left empty.
StartRequest Refuse(const std::string& why) {
  return {StartRequest::Kind::kRefuse,
          {},
          "chasha: " + why + "\nTry 'chasha --help' for more information.\n",
          kUsageExitCode};
}

std::string InFolder(std::string_view folder, std::string_view name) {
  // name.front() needs a non-empty name. ParseCommandLine refuses empty arguments before any name
  // gets here. An absolute name, or an empty folder, leaves the name as given.
  if (name.front() == '/' || folder.empty()) {
    return std::string(name);
  }
  std::string path(folder);
  // Adds a slash only when one is missing, so "/home/u" and "a" give "/home/u/a", while the root
  // "/" gives "/a" rather than "//a".
  if (path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

}  // namespace

StartRequest ParseCommandLine(const std::vector<std::string_view>& arguments,
                              std::string_view currentFolder) {
  std::vector<std::string_view> files;
  bool optionsEnded = false;
  // The first deciding argument wins: "--bogus -h" is refused, while "-h --bogus" prints the
  // usage.
  for (const std::string_view argument : arguments) {
    if (argument.empty()) {
      return Refuse("an empty file name");
    }
    // A lone "-" counts as a file name, and after "--" every argument does, including a second
    // "--".
    if (optionsEnded || argument == "-" || argument.front() != '-') {
      files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      return {StartRequest::Kind::kPrint, {}, kUsage, 0};
    } else if (argument == "-V" || argument == "--version") {
      return {StartRequest::Kind::kPrint, {}, std::string("chasha ") + CHASHA_VERSION + "\n", 0};
    } else {
      return Refuse("unknown option '" + std::string(argument) + "'");
    }
  }
  // The count is checked only after every argument is read, so "a b -h" still prints the usage.
  if (files.size() > 1) {
    return Refuse("one file at a time");
  }
  StartRequest run;
  if (!files.empty()) {
    // With no file the request stays kRun with an empty openPath.
    run.openPath = text::Utf8PathToGb18030(InFolder(currentFolder, files.front()));
  }
  return run;
}

}  // namespace app
