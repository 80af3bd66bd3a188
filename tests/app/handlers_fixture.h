// The handlers' test fixture: the real window model with recording ports, real files in a
// folder of the test's own, and the texts the window shows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/default_media.h"
#include "app/handlers/handle_got_file.h"
#include "intake/shell_link_builder.h"
#include "platform/null/null_ports.h"
#include "platform/user_folders.h"
#include "support/core_path.h"
#include "support/fixtures.h"
#include "text/encoding.h"
#include "text/path_encoding.h"
#include "window/ids.h"
#include "window/main_window.h"
#include "window/properties.h"

namespace handlers_test {

namespace fs = std::filesystem;
namespace ids = window::ids;
using testsupport::TempDir;
using window::PropertyKind;

inline Text Gb(const char* utf8) {
  return text::Utf8ToGb18030(utf8);
}
// The GB18030 text of a native path, as a front end hands it to the core.
inline Text Native(const fs::path& p) {
  return testsupport::CorePath(p);
}

inline Text ReadText(std::int32_t control) {
  return window::ReadText(ids::MainWindow, control);
}
inline Bytes ReadPicture(std::int32_t control) {
  return std::get<Bytes>(window::ReadProperty(ids::MainWindow, control, PropertyKind::kPicture));
}
inline Bytes Bytes_(std::span<const std::uint8_t> s) {
  return Bytes(s.begin(), s.end());
}

inline const Text kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// A shortcut whose LinkInfo names `target`, with `arguments` (GB18030).
inline Bytes ShortcutTo(const Text& target, const Text& arguments) {
  using namespace shell_link_test;
  return Concat({Header(kHasLinkInfo | kHasArguments | kIsUnicode), LocalLinkInfo(target, ""),
                 UnicodeString(text::Gb18030ToUtf16(arguments)), Terminal()});
}

inline Text NameAndSize(const Text& name, const Text& size) {
  return Gb("文件名：") + name + Gb("\r\n\r\n文件大小：") + size;
}

class Handlers : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window_.Load()); }

  void Drop(const Text& eventText) {
    app::HandleGotFile(eventText, iconPlace_, Native(winePrefix_), drop_, ports_);
  }
  fs::path iconPath() const { return cache_.path() / "chasha" / "1.ico"; }
  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path p = files_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  fs::path CopyFixture(const std::string& relative, const std::string& name) {
    const fs::path p = files_ / name;
    fs::copy_file(testsupport::FixturesDir() / relative, p);
    // A read-only fixture would give a read-only copy, which Windows does not let a test delete.
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
    return p;
  }

  platform::null::RecordingPorts ports_;
  window::MainWindow window_{ports_, {}, app::DefaultPictureMedia()};
  app::DropState drop_;
  fs::path winePrefix_;  // none unless a test makes one
  TempDir files_;
  TempDir cache_;
  std::optional<platform::IconPlace> iconPlace_ =
      platform::IconPlace{Native(cache_.path() / "chasha"), Native(iconPath())};
};

}  // namespace handlers_test
