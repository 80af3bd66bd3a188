#include "app/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/null/null_ports.h"
#include "window/ids.h"
#include "window/properties.h"

namespace {

TEST(ProgramStart, BuildsShowsRunsAndEndsWithZero) {
  platform::null::RecordingPorts ports;
  int shown = 0;
  int loops = 0;
  window::MainWindow* shownWindow = nullptr;
  const int code = app::ProgramStart(
      ports, app::BuiltInConstants(),
      [&](window::MainWindow& w) {
        ++shown;
        shownWindow = &w;
        // The created event has run before the window is shown.
        EXPECT_EQ(ports.dropRegistrations, 1);
        EXPECT_FALSE(w.destroyed());
      },
      [&] {
        ++loops;
        // Esc while the loop runs destroys the window at once and ends the loop with 0.
        EXPECT_TRUE(shownWindow->KeyDown(window::MainWindow::kKeyEscape));
        EXPECT_TRUE(shownWindow->destroyed());
        return ports.quits.empty() ? -2 : ports.quits.back();
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(ports.quits, std::vector<int>{0});
}

}  // namespace
