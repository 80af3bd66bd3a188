#include "platform/qt/font_preload.h"

#include <QFontDatabase>
#include <QThread>

namespace platform::qt {

FontPreload::FontPreload()
    // Reading the font list fills Qt's font database, which the first label drawn would
    // otherwise fill on the GUI thread.
    : thread_(QThread::create([] { QFontDatabase::families(); })) {
  thread_->start();
}

FontPreload::~FontPreload() {
  thread_->wait();
}

}  // namespace platform::qt
