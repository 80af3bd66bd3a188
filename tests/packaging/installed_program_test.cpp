// The program as a user gets it: started from a package extracted into a throw-away root
// (CHASHA_INSTALLED_ROOT), with the libraries of the system, on its own X server.
#include <cstdlib>
#include <filesystem>

#include "program_fixture.h"

namespace {

using std::chrono::seconds;

class InstalledProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const char* root = std::getenv("CHASHA_INSTALLED_ROOT");
    ASSERT_NE(root, nullptr) << "CHASHA_INSTALLED_ROOT names no extracted package";
    executable_ = (std::filesystem::path(root) / "usr/bin/chasha").string();
    ASSERT_TRUE(std::filesystem::exists(executable_)) << executable_;
  }
};

// The menu entry starts "chasha %f": the window shows, and the file shows in the name label.
TEST_F(InstalledProgram, StartsAndShowsTheFileItWasGiven) {
  const std::string file = MakeFile("setup.exe", "MZ a program\n");
  Launch({{"LD_LIBRARY_PATH", ""}}, {file});
  const imaging::Image blank(e2e::kNameLabel.width, e2e::kNameLabel.height,
                             imaging::MakePixel(0xFF, 0xFF, 0xFF));
  EXPECT_TRUE(WaitUntil([&] { return e2e::CountDifferent(Shot(e2e::kNameLabel), blank) > 20; },
                        seconds(10)))
      << "name label still empty: " << e2e::SavePicture(Shot(), "installed-open");
  // It ends when asked, with 0.
  x_->Click(At(e2e::kCloseButton));
  EXPECT_EQ(program_->WaitExit(std::chrono::seconds(10)), 0);
}

}  // namespace
