/*
 * Tests the drop-target helpers. `ChooseDropEffect` is checked against a table of offers, keys and
 * source-allowed effects, and `DropEventText` against path lists. The table shows that anything
 * other than files is refused, and so are Ctrl with Shift together. Ctrl asks for copy only, Shift
 * for move only, and no key tries copy, then move, then link. `DropEventText` returns a single
 * path unchanged and ends each of several paths with CRLF.
 */
#include "window/drop_target.h"

#include <gtest/gtest.h>

namespace window {
namespace {

// `name` becomes the test's name through the instantiation's name generator, so each one must be a
// unique identifier.
struct EffectCase {
  const char* name;
  bool offersFiles;
  bool ctrl;
  bool shift;
  AllowedEffects allowed;
  DropEffect expected;
};

// The fields are in the order copy, move, link, as the one-true presets show.
constexpr AllowedEffects kAll{true, true, true};
constexpr AllowedEffects kCopyOnly{true, false, false};
constexpr AllowedEffects kMoveOnly{false, true, false};
constexpr AllowedEffects kLinkOnly{false, false, true};
constexpr AllowedEffects kMoveLink{false, true, true};
constexpr AllowedEffects kNothing{false, false, false};

class ChooseDropEffectTest : public testing::TestWithParam<EffectCase> {};

TEST_P(ChooseDropEffectTest, FollowsKeysAndAllowedEffects) {
  const EffectCase& c = GetParam();
  EXPECT_EQ(ChooseDropEffect(c.offersFiles, c.ctrl, c.shift, c.allowed), c.expected);
}

// The lambda names each generated test after its case, so a failure reports "PlainFallsBackToMove"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseDropEffectTest,
    testing::Values(
        EffectCase{"TextOnlyNeverDrops", false, false, false, kAll, DropEffect::kNone},
        EffectCase{"TextOnlyWithCtrl", false, true, false, kAll, DropEffect::kNone},
        EffectCase{"CtrlAndShiftRefuse", true, true, true, kAll, DropEffect::kNone},
        EffectCase{"CtrlCopies", true, true, false, kAll, DropEffect::kCopy},
        EffectCase{"CtrlWithoutCopyRefuses", true, true, false, kMoveLink, DropEffect::kNone},
        EffectCase{"ShiftMoves", true, false, true, kAll, DropEffect::kMove},
        EffectCase{"ShiftWithoutMoveRefuses", true, false, true, kCopyOnly, DropEffect::kNone},
        EffectCase{"PlainPrefersCopy", true, false, false, kAll, DropEffect::kCopy},
        EffectCase{"PlainFallsBackToMove", true, false, false, kMoveLink, DropEffect::kMove},
        EffectCase{"PlainMoveOnly", true, false, false, kMoveOnly, DropEffect::kMove},
        EffectCase{"PlainLinkOnly", true, false, false, kLinkOnly, DropEffect::kLink},
        EffectCase{"PlainNothingAllowed", true, false, false, kNothing, DropEffect::kNone},
        EffectCase{"CtrlOnLinkOnlySource", true, true, false, kLinkOnly, DropEffect::kNone}),
    [](const testing::TestParamInfo<EffectCase>& param) { return std::string(param.param.name); });

TEST(DropEventTextTest, OnePathStandsAlone) {
  EXPECT_EQ(DropEventText({"/data/setup.exe"}), "/data/setup.exe");
}

// Each path ends with CRLF, the last one too, unlike the single-path case.
TEST(DropEventTextTest, SeveralPathsEachEndWithCrLf) {
  EXPECT_EQ(DropEventText({"/a", "/b", "/c"}), "/a\r\n/b\r\n/c\r\n");
}

TEST(DropEventTextTest, EmptyListGivesEmptyText) {
  EXPECT_EQ(DropEventText({}), "");
}

}  // namespace
}  // namespace window
