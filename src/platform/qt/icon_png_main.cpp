// Writes the embedded DEFAULT_ICON as a PNG file for the desktop menu: chasha_icon_png <out.png>
#include <cstdio>

#include <QImage>
#include <QString>

#include "imaging/icon_decoder.h"
#include "resources/artwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chasha_icon_png <out.png>\n");
    return 2;
  }
  // Read by the program's own decoder, as the window icon is, so that the icon's mask makes
  // the same pixels transparent in both.
  const std::optional<imaging::Image> decoded = imaging::DecodeIconFile(resources::DefaultIcon());
  if (!decoded || decoded->empty()) {
    std::fprintf(stderr, "chasha_icon_png: the embedded icon cannot be decoded\n");
    return 1;
  }
  const QImage icon(reinterpret_cast<const uchar*>(decoded->pixels.data()), decoded->width,
                    decoded->height, static_cast<qsizetype>(decoded->width) * 4,
                    QImage::Format_ARGB32);
  if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "chasha_icon_png: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
