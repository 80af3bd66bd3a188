// Writes the embedded DEFAULT_ICON as a PNG file for the desktop menu: chasha_icon_png <out.png>
#include <cstdio>

#include <QImage>
#include <QString>

#include "resources/artwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chasha_icon_png <out.png>\n");
    return 2;
  }
  const auto& bytes = resources::DefaultIcon();
  const QImage icon = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                       static_cast<int>(bytes.size()), "ICO");
  if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "chasha_icon_png: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
