// Reads the system's fonts on a helper thread, so that the GUI thread can go on building the
// window meanwhile.
#pragma once

#include <memory>

class QThread;

namespace platform::qt {

// From construction on, a helper thread fills Qt's font database from the system's font list
// (fontconfig): the slowest step of the first label drawn. The database is shared between
// threads and guarded by Qt itself, so a label drawn on the GUI thread meanwhile waits for the
// list and then finds it ready. Construct after the QApplication; the destructor waits for the
// thread.
class FontPreload {
 public:
  FontPreload();
  ~FontPreload();
  FontPreload(const FontPreload&) = delete;
  FontPreload& operator=(const FontPreload&) = delete;

 private:
  std::unique_ptr<QThread> thread_;
};

}  // namespace platform::qt
