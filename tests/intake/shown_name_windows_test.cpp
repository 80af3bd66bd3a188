// A dropped path is cut at the separator of this system's own paths ("\\" on Windows).
#include <gtest/gtest.h>

#include "intake/shown_name.h"

namespace {

TEST(ShownName, CutsANativePathAtTheSystemsSeparator) {
  const struct {
    Text path;
    Text name;
  } cases[] = {
      {"C:\\data\\setup.exe", "setup.exe"},
      {"C:\\data/sub\\a.exe", "a.exe"},
      {"C:\\data\\", ""},
      {"plain", "plain"},
      // A 0x5C byte inside a GBK character is no separator.
      {"C:\\x\\\x95\x5C.exe", "\x95\x5C.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intake::ShownName(c.path, intake::PathStyle::kNative), c.name) << c.path;
  }
}

}  // namespace
