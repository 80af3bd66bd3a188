/*
 * Checks that DroppedPaths turns each line of a text/uri-list into one path, decoding percent
 * escapes to raw bytes and keeping a URI's host as a leading "//".
 */
#include "platform/qt/file_drop.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include "text/path_encoding.h"

namespace platform::qt {
namespace {

// The names' bytes come through the URI list exactly, whether or not they are UTF-8.
TEST(DroppedPaths, KeepEveryByteOfTheName) {
  QMimeData data;
  data.setData("text/uri-list",
               "file:///tmp/%D6%D0%CE%C4.exe\r\n"
               "file:///tmp/%E6%A0%B7%E6%9C%AC%20%EF%9E%80.txt\r\n"
               "file:///tmp/50%25%20done%231.txt\r\n"
               "file:///tmp/a%C0%80%ED%A0%80%FF\r\n"
               "file://server/share/x.dll\r\n");
  const std::vector<Text> paths = DroppedPaths(data);
  const std::vector<std::string> expected = {
      "/tmp/\xD6\xD0\xCE\xC4.exe", "/tmp/\xE6\xA0\xB7\xE6\x9C\xAC \xEF\x9E\x80.txt",
      "/tmp/50% done#1.txt",       "/tmp/a\xC0\x80\xED\xA0\x80\xFF",
      "//server/share/x.dll",
  };
  // Each result goes through Gb18030ToUtf8Path before the comparison, so the test also needs that
  // conversion to give back names that are not valid UTF-8 byte for byte.
  ASSERT_EQ(paths.size(), expected.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(text::Gb18030ToUtf8Path(paths[i]), expected[i]) << i;
}

}  // namespace
}  // namespace platform::qt
