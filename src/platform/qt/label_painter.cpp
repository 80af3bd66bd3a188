/*
 * Draws and measures label captions by converting GB18030 text to a QString and handing it to Qt's
 * text engine in the shared label font. DrawLabelText wraps the canvas pixels in a QImage without
 * copying them, so painting changes the canvas in place. LabelTextWidth measures with the same
 * font and the same single-line and mnemonic flags as a kSingleCentred drawing, so a measured
 * width matches what is drawn.
 */
#include "platform/qt/label_painter.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include "platform/qt/label_font.h"
#include "text/encoding.h"

namespace platform::qt {
namespace {

// Line breaks as a Windows caption draws them: "\r\n", and a lone "\r" or "\n", start a line.
QString ToQString(const Text& text) {
  const std::u16string utf16 = text::Gb18030ToUtf16(text);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

QString WithLineBreaks(const QString& caption) {
  QString out = caption;
  // "\r\n" is replaced before lone "\r": the other order would turn "a\r\nb" into two breaks with
  // an empty line between.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QChar(u'\r'), QChar(u'\n'));
  return out;
}

}  // namespace

void DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip, const Text& text,
                   imaging::Pixel colour, LabelLines lines) {
  // An empty input draws nothing, and no QImage is built over an empty canvas.
  if (text.empty() || canvas.empty() || box.empty() || clip.empty()) {
    return;
  }
  const QString caption = ToQString(text);

  QImage surface(reinterpret_cast<uchar*>(canvas.pixels.data()), canvas.width, canvas.height,
                 static_cast<qsizetype>(canvas.width) * 4, QImage::Format_ARGB32);
  QPainter painter(&surface);
  painter.setClipRect(QRect(clip.x, clip.y, clip.width, clip.height));
  painter.setFont(LabelFont());
  painter.setPen(QColor(imaging::RedOf(colour), imaging::GreenOf(colour), imaging::BlueOf(colour)));
  const QRect area(box.x, box.y, box.width, box.height);
  if (lines == LabelLines::kSingleCentred) {
    painter.drawText(area,
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     caption);
  } else {
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
                     WithLineBreaks(caption));
  }
}

int LabelTextWidth(const Text& line) {
  return QFontMetrics(LabelFont())
      .size(Qt::TextSingleLine | Qt::TextShowMnemonic, ToQString(line))
      .width();
}

}  // namespace platform::qt
