// The font of the transparent labels. The window's layout was made for the Windows GUI font:
// 12 pixels high, Chinese characters 12 pixels wide, Latin ones about 6. Desktop fonts on Linux
// are often larger or wider, so long names wrap early and the lines of one label run into the
// next; a 12-pixel CJK font keeps the layout.
#pragma once

#include <QFont>
#include <QStringList>

namespace platform::qt {

inline constexpr int kLabelFontPixels = 12;

// The desktop's font when it is no larger than 12 pixels and draws Chinese by itself;
// otherwise a 12-pixel CJK font, the first of `installedFamilies` in this order of preference:
// WenQuanYi Zen Hei Sharp (drawn without smoothing, its crisp 12-pixel glyphs), WenQuanYi Micro
// Hei, Noto Sans CJK SC, Droid Sans Fallback; the desktop's font when none is installed.
QFont ChooseLabelFont(const QFont& desktop, const QStringList& installedFamilies);

// ChooseLabelFont for the application's font and the installed families, chosen once.
const QFont& LabelFont();

}  // namespace platform::qt
