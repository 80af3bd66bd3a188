#include "intake/save_file_icon.h"

#include <optional>
#include <string_view>

#include "intake/ico_writer.h"
#include "intake/icon_byte_source.h"
#include "intake/icon_extract.h"
#include "platform/files.h"

namespace intake {
namespace {

// A text ends at its first NUL byte.
std::string_view TextOf(const Text& t) {
  std::string_view v(t);
  return v.substr(0, v.find('\0'));
}

// The last three bytes of a text (all of it when shorter), with the ASCII letters among them
// lowercased. The text is walked by characters from its start, as every text search does: a
// byte of 0x80 or above and the byte after it form one double-byte character, and the second
// byte of such a character is left as it is even when it looks like a letter.
std::string LastThreeLowered(std::string_view t) {
  std::string out;
  const std::size_t from = t.size() > 3 ? t.size() - 3 : 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto byte = static_cast<unsigned char>(t[i]);
    const bool pair = byte >= 0x80 && i + 1 < t.size();
    if (i >= from)
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : t[i]);
    if (pair) {
      ++i;
      if (i >= from)
        out.push_back(t[i]);
    }
  }
  return out;
}

std::optional<IconSourceKind> SourceKindOf(std::string_view source) {
  const std::string last = LastThreeLowered(source);
  if (last == "ico")
    return IconSourceKind::kIconFile;
  if (last == "exe" || last == "dll" || last == "icl")
    return IconSourceKind::kModule;
  return std::nullopt;
}

}  // namespace

IconSaveReport SaveFileIconReport(const Text& source, int destination, const Text& output,
                                  int number) {
  if (destination != 0)
    destination = 1;
  const std::string_view sourceText = TextOf(source);
  const std::string_view outputText = TextOf(output);
  if (destination == 0 && outputText.empty())
    return {};
  auto kind = SourceKindOf(sourceText);
  if (!kind)
    return {};

  auto file = FileByteSource::Open(Text(sourceText));
  IconGroupResult group = ReadIconGroupFrom(file.get(), *kind, number);
  file.reset();
  IconSaveReport report{group.groupCount, false};
  if (group.groupCount == 0 || !group.icons)
    return report;

  // The clipboard (destination 1) is not offered by this port: there is no portable
  // clipboard here and the program itself only ever writes a file. It ends as a write that
  // could not be done: nothing is written and the group count is returned.
  if (destination != 0)
    return report;

  std::optional<Bytes> bytes;
  const std::string outputKind = LastThreeLowered(outputText);
  if (outputKind == "ico") {
    bytes = EncodeIconFile(*group.icons);
  } else if (outputKind == "bmp") {
    bytes = EncodeBitmapFile(group.icons->front());
  }
  if (bytes)
    report.written = platform::ReplaceFileAtomically(Text(outputText), *bytes);
  return report;
}

int SaveFileIcon(const Text& source, int destination, const Text& output, int number) {
  return SaveFileIconReport(source, destination, output, number).result;
}

}  // namespace intake
