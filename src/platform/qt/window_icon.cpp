#include "platform/qt/window_icon.h"

#include <QImage>
#include <QPixmap>

#include "resources/artwork.h"

namespace platform::qt {

QIcon DefaultWindowIcon() {
  const auto& bytes = resources::DefaultIcon();
  QPixmap pixmap;
  if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                           static_cast<uint>(bytes.size()), "ICO")) {
    return QIcon();
  }
  return QIcon(pixmap);
}

}  // namespace platform::qt
