#include "platform/win32/run_program.h"

#include <ole2.h>

#include "platform/win32/win32_ports.h"
#include "platform/win32/window_host.h"

namespace platform::win32 {
namespace {

// OLE for the GUI thread, a single-threaded apartment, from before the window exists (drop
// registration needs it) until after it has gone.
class OleSession {
 public:
  OleSession() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleSession() {
    if (initialised_)
      OleUninitialize();
  }
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;

 private:
  bool initialised_;
};

}  // namespace

int RunProgram(HINSTANCE instance, const app::Constants& constants) {
  const OleSession ole;
  // The native window exists, still hidden, before the core builds its content: the created
  // event registers it as a drop target.
  WindowHost host(instance);
  Win32Ports ports(host);
  if (host.hwnd() == nullptr)
    ports.FatalError(app::LoadFailureMessage());
  return app::ProgramStart(
      ports, constants,
      [&host](window::MainWindow& mainWindow) {
        host.Attach(&mainWindow);
        host.Show();
      },
      [&ports] { return ports.RunLoop(); });
}

}  // namespace platform::win32
