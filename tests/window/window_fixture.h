// A loaded main window over the recording fakes, with every wired event counted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "window/fake_media.h"
#include "window/ids.h"
#include "window/main_window.h"

namespace windowtest {

// Holds where a press landed and which keys were held, as a handler receives them. The defaulted
// == lets whole vectors of presses be compared.
struct Press {
  int x;
  int y;
  int keys;
  friend bool operator==(const Press&, const Press&) = default;
};

// Each wired event adds to its own counter or list here.
struct EventLog {
  int created = 0;
  std::vector<Text> gotFile;
  int scanClicks = 0;
  int closeClicks = 0;
  int ticks = 0;
  std::vector<Press> hintPresses;
  std::vector<Press> figurePresses;
};

// Every test starts with a loaded window. window is declared last, so it is destroyed before the
// ports, the player log and the event log that its handlers write to.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<window::MainWindow>(ports, Handlers(),
                                                  std::make_unique<FakeMedia>(players));
    // A failed Load ends the test here, before any test body runs.
    ASSERT_TRUE(window->Load());
  }

  // Every event of the design, counted.
  window::EventWiring Handlers() {
    namespace ids = window::ids;
    using window::EventArgs;
    using window::EventKind;
    window::EventWiring h;
    // Connect returns the wiring, so the calls chain. Each handler captures this and writes into
    // events.
    h.Connect(ids::MainWindow, EventKind::kCreated, [this](const EventArgs&) { ++events.created; })
        .Connect(ids::拖放对象1, EventKind::kGotFile,
                 [this](const EventArgs& e) { events.gotFile.push_back(e.text); })
        .Connect(ids::图形按钮2, EventKind::kClicked,
                 [this](const EventArgs&) { ++events.scanClicks; })
        .Connect(ids::图形按钮1, EventKind::kClicked,
                 [this](const EventArgs&) { ++events.closeClicks; })
        .Connect(ids::时钟1, EventKind::kPeriodic, [this](const EventArgs&) { ++events.ticks; })
        .Connect(ids::透明标签4, EventKind::kLeftButtonPressed,
                 [this](const EventArgs& e) {
                   events.hintPresses.push_back({e.x, e.y, e.keys});
                 })
        .Connect(ids::图片框3, EventKind::kLeftButtonPressed, [this](const EventArgs& e) {
          events.figurePresses.push_back({e.x, e.y, e.keys});
        });
    return h;
  }

  // Reads take the canvas lock so that they never race with a frame being composed on a player's
  // thread.
  Pixel At(int x, int y) const {
    auto lock = window->LockCanvas();
    return window->canvas().at(x, y);
  }

  imaging::Image Snapshot() const {
    auto lock = window->LockCanvas();
    return window->canvas();
  }

  RecordingPorts ports;
  std::shared_ptr<PlayerLog> players = std::make_shared<PlayerLog>();
  EventLog events;
  std::unique_ptr<window::MainWindow> window;
};

}  // namespace windowtest
