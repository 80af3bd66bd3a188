#include "platform/qt/label_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>

#include <gtest/gtest.h>

#include "app/handlers/handle_got_file.h"
#include "app/handlers/handle_scan_click.h"
#include "text/encoding.h"
#include "window/design.h"

namespace platform::qt {
namespace {

QString FromCore(const Text& gb18030) {
  const std::u16string utf16 = text::Gb18030ToUtf16(gb18030);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

// Every text the program puts in a label, apart from file names and paths.
std::vector<QString> ProgramLabelTexts() {
  std::vector<QString> texts;
  for (const window::ControlDesign& control : window::MainWindowDesign().controls) {
    if (!control.label.text.empty())
      texts.push_back(FromCore(Text(control.label.text)));
  }
  texts.push_back(FromCore(app::NameAndSizeText("", "-0123456789")));
  for (const Text& sentence : app::VerdictSentences())
    texts.push_back(FromCore(sentence));
  return texts;
}

// The labels' own font has a glyph for every character the program shows: no character is left
// to a fallback font, or drawn as a box when there is none.
TEST(LabelFontTest, HasAGlyphForEveryCharacterOfTheLabelTexts) {
  const QFont& font = LabelFont();
  const QRawFont raw = QRawFont::fromFont(font);
  const QFontMetrics metrics(font);
  ASSERT_TRUE(raw.isValid());
  const std::vector<QString> texts = ProgramLabelTexts();
  ASSERT_GE(texts.size(), 5u);
  for (const QString& text : texts) {
    for (const char32_t c : text.toUcs4()) {
      if (c == U'\r' || c == U'\n')
        continue;
      EXPECT_TRUE(raw.supportsCharacter(c) && metrics.inFontUcs4(c))
          << "U+" << std::hex << static_cast<std::uint32_t>(c) << " of \"" << text.toStdString()
          << "\" is missing from " << raw.familyName().toStdString()
          << " (scripts/install-deps.sh installs the CJK fonts)";
    }
  }
}

// The labels keep the Windows GUI font's size: 12 pixels, with a CJK font where the desktop's
// font is larger or cannot draw Chinese.
TEST(LabelFontTest, TwelvePixelCjkFontWhereTheDesktopsIsLargerOrLacksChinese) {
  const QStringList installed = QFontDatabase::families();
  ASSERT_TRUE(installed.contains(QStringLiteral("WenQuanYi Zen Hei Sharp")))
      << "scripts/install-deps.sh installs fonts-wqy-zenhei";
  struct Case {
    const char* what;
    QFont desktop;
    bool keepsDesktop;
  };
  QFont latin(QStringLiteral("DejaVu Sans"));
  latin.setPixelSize(12);
  QFont largeCjk(QStringLiteral("WenQuanYi Micro Hei"));
  largeCjk.setPixelSize(16);
  QFont smallCjk(QStringLiteral("WenQuanYi Micro Hei"));
  smallCjk.setPixelSize(12);
  const Case cases[] = {
      {"12-pixel font without Chinese", latin, false},
      {"16-pixel CJK font", largeCjk, false},
      {"12-pixel CJK font", smallCjk, true},
  };
  for (const Case& c : cases) {
    const QFont chosen = ChooseLabelFont(c.desktop, installed);
    if (c.keepsDesktop) {
      EXPECT_EQ(chosen, c.desktop) << c.what;
      continue;
    }
    EXPECT_EQ(QFontInfo(chosen).family(), QStringLiteral("WenQuanYi Zen Hei Sharp")) << c.what;
    EXPECT_EQ(QFontInfo(chosen).pixelSize(), kLabelFontPixels) << c.what;
    // The Windows GUI font's metrics: 12-pixel lines, Chinese characters 12 pixels wide.
    const QFontMetrics metrics(chosen);
    EXPECT_EQ(metrics.lineSpacing(), 12) << c.what;
    EXPECT_EQ(metrics.horizontalAdvance(QChar(u'文')), 12) << c.what;
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("setup.exe")), 9 * 7) << c.what;
  }
  // Without any CJK font the desktop's font stays.
  EXPECT_EQ(ChooseLabelFont(latin, {QStringLiteral("DejaVu Sans")}), latin);
}

}  // namespace
}  // namespace platform::qt
