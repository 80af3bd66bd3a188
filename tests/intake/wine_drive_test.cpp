#include "intake/wine_drive.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(WineDrivePath, LeadsADrivePathThroughTheDosdevicesEntry) {
  const struct {
    Text prefix;
    Text windows;
    std::optional<Text> native;
  } cases[] = {
      {"/home/u/.wine", "C:\\Program Files\\xt\\xt.exe",
       "/home/u/.wine/dosdevices/c:/Program Files/xt/xt.exe"},
      {"/home/u/.wine/", "c:\\a.txt", "/home/u/.wine/dosdevices/c:/a.txt"},
      {"/p//", "Z:\\tmp\\x", "/p/dosdevices/z:/tmp/x"},
      {"/", "D:\\x", "/dosdevices/d:/x"},
      {"/p", "C:\\", "/p/dosdevices/c:"},
      // Windows reads "." and ".." and doubled separators itself; ".." stops at the root.
      {"/p", "C:\\a\\.\\b\\..\\c.exe", "/p/dosdevices/c:/a/c.exe"},
      {"/p", "C:\\..\\..\\etc\\passwd", "/p/dosdevices/c:/etc/passwd"},
      {"/p", "C:\\a\\\\b\\", "/p/dosdevices/c:/a/b"},
      // A GBK character whose second byte is 0x5C stays whole.
      {"/p", "C:\\\x95\x5C.exe", "/p/dosdevices/c:/\x95\x5C.exe"},
      {"/p", "C:\\\xB9\xA4\xBE\xDF\\a.exe", "/p/dosdevices/c:/\xB9\xA4\xBE\xDF/a.exe"},
      // What is no absolute drive path, or holds a name no Windows file has.
      {"/p", "C:\\Windows\\System32\\cmd.exe /k", std::nullopt},
      {"/p", "C:a.exe", std::nullopt},
      {"/p", "C:", std::nullopt},
      {"/p", "\\\\server\\share\\a.exe", std::nullopt},
      {"/p", "/home/u/a.exe", std::nullopt},
      {"/p", "1:\\a.exe", std::nullopt},
      {"/p", "", std::nullopt},
      {"", "C:\\a.exe", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intake::WineDrivePath(c.prefix, c.windows), c.native) << c.prefix << " " << c.windows;
  }
}

}  // namespace
