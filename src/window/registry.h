// The loaded windows, by window id, so that the free ReadProperty / WriteProperty find theirs;
// and the ports through which the window machinery reports a fatal error.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "platform/ports.h"
#include "window/properties.h"

namespace window::detail {

// What the property model asks of a loaded window. Called on the GUI thread.
class PropertyHost {
 public:
  virtual PropertyValue Read(std::int32_t controlId, PropertyKind kind) = 0;
  virtual void Write(std::int32_t controlId, PropertyKind kind, const PropertyValue& value) = 0;

 protected:
  ~PropertyHost() = default;
};

// False when another window already holds `windowId`.
bool RegisterWindow(std::int32_t windowId, PropertyHost* host);
void UnregisterWindow(std::int32_t windowId, const PropertyHost* host);
PropertyHost* FindWindow(std::int32_t windowId);

// The ports that report fatal errors of the window machinery; kept by the last window made
// until it is gone, so that a handler addressing a destroyed window still ends the program
// through the front end.
// `owner` names the window that set them; `onlyIfNone` leaves ports set by another in place.
void SetFatalErrorPorts(const void* owner, platform::Ports* ports, bool onlyIfNone);
void ClearFatalErrorPorts(const void* owner);
[[noreturn]] void FatalError(const Text& message);

}  // namespace window::detail
