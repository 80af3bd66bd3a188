#include "intake/wine_drive.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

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

// A file system of the given paths (folders and files alike), every folder listable.
intake::FolderAccess FakeFiles(const std::set<Text>& paths) {
  return {[paths](const Text& path) { return paths.count(path) > 0; },
          [paths](const Text& folder) {
            std::vector<Text> names;
            for (const Text& p : paths) {
              if (p.size() > folder.size() + 1 && p.compare(0, folder.size(), folder) == 0 &&
                  p[folder.size()] == '/' && p.find('/', folder.size() + 1) == Text::npos) {
                names.push_back(p.substr(folder.size() + 1));
              }
            }
            return names;
          }};
}

TEST(FindOnWineDrive, MatchesNamesAsTheyAreOrElseIgnoringAsciiCase) {
  const auto files = FakeFiles({
      "/p/dosdevices/c:", "/p/dosdevices/c:/windows", "/p/dosdevices/c:/windows/system32",
      "/p/dosdevices/c:/windows/system32/cmd.exe", "/p/dosdevices/c:/Program Files",
      "/p/dosdevices/c:/Program Files/xt", "/p/dosdevices/c:/Program Files/XT",
      "/p/dosdevices/c:/Program Files/XT/a.exe",
      "/p/dosdevices/c:/\x81\x61",  // a GBK character whose trail byte is "a"
  });
  const struct {
    Text windows;
    std::optional<Text> found;
  } cases[] = {
      {"C:\\windows\\system32\\cmd.exe", "/p/dosdevices/c:/windows/system32/cmd.exe"},
      {"C:\\WINDOWS\\System32\\CMD.EXE", "/p/dosdevices/c:/windows/system32/cmd.exe"},
      // An exact name wins; among names that differ in case, the first in byte order.
      {"C:\\Program Files\\xt", "/p/dosdevices/c:/Program Files/xt"},
      {"C:\\program files\\Xt", "/p/dosdevices/c:/Program Files/XT"},
      {"C:\\program files\\xt\\A.EXE", std::nullopt},
      {"C:\\program files\\XT\\A.EXE", "/p/dosdevices/c:/Program Files/XT/a.exe"},
      {"C:\\\x81\x61", "/p/dosdevices/c:/\x81\x61"},
      {"C:\\\x81\x41", std::nullopt},
      {"C:\\windows\\gone.exe", std::nullopt},
      {"D:\\windows", std::nullopt},
      {"C:\\windows\\system32\\cmd.exe /c x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intake::FindOnWineDrive("/p", c.windows, files), c.found) << c.windows;
  }
}

}  // namespace
