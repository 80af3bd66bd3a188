#include "platform/win32/busy_wait.h"

#include <windows.h>

#include <thread>

namespace platform::win32 {
namespace {

// Wakes at least this often to look at the queue, so the system does not take the window for
// one that stopped answering while a long fetch runs.
constexpr DWORD kQueueLookMs = 1000;

class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() {
    if (handle_ != nullptr)
      CloseHandle(handle_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Paints every window of the thread that waits for it (the main window; the thread's other
// windows too, so a pending paint of one of them cannot keep the wait below from sleeping).
void PaintPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
    DispatchMessageW(&message);
}

}  // namespace

void RunWhilePainting(WindowHost& host, const std::function<void()>& work) {
  Event done;
  if (host.busy() || done.get() == nullptr) {
    work();
    return;
  }
  host.SetBusy(true, false);
  std::thread worker([&work, &done] {
    work();
    SetEvent(done.get());
  });
  const ULONGLONG start = GetTickCount64();
  bool busyCursor = false;
  for (;;) {
    const ULONGLONG elapsed = GetTickCount64() - start;
    DWORD wait = kQueueLookMs;
    if (!busyCursor)
      wait = elapsed >= kBusyCursorAfterMs ? 0 : static_cast<DWORD>(kBusyCursorAfterMs - elapsed);
    const HANDLE handles[] = {done.get()};
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, handles, wait, QS_PAINT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0)
      break;
    if (woke == WAIT_OBJECT_0 + 1) {
      PaintPending();
    } else if (woke == WAIT_TIMEOUT) {
      // Looking at the queue, without taking anything from it, is what tells the system that
      // the thread still answers.
      MSG message;
      PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE);
    } else if (woke == WAIT_FAILED) {
      WaitForSingleObject(done.get(), INFINITE);
      break;
    }
    if (!busyCursor && GetTickCount64() - start >= kBusyCursorAfterMs) {
      busyCursor = true;
      host.SetBusy(true, true);
    }
  }
  worker.join();
  // What the last frames presented is shown before input is taken again.
  PaintPending();
  host.SetBusy(false, false);
}

}  // namespace platform::win32
