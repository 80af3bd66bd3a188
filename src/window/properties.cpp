/*
 * Keeps one process-wide table of loaded windows by window id, plus the ports that report fatal
 * errors, all behind one mutex. ReadProperty and WriteProperty find the window here and pass the
 * call to its PropertyHost; an id with no window ends the process through FatalError. ReadText and
 * ReadLeft unwrap the returned variant and fall back to empty text or 0 on any other type.
 */
#include "window/properties.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "window/registry.h"

namespace window {
namespace detail {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::int32_t, PropertyHost*> windows;
  platform::Ports* fatalPorts = nullptr;
  // Records which window set fatalPorts, so that only that window's ClearFatalErrorPorts removes
  // them.
  const void* fatalPortsOwner = nullptr;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

bool RegisterWindow(std::int32_t windowId, PropertyHost* host) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // emplace leaves an existing entry in place and reports false, so the first host to register an
  // id keeps it.
  return r.windows.emplace(windowId, host).second;
}

void UnregisterWindow(std::int32_t windowId, const PropertyHost* host) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const auto it = r.windows.find(windowId);
  // Only the host that holds the id removes it; a call from another host with the same id changes
  // nothing.
  if (it != r.windows.end() && it->second == host)
    r.windows.erase(it);
}

PropertyHost* FindWindow(std::int32_t windowId) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const auto it = r.windows.find(windowId);
  return it == r.windows.end() ? nullptr : it->second;
}

void SetFatalErrorPorts(const void* owner, platform::Ports* ports, bool onlyIfNone) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  if (onlyIfNone && r.fatalPorts != nullptr)
    return;
  r.fatalPorts = ports;
  r.fatalPortsOwner = owner;
}

void ClearFatalErrorPorts(const void* owner) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  if (r.fatalPortsOwner != owner)
    return;
  r.fatalPorts = nullptr;
  r.fatalPortsOwner = nullptr;
}

void FatalError(const Text& message) {
  platform::Ports* ports = nullptr;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The ports are copied out and the lock released before the call, so the report does not run
    // while holding the non-recursive registry mutex.
    ports = r.fatalPorts;
  }
  if (ports != nullptr)
    ports->FatalError(message);
  // No front end to show it: the message goes to the error stream and the process ends with
  // the fatal exit code all the same.
  std::fprintf(stderr, "%s\n", message.c_str());
  // _Exit skips destructors and atexit handlers; the process ends here even if ports->FatalError
  // returned.
  std::_Exit(-1);
}

}  // namespace detail

namespace {

detail::PropertyHost& WindowOrFatal(std::int32_t windowId) {
  detail::PropertyHost* host = detail::FindWindow(windowId);
  if (host == nullptr) {
    detail::FatalError("Fatal error: window " + std::to_string(windowId) + " is not loaded.");
  }
  return *host;
}

}  // namespace

PropertyValue ReadProperty(std::int32_t windowId, std::int32_t controlId, PropertyKind kind) {
  return WindowOrFatal(windowId).Read(controlId, kind);
}

void WriteProperty(std::int32_t windowId, std::int32_t controlId, PropertyKind kind,
                   const PropertyValue& value) {
  WindowOrFatal(windowId).Write(controlId, kind, value);
}

Text ReadText(std::int32_t windowId, std::int32_t controlId) {
  PropertyValue v = ReadProperty(windowId, controlId, PropertyKind::kText);
  // A host that answers kText with another type yields empty text rather than failing.
  if (Text* t = std::get_if<Text>(&v))
    return std::move(*t);
  return Text{};
}

std::int32_t ReadLeft(std::int32_t windowId, std::int32_t controlId) {
  const PropertyValue v = ReadProperty(windowId, controlId, PropertyKind::kLeft);
  if (const std::int32_t* left = std::get_if<std::int32_t>(&v))
    return *left;
  return 0;
}

}  // namespace window
