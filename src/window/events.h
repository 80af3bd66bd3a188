// The events the window raises and the handlers wired to them. Which control raises which event
// is design data (ControlDesign::raises); which handler runs for it is the program's wiring.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/types.h"

namespace window {

enum class EventKind : std::uint8_t {
  kCreated,            // the window has been built
  kGotFile,            // a drop target took a drop of files
  kClicked,            // a picture button was clicked
  kPeriodic,           // a timer's period has passed
  kLeftButtonPressed,  // the left button went down on a control
};

// A set of event kinds, one bit each.
using EventSet = std::uint8_t;
constexpr EventSet EventBit(EventKind kind) {
  return static_cast<EventSet>(1u << static_cast<unsigned>(kind));
}

// What an event carries: the got-file event's text (one path, or several each followed by
// CR LF); a press's position in the control's own coordinates and the modifier keys held
// (Ctrl 1, Shift 2, Alt 4).
struct EventArgs {
  Text text;
  int x = 0;
  int y = 0;
  int keys = 0;
};

using EventHandler = std::function<void(const EventArgs&)>;

// Handlers by the id of the window or control that raises the event and by its kind. An event
// without a handler is raised into nothing.
class EventWiring {
 public:
  EventWiring& Connect(std::int32_t sourceId, EventKind kind, EventHandler handler) {
    entries_.push_back(Entry{sourceId, kind, std::move(handler)});
    return *this;
  }

  // Calls every handler wired to the source's event, in the order they were connected.
  void Raise(std::int32_t sourceId, EventKind kind, const EventArgs& args) const {
    for (const Entry& entry : entries_) {
      if (entry.source == sourceId && entry.kind == kind && entry.handler)
        entry.handler(args);
    }
  }

 private:
  struct Entry {
    std::int32_t source;
    EventKind kind;
    EventHandler handler;
  };
  std::vector<Entry> entries_;
};

}  // namespace window
