#include "platform/qt/window_icon.h"

#include <QImage>
#include <QPixmap>

#include "imaging/icon_decoder.h"
#include "resources/artwork.h"

namespace platform::qt {

QIcon DefaultWindowIcon() {
  // Decoded by the program's own icon reader rather than Qt's image plugins: those would be
  // looked up and loaded at start-up for this one picture.
  const std::optional<imaging::Image> decoded = imaging::DecodeIconFile(resources::DefaultIcon());
  if (!decoded || decoded->empty()) {
    return QIcon();
  }
  // The decoder's 0xAARRGGBB pixels with straight alpha are QImage's ARGB32 layout; the copy
  // leaves the QImage owning its pixels.
  const QImage image =
      QImage(reinterpret_cast<const uchar*>(decoded->pixels.data()), decoded->width,
             decoded->height, static_cast<qsizetype>(decoded->width) * 4, QImage::Format_ARGB32)
          .copy();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace platform::qt
