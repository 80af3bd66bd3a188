#include "text/text_ops.h"

#include <optional>

namespace text {

Text TextBetween(std::string_view source, std::string_view startMarker,
                 std::string_view endMarker) {
  const std::int32_t length = TextLength(source);
  const std::int32_t startLength = TextLength(startMarker);

  // Everything after the first start marker (the whole source for an empty marker).
  auto afterStart = [&]() -> std::optional<Text> {
    const std::int32_t p = FindText(source, startMarker, false);
    if (p == -1)
      return std::nullopt;
    return MidText(source, p + startLength, length);
  };

  if (TextLength(endMarker) == 0) {
    return afterStart().value_or(Text{});
  }
  if (startLength == 0) {
    const std::int32_t q = FindText(source, endMarker, false);
    if (q == -1)
      return {};
    return LeftText(source, q - 1);
  }
  const std::optional<Text> rest = afterStart();
  if (!rest)
    return {};
  // A missing end marker gives q = -1 and so the count -2: nothing.
  const std::int32_t q = FindText(*rest, endMarker, false);
  return MidText(*rest, 1, q - 1);
}

}  // namespace text
