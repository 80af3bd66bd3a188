#include "intake/shown_name.h"

#include "text/text_ops.h"

namespace intake {
namespace {

// The separator of this system's own paths, which its file manager hands over in a drop.
#ifdef _WIN32
constexpr const char* kNativeSeparator = "\\";
#else
constexpr const char* kNativeSeparator = "/";
#endif

}  // namespace

Text ShownName(const Text& path, PathStyle style) {
  const char* separator = style == PathStyle::kWindows ? "\\" : kNativeSeparator;
  return text::RightText(path,
                         text::TextLength(path) - text::FindTextBackward(path, separator, true));
}

}  // namespace intake
