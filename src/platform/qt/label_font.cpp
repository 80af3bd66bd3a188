#include "platform/qt/label_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

namespace platform::qt {
namespace {

struct CjkFamily {
  const char* name;
  bool crisp;  // has glyphs made for small sizes, drawn best without smoothing
};

constexpr CjkFamily kCjkFamilies[] = {
    {"WenQuanYi Zen Hei Sharp", true},
    {"WenQuanYi Micro Hei", false},
    {"Noto Sans CJK SC", false},
    {"Droid Sans Fallback", false},
};

}  // namespace

QFont ChooseLabelFont(const QFont& desktop, const QStringList& installedFamilies) {
  const bool small = QFontInfo(desktop).pixelSize() <= kLabelFontPixels;
  if (small && QRawFont::fromFont(desktop).supportsCharacter(U'文')) {
    return desktop;
  }
  for (const CjkFamily& family : kCjkFamilies) {
    const QString name = QString::fromLatin1(family.name);
    if (!installedFamilies.contains(name, Qt::CaseInsensitive)) {
      continue;
    }
    QFont font(name);
    font.setPixelSize(kLabelFontPixels);
    if (family.crisp) {
      font.setStyleStrategy(QFont::NoAntialias);
    }
    return font;
  }
  return desktop;
}

const QFont& LabelFont() {
  // Labels are drawn on the GUI thread and by GIF players on theirs: chosen once, by whichever
  // comes first.
  static const QFont font = ChooseLabelFont(QApplication::font(), QFontDatabase::families());
  return font;
}

}  // namespace platform::qt
