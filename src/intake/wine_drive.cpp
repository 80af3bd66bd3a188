#include "intake/wine_drive.h"

#include <vector>

#include "text/text_ops.h"

namespace intake {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<Text> WineDrivePath(const Text& prefix, const Text& windowsPath) {
  if (prefix.empty() || windowsPath.size() < 3 || !IsAsciiLetter(windowsPath[0]) ||
      windowsPath[1] != ':' || windowsPath[2] != '\\') {
    return std::nullopt;
  }
  // Split at backslashes, walking double-byte characters as units: the second byte of a GBK
  // character may be 0x5C.
  std::vector<Text> parts;
  Text rest = windowsPath.substr(3);
  for (;;) {
    const std::int32_t at = text::FindText(rest, "\\", false);
    const Text part = at < 0 ? rest : text::LeftText(rest, at - 1);
    if (part.find('/') != Text::npos)
      return std::nullopt;
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (at < 0)
      break;
    rest = text::RightText(rest, text::TextLength(rest) - at);
  }

  Text out = prefix;
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  if (out != "/")
    out += '/';
  out += "dosdevices/";
  out += AsciiLower(windowsPath[0]);
  out += ':';
  for (const Text& part : parts)
    out += "/" + part;
  return out;
}

}  // namespace intake
