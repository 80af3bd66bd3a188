/*
 * Checks, over tables of environment settings, where IconFilePlace puts the icon file and what
 * WinePrefixFolder answers. Each row sets or unsets its variables through scoped variables for one
 * call only, so no row leaks into the next. A null expected folder means no place at all, and an
 * empty expected prefix means no prefix.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_env.h"

namespace {

using ScopedVariable = testsupport::ScopedEnv;

struct PlaceCase {
  const char* cache;    // XDG_CACHE_HOME, null: unset
  const char* home;     // HOME
  const char* runtime;  // XDG_RUNTIME_DIR
  const char* folder;   // expected icon folder, null: no place
};

TEST(IconFilePlace, FollowsTheUsersCacheThenRuntimeFolderAndNeverAShared) {
  // The rows trace the order of choice. An absolute XDG_CACHE_HOME wins. A relative or unset one
  // falls back to HOME plus .cache. A missing or empty HOME falls to the runtime folder. When only
  // relative values are left there is no place.
  const PlaceCase cases[] = {
      {"/c", "/home/u", "/run/user/1", "/c/chasha"},
      {"relative", "/home/u", nullptr, "/home/u/.cache/chasha"},
      {nullptr, "/home/u", "/run/user/1", "/home/u/.cache/chasha"},
      {nullptr, nullptr, "/run/user/1", "/run/user/1/chasha"},
      {"", "", "/run/user/1", "/run/user/1/chasha"},
      {nullptr, "relative", "relative", nullptr},
      {nullptr, nullptr, nullptr, nullptr},
  };
  for (const PlaceCase& c : cases) {
    const ScopedVariable cache("XDG_CACHE_HOME", c.cache);
    const ScopedVariable home("HOME", c.home);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
    const std::optional<platform::IconPlace> place = platform::IconFilePlace();
    // Unset values show as "-", so each failure names its row.
    const std::string what = std::string(c.cache ? c.cache : "-") + " " + (c.home ? c.home : "-") +
                             " " + (c.runtime ? c.runtime : "-");
    if (c.folder == nullptr) {
      EXPECT_FALSE(place.has_value()) << what;
      continue;
    }
    // ASSERT ends the whole test at the first row without a place, because the lines below
    // dereference it.
    ASSERT_TRUE(place.has_value()) << what;
    EXPECT_EQ(place->folder, c.folder) << what;
    EXPECT_EQ(place->file, std::string(c.folder) + "/1.ico") << what;
  }
}

}  // namespace

namespace {

// An absolute WINEPREFIX is taken as it stands. An unset or empty one gives HOME plus "/.wine". A
// relative prefix, or no HOME at all, gives the empty string.
TEST(WinePrefixFolder, IsWinePrefixElseTheHomesWineFolder) {
  const struct {
    const char* winePrefix;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/opt/wine", "/home/u", "/opt/wine"},
      {nullptr, "/home/u", "/home/u/.wine"},
      {"", "/home/u", "/home/u/.wine"},
      {"relative", "/home/u", ""},  // Wine refuses it too
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    const ScopedVariable prefix("WINEPREFIX", c.winePrefix);
    const ScopedVariable home("HOME", c.home);
    EXPECT_EQ(platform::WinePrefixFolder(), c.expected)
        << (c.winePrefix ? c.winePrefix : "-") << " " << (c.home ? c.home : "-");
  }
}

}  // namespace
