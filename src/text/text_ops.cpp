/*
 * Implements the byte-string operations. Visible first cuts every text at its first NUL. Length,
 * cutting, comparing and joining work on raw bytes. Search and TrimText step by CharSize, which
 * counts a byte of 0x80 or above plus the byte after it as one character. So a match or a run of
 * spaces is only found where a character starts. Returned positions are 1-based byte offsets, and
 * -1 means not found.
 */
#include "text/text_ops.h"

#include <algorithm>
#include <cstddef>

namespace text {
namespace {

// A text ends at its first NUL byte.
std::string_view Visible(std::string_view t) {
  const std::size_t nul = t.find('\0');
  return nul == std::string_view::npos ? t : t.substr(0, nul);
}

std::int32_t Length(std::string_view t) {
  // Texts longer than a 32-bit count are cut at the largest count rather than wrapping.
  return static_cast<std::int32_t>(std::min<std::size_t>(t.size(), INT32_MAX));
}

bool IsLead(unsigned char c) {
  return c >= 0x80;
}

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool MatchesAt(std::string_view t, std::size_t at, std::string_view needle, bool ignoreCase) {
  for (std::size_t i = 0; i < needle.size(); ++i) {
    // Search has already checked that at + needle.size() fits within t, so these reads stay in
    // range.
    auto a = static_cast<unsigned char>(t[at + i]);
    auto b = static_cast<unsigned char>(needle[i]);
    if (ignoreCase) {
      // Only ASCII A..Z fold; bytes of 0x80 and above must match exactly.
      a = FoldAscii(a);
      b = FoldAscii(b);
    }
    if (a != b)
      return false;
  }
  return true;
}

// The size of the character that starts at `at` in the double-byte walk.
std::size_t CharSize(std::string_view t, std::size_t at) {
  // A lead byte in the last position counts as one byte, so the walk never steps past the end.
  return (IsLead(static_cast<unsigned char>(t[at])) && at + 1 < t.size()) ? 2 : 1;
}

// Walks t by characters and returns the 1-based position of the first (or last) character
// start at which the needle matches, or -1.
std::int32_t Search(std::string_view t, std::string_view needle, bool ignoreCase, bool last) {
  t = Visible(t);
  needle = Visible(needle);
  if (needle.empty())
    return t.empty() ? -1 : 1;
  std::int32_t found = -1;
  for (std::size_t s = 0; s < t.size(); s += CharSize(t, s)) {
    // Once fewer bytes are left than the needle holds, no later start can match: with a size of 5
    // and a needle of 3, the search stops at s = 3.
    if (t.size() - s < needle.size())
      break;
    if (MatchesAt(t, s, needle, ignoreCase)) {
      // The 0-based start s is reported as s + 1. For a backward search, each later match
      // overwrites the earlier one.
      found = static_cast<std::int32_t>(s + 1);
      if (!last)
        break;
    }
  }
  return found;
}

bool IsFullWidthSpace(std::string_view t, std::size_t at) {
  // Full-width space here means the byte pair A1 A1.
  return at + 1 < t.size() && static_cast<unsigned char>(t[at]) == 0xA1 &&
         static_cast<unsigned char>(t[at + 1]) == 0xA1;
}

}  // namespace

std::int32_t TextLength(std::string_view t) {
  return Length(Visible(t));
}

Text LeftText(std::string_view t, std::int32_t n) {
  t = Visible(t);
  if (n <= 0)
    return {};
  return Text(t.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), t.size())));
}

Text RightText(std::string_view t, std::int32_t n) {
  t = Visible(t);
  if (n <= 0)
    return {};
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), t.size());
  return Text(t.substr(t.size() - count));
}

Text MidText(std::string_view t, std::int32_t start, std::int32_t n) {
  t = Visible(t);
  // The position is worked out in 64 bits, so start = INT32_MIN does not overflow when 1 is
  // subtracted.
  const std::int64_t p = std::int64_t{start} - 1;
  if (p < 0 || p >= static_cast<std::int64_t>(t.size()) || n <= 0)
    return {};
  // substr stops at the end, so "hello" with start 2 and n 10 gives "ello".
  return Text(t.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(n)));
}

std::int32_t FindText(std::string_view t, std::string_view needle, bool ignoreCase) {
  return Search(t, needle, ignoreCase, /*last=*/false);
}

std::int32_t FindTextBackward(std::string_view t, std::string_view needle, bool ignoreCase) {
  return Search(t, needle, ignoreCase, /*last=*/true);
}

Text TrimText(std::string_view t) {
  t = Visible(t);
  std::size_t begin = 0;
  // Leading spaces are skipped without the character walk, and an A1 A1 pair is matched wherever
  // it appears.
  while (begin < t.size()) {
    if (t[begin] == ' ') {
      begin += 1;
    } else if (IsFullWidthSpace(t, begin)) {
      begin += 2;
    } else {
      break;
    }
  }
  // Walk the rest by characters, remembering where the current run of spaces began.
  std::size_t end = t.size();
  std::size_t runStart = std::string_view::npos;
  bool loneLeadAtEnd = false;
  // For "ab\xA1\xA1  ", the trailing run starts at 2, so the result is "ab".
  for (std::size_t s = begin; s < t.size();) {
    const std::size_t size = CharSize(t, s);
    const bool space = (size == 1 && t[s] == ' ') || (size == 2 && IsFullWidthSpace(t, s));
    if (space) {
      if (runStart == std::string_view::npos)
        runStart = s;
    } else {
      runStart = std::string_view::npos;
      // This is set only when the last non-space byte is a lead byte with nothing after it. For
      // "ab \x81", that byte is dropped and the result is "ab ".
      loneLeadAtEnd = size == 1 && IsLead(static_cast<unsigned char>(t[s])) && s + 1 == t.size();
    }
    s += size;
  }
  if (loneLeadAtEnd) {
    end = t.size() - 1;  // the lone lead byte goes; any spaces in front of it stay
  } else if (runStart != std::string_view::npos) {
    end = runStart;
  }
  return Text(t.substr(begin, end - begin));
}

int CompareText(std::string_view a, std::string_view b) {
  a = Visible(a);
  b = Visible(b);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Bytes are compared unsigned, so bytes of 0x80 and above sort after ASCII.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  // When the common prefix is equal, the shorter text sorts first.
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

Text JoinText(std::initializer_list<std::string_view> parts) {
  Text out;
  std::size_t total = 0;
  // The visible sizes are added up first, so the output is allocated only once.
  for (auto part : parts)
    total += Visible(part).size();
  out.reserve(total);
  for (auto part : parts)
    out += Visible(part);
  return out;
}

Text NumberToText(std::int32_t v) {
  return std::to_string(v);
}

Text NumberToText(std::int64_t v) {
  return std::to_string(v);
}

Text BytesToText(const Bytes& b) {
  // Like Visible, the result stops at the first zero byte.
  const auto nul = std::find(b.begin(), b.end(), std::uint8_t{0});
  return Text(b.begin(), nul);
}

}  // namespace text
