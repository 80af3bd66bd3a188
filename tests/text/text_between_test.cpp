/*
 * Checks TextBetween against a table of source, start marker, end marker and expected result. The
 * table covers missing, empty and repeated markers, case sensitivity, and markers hidden inside
 * double-byte characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/text_ops.h"

namespace {

// what labels the failure; want is the expected text, empty wherever no span is found.
struct Case {
  const char* what;
  std::string source, start, end, want;
};

TEST(TextBetween, Cases) {
  // The start marker shared by most cases: a quoted key and colon, as in the usual reply.
  const std::string A = "db_stat\":";
  // The end is sought only after the whole start marker; in "ab]c]", the "b]" that shares the
  // start's b is not seen, and no later one follows.
  const Case cases[] = {
      {"empty source", "", A, "}]", ""},
      {"empty source, no markers", "", "", "", ""},
      {"start missing though end present", "x}]y", A, "}]", ""},
      {"no end after start", "a" + A + "3", A, "}]", ""},
      {"end only before start", "}]" + A + "3", A, "}]", ""},
      {"end directly after start", A + "}]", A, "}]", ""},
      {"start at the very end", "xx" + A, A, "}]", ""},
      {"the usual reply", "[{\"md5\":\"x\",\"db_stat\":2}]", A, "}]", "2"},
      {"only the first start counts", A + "1" + A + "2}]", A, "}]", "1" + A + "2"},
      {"first end after the start", A + "1}]2}]", A, "}]", "1"},
      {"end overlapping the start is not seen", "ab]c]", "ab", "b]", ""},
      {"both markers empty", "whole", "", "", "whole"},
      {"end marker empty", "k=v;k=w", "k=", "", "v;k=w"},
      {"end marker empty, start ends the source", "abc", "bc", "", ""},
      {"end marker empty, start missing", "abc", "x", "", ""},
      {"start marker empty", "value}]rest}]", "", "}]", "value"},
      {"start marker empty, source begins with end", "}]x", "", "}]", ""},
      {"start marker empty, end missing", "abc", "", "}]", ""},
      {"case-sensitive", "DB_STAT\":1}]", A, "}]", ""},
      // The search walks double-byte characters: a marker byte hidden as a trail byte is skipped.
      {"marker inside a double-byte character", "\x95:\x95:1;", ":", ";", ""},
      {"marker after a double-byte character", "\x95x:1;", ":", ";", "1"},
  };
  for (const auto& c : cases) {
    // Each case is checked on its own and labelled by its what.
    EXPECT_EQ(text::TextBetween(c.source, c.start, c.end), c.want) << c.what;
  }
}

}  // namespace
