#include "platform/qt/font_preload.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

#include <QFontDatabase>
#include <QThread>

#include "platform/qt/label_font.h"

namespace platform::qt {

namespace {

// FcInit loads the default configuration once per process; Qt's font database asks for it
// again when it fills and then finds it loaded. Where no thread can be started, Qt loads it
// itself when it first needs it.
std::shared_future<void> LoadFontconfig() {
  try {
    return std::async(std::launch::async, [] { FcInit(); }).share();
  } catch (const std::system_error&) {
    std::promise<void> nothing;
    nothing.set_value();
    return nothing.get_future().share();
  }
}

}  // namespace

FontconfigPreload::FontconfigPreload() : loaded_(LoadFontconfig()) {}

FontconfigPreload::~FontconfigPreload() {
  Wait();
}

void FontconfigPreload::Wait() const {
  loaded_.wait();
}

FontPreload::FontPreload(const FontconfigPreload& fontconfig)
    : thread_(QThread::create([&fontconfig] {
        // Waiting first keeps Qt from loading a second configuration beside the one under way.
        fontconfig.Wait();
        QFontDatabase::families();
        LabelFont();
      })) {
  thread_->start();
}

FontPreload::~FontPreload() {
  thread_->wait();
}

}  // namespace platform::qt
