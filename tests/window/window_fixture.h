// A loaded main window over the recording fakes, with every wired event counted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fakes.h"
#include "window/main_window.h"

namespace windowtest {

struct Press {
  int x;
  int y;
  int keys;
  friend bool operator==(const Press&, const Press&) = default;
};

struct EventLog {
  int created = 0;
  std::vector<Text> gotFile;
  int scanClicks = 0;
  int closeClicks = 0;
  int ticks = 0;
  std::vector<Press> hintPresses;
  std::vector<Press> figurePresses;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<window::MainWindow>(ports, Handlers(),
                                                  std::make_unique<FakeMedia>(players));
    ASSERT_TRUE(window->Load());
  }

  window::EventHandlers Handlers() {
    window::EventHandlers h;
    h.created = [this] { ++events.created; };
    h.gotFile = [this](const Text& t) { events.gotFile.push_back(t); };
    h.scanClicked = [this] { ++events.scanClicks; };
    h.closeClicked = [this] { ++events.closeClicks; };
    h.timerTick = [this] { ++events.ticks; };
    h.hintPress = [this](int x, int y, int k) { events.hintPresses.push_back({x, y, k}); };
    h.figurePress = [this](int x, int y, int k) { events.figurePresses.push_back({x, y, k}); };
    return h;
  }

  Pixel At(int x, int y) const {
    auto lock = window->LockCanvas();
    return window->canvas().at(x, y);
  }

  imaging::Image Snapshot() const {
    auto lock = window->LockCanvas();
    return window->canvas();
  }

  FakePorts ports;
  std::shared_ptr<PlayerLog> players = std::make_shared<PlayerLog>();
  EventLog events;
  std::unique_ptr<window::MainWindow> window;
};

}  // namespace windowtest
