#include "window/label_fit.h"

#include <cstddef>
#include <string>
#include <vector>

#include "text/encoding.h"
#include "text/unicode.h"

namespace window {
namespace {

// A piece of text that is never split across lines: one code point, or a mnemonic prefix with
// the character it marks ("&x", "&&").
struct Unit {
  std::size_t begin = 0;  // in UTF-16 units
  std::size_t end = 0;
  char32_t shown = 0;  // the code point the unit shows
};

std::vector<Unit> SplitUnits(std::u16string_view s) {
  std::vector<Unit> units;
  std::size_t at = 0;
  while (at < s.size()) {
    Unit unit{at, at, 0};
    if (s[at] == u'&' && at + 1 < s.size())
      ++at;  // the prefix travels with its character
    const text::unicode::CodePoint c = text::unicode::DecodeUtf16At(s, at);
    const std::size_t length = c.length == 0 ? 1 : c.length;
    unit.shown = c.length == 0 ? s[at] : c.value;
    unit.end = at + length;
    units.push_back(unit);
    at = unit.end;
  }
  return units;
}

bool IsWide(char32_t c) {
  return c >= 0x2E80;
}

// Whether a line may end after `units[i]`.
bool MayBreakAfter(const std::vector<Unit>& units, std::size_t i) {
  if (i + 1 >= units.size())
    return true;
  return units[i].shown == U' ' || IsWide(units[i].shown) || IsWide(units[i + 1].shown);
}

class Layout {
 public:
  Layout(std::u16string_view paragraph, int width, const MeasureLine& measure)
      : paragraph_(paragraph), units_(SplitUnits(paragraph)), width_(width), measure_(measure) {}

  std::size_t size() const { return units_.size(); }

  // The text of units [first, last).
  std::u16string Slice(std::size_t first, std::size_t last) const {
    if (first >= last)
      return {};
    return std::u16string(
        paragraph_.substr(units_[first].begin, units_[last - 1].end - units_[first].begin));
  }

  bool Fits(const std::u16string& line) const {
    return measure_(text::Utf16ToGb18030(line)) <= width_;
  }

  // The end of the line that starts at unit `first`: as many units as fit (at least one), with
  // `wordBreaks` pulled back to the last break opportunity when the line stops inside a word.
  std::size_t LineEnd(std::size_t first, bool wordBreaks) const {
    std::size_t lo = first + 1;  // fits or is forced
    std::size_t hi = units_.size();
    while (lo < hi) {  // the largest end in (lo, hi] whose line fits
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      if (Fits(Slice(first, mid))) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    const std::size_t end = lo;
    if (!wordBreaks || end == units_.size() || MayBreakAfter(units_, end - 1))
      return end;
    for (std::size_t i = end - 1; i > first; --i) {
      if (MayBreakAfter(units_, i - 1))
        return i;
    }
    return end;
  }

  // The most units from the end of [first, size()) that fit after `lead` on one line.
  std::size_t TailStart(std::size_t first, const std::u16string& lead) const {
    std::size_t lo = units_.size();  // no unit: `lead` alone
    std::size_t hi = first;
    while (hi < lo) {  // the smallest start in [hi, lo) whose tail fits
      const std::size_t mid = hi + (lo - hi) / 2;
      if (Fits(lead + Slice(mid, units_.size()))) {
        lo = mid;
      } else {
        hi = mid + 1;
      }
    }
    return lo;
  }

 private:
  std::u16string_view paragraph_;
  std::vector<Unit> units_;
  int width_;
  const MeasureLine& measure_;
};

std::size_t FirstLineBreak(std::u16string_view s) {
  const std::size_t at = s.find_first_of(u"\r\n");
  return at == std::u16string_view::npos ? s.size() : at;
}

}  // namespace

Text FitFirstParagraph(const Text& text, int maxLines, int width, const MeasureLine& measure) {
  if (maxLines < 1 || width < 1 || text.empty())
    return text;
  const std::u16string whole = text::Gb18030ToUtf16(text);
  const std::u16string_view paragraph = std::u16string_view(whole).substr(0, FirstLineBreak(whole));
  const Layout layout(paragraph, width, measure);

  // Lines break between words where the paragraph fits; a paragraph that is shortened anyway
  // fills its lines to the width, to show as much of it as it can.
  std::vector<std::size_t> starts;  // the first unit of each line
  std::size_t first = 0;
  for (const bool wordBreaks : {true, false}) {
    starts.clear();
    first = 0;
    while (first < layout.size() && static_cast<int>(starts.size()) < maxLines) {
      starts.push_back(first);
      first = layout.LineEnd(first, wordBreaks);
    }
    if (first == layout.size())
      break;
  }
  std::vector<std::u16string> lines;
  for (std::size_t i = 0; i < starts.size(); ++i)
    lines.push_back(layout.Slice(starts[i], i + 1 < starts.size() ? starts[i + 1] : first));
  if (first < layout.size()) {
    // Too long: the last line becomes "…" and as much of the paragraph's end as fits.
    static const std::u16string kEllipsis = u"\u2026";
    lines.back() =
        kEllipsis + layout.Slice(layout.TailStart(starts.back(), kEllipsis), layout.size());
  }
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      out += u"\r\n";
    out += lines[i];
  }
  out += whole.substr(paragraph.size());
  return text::Utf16ToGb18030(out);
}

}  // namespace window
