// Reads the system's fonts on helper threads, so that the GUI thread can go on starting Qt and
// building the window meanwhile, and finds them ready when it draws the first label.
#pragma once

#include <future>
#include <memory>

class QThread;

namespace platform::qt {

// From construction on, a helper thread loads fontconfig's configuration and font caches (the
// slowest step of the first label drawn: some hundred files read and parsed), which needs no Qt.
// Construct it first thing, before the QApplication, so that this overlaps Qt's own start.
class FontconfigPreload {
 public:
  FontconfigPreload();
  ~FontconfigPreload();  // waits for the thread
  FontconfigPreload(const FontconfigPreload&) = delete;
  FontconfigPreload& operator=(const FontconfigPreload&) = delete;

  // Returns once fontconfig is loaded (or has failed to load).
  void Wait() const;

 private:
  std::shared_future<void> loaded_;
};

// From construction on, a helper thread waits for `fontconfig`, fills Qt's font database from it
// and chooses the labels' font (LabelFont). The database is shared between threads and guarded
// by Qt itself, and LabelFont is chosen once: a label drawn on the GUI thread meanwhile waits for
// them and then finds them ready. Construct after the QApplication and destroy before it (the
// destructor waits for the thread); `fontconfig` must outlive it.
class FontPreload {
 public:
  explicit FontPreload(const FontconfigPreload& fontconfig);
  ~FontPreload();
  FontPreload(const FontPreload&) = delete;
  FontPreload& operator=(const FontPreload&) = delete;

 private:
  std::unique_ptr<QThread> thread_;
};

}  // namespace platform::qt
