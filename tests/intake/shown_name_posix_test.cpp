// A dropped path is cut at the separator of this system's own paths ("/" on POSIX).
#include <gtest/gtest.h>

#include "intake/shown_name.h"

namespace {

TEST(ShownName, CutsANativePathAtTheSystemsSeparator) {
  const struct {
    Text path;
    Text name;
  } cases[] = {
      {"/home/u/setup.exe", "setup.exe"},
      {"/home/u/a\\b.exe", "a\\b.exe"},
      {"/home/u/", ""},
      {"plain", "plain"},
      // A 0x5C byte inside a GBK character is no separator.
      {"/x/\x95\x5C.exe", "\x95\x5C.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intake::ShownName(c.path, intake::PathStyle::kNative), c.name) << c.path;
  }
}

}  // namespace
