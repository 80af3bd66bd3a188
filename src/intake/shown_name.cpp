#include "intake/shown_name.h"

#include "text/text_ops.h"

namespace intake {

Text ShownName(const Text& path, PathStyle style) {
  const char* separator = style == PathStyle::kWindows ? "\\" : "/";
  return text::RightText(path,
                         text::TextLength(path) - text::FindTextBackward(path, separator, true));
}

}  // namespace intake
