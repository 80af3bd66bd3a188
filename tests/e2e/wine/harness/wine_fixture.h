// The Windows program under Wine as the end-to-end tests run it: chasha_under_test.exe started
// through scripts/wine-run.sh in a Wine prefix of these tests' own, on the test's private Xvfb,
// with the reputation stand-in of ProgramTest on loopback. Without Wine the tests are skipped
// with a message saying so (a failure under CI=true).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace e2e {

class WineProgramTest : public ProgramTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program under Wine with LANG and LC_ALL set to `locale` (Wine's ANSI code page
  // follows it: 936 for zh_CN.UTF-8) and waits for its first paint.
  void LaunchUnderWine(const std::string& locale = "C.UTF-8",
                       const std::map<std::string, std::string>& extraEnvironment = {});

  // Drops the files by XDND onto the middle of the window and waits until the name label has
  // changed.
  void DropFiles(const std::vector<std::string>& paths);
  // Clicks the scan button and waits for the request number `requestsBefore` (from 0) to
  // arrive; returns its raw head.
  std::string Scan(std::size_t requestsBefore = 0);
  // A file of `contents` at `name` under the test's folder (folders made as needed).
  std::string MakeFileAt(const std::string& name, const std::string& contents);
  // The program under test (a Windows program), to drop as a program with an icon.
  static std::string ProgramPath();
};

// The left edge of the figure's box: the box is the only thing that paints the window's bottom
// rows (246-248 show the button-face colour) white, so it is the first white pixel of row 247.
int FigureBoxLeft(const imaging::Image& window);

}  // namespace e2e
