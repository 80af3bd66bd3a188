/*
 * Checks that ShownName with PathStyle::kWindows keeps what follows the last backslash, arguments
 * and forward slashes included, gives an empty name after a trailing backslash, and leaves text
 * without backslashes whole.
 */
#include "intake/shown_name.h"

#include <gtest/gtest.h>

namespace {

using intake::PathStyle;

TEST(ShownName, CutsAWindowsPathAtBackslashes) {
  const struct {
    Text path;
    PathStyle style;
    Text name;
  } cases[] = {
      {"C:\\Windows\\System32\\cmd.exe /k", PathStyle::kWindows, "cmd.exe /k"},
      {"C:\\Tools\\app.exe --out=a/b", PathStyle::kWindows, "app.exe --out=a/b"},
      {"C:\\data\\setup.exe", PathStyle::kWindows, "setup.exe"},
      {"C:\\data\\", PathStyle::kWindows, ""},
      {"app.exe -x", PathStyle::kWindows, "app.exe -x"},
      {"", PathStyle::kWindows, ""},
      // A 0x5C byte inside a GBK character is no separator.
      {"C:\\x\\\x95\x5C.exe", PathStyle::kWindows, "\x95\x5C.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intake::ShownName(c.path, c.style), c.name) << c.path;
  }
}

}  // namespace
