// Damaged and hostile icon sources: every one must end in "no icon", quickly and without
// reading outside the input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "intake/icon_extract.h"
#include "intake/icon_test_support.h"
#include "support/fixtures.h"

namespace {

using intake::ExtractIconGroup;
using intake::IconSourceKind;

// Writes the low 16 bits of v little-endian. at() throws std::out_of_range when the offset lies
// outside the buffer, so a case aimed past the end stops the test instead of writing beyond it.
void SetU16(Bytes& b, std::size_t at, std::uint32_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
// Two little-endian halves, low first: 0x12345678 lands as 78 56 34 12 from `at` on.
void SetU32(Bytes& b, std::size_t at, std::uint32_t v) {
  SetU16(b, at, v);
  SetU16(b, at + 2, v >> 16);
}

// A small PE32 file with one section holding a resource tree: one RT_ICON (id 1) and one
// RT_GROUP_ICON (id 1) listing that icon `listed` times. Offsets of the parts a case damages:
namespace pe {
// The field at 0x3C gives the file offset of the PE signature; Build points it at 0x40, right
// after the field.
constexpr std::size_t kPeOffsetField = 0x3C;
constexpr std::size_t kSignature = 0x40;
// 0x46 = 0x40 + 4 + 2, past the 4-byte signature and the 2-byte machine field of the file header.
constexpr std::size_t kSectionCount = 0x46;
// The optional header starts after the 4-byte signature and the 20-byte file header: 0x40 + 24 =
// 0x58.
constexpr std::size_t kOptional = 0x58;
constexpr std::size_t kRvaCount = kOptional + 92;
// Data directories begin 96 bytes into the PE32 optional header, 8 bytes each. +16 is the third
// one, the resource directory, and its size follows at +4.
constexpr std::size_t kResourceRva = kOptional + 96 + 16;
// The section table follows the optional header; Build also writes that header's size, 224, into
// the file header.
constexpr std::size_t kSection = kOptional + 224;
constexpr std::size_t kArea = 0x200;  // the resource area; the section's address is 0x1000
// A resource address r inside the area sits at file offset r - 0x1000 + 0x200.
constexpr std::uint32_t kAreaRva = 0x1000;
// Inside the area:
constexpr std::size_t kRoot = kArea + 0x00;  // ids 3 and 14
// Root entries start 16 bytes into the directory and take 8 bytes each (id, then target), so the
// icon entry's target is at +0x14 and the group entry's at +0x1C.
constexpr std::size_t kRootIconTarget = kArea + 0x14;
constexpr std::size_t kRootGroupTarget = kArea + 0x1C;
constexpr std::size_t kIconNames = kArea + 0x20;   // id 1
constexpr std::size_t kGroupNames = kArea + 0x38;  // id 1
constexpr std::size_t kGroupNameTarget = kGroupNames + 0x14;
constexpr std::size_t kIconLanguages = kArea + 0x50;  // 1033
constexpr std::size_t kGroupLanguages = kArea + 0x68;
constexpr std::size_t kGroupLanguageTarget = kGroupLanguages + 0x14;
constexpr std::size_t kIconData = kArea + 0x80;  // data entry: rva, size
constexpr std::size_t kGroupData = kArea + 0x90;
// 1-bit bitmap: a 40-byte header, two 4-byte palette colours, one 4-byte colour row and one 4-byte
// mask row, 40 + 8 + 4 + 4 = 56.
constexpr std::size_t kImage = kArea + 0xA0;  // 56 bytes: 1 x 1, 1 bit
constexpr std::size_t kImageSize = 56;
constexpr std::size_t kGroup = kImage + kImageSize;

// Only the id-entry count at +14 is set; the named-entry count at +12 and the other header fields
// stay zero from the buffer.
void Directory(Bytes& b, std::size_t at, std::uint16_t ids) {
  SetU16(b, at + 14, ids);
}
// A target with the top bit set names a subdirectory, otherwise a data entry; either way it is an
// offset from the area's start.
void Entry(Bytes& b, std::size_t at, std::uint32_t id, std::uint32_t target) {
  SetU32(b, at, id);
  SetU32(b, at + 4, target);
}

Bytes Build(std::uint16_t listed = 1) {
  // 6 bytes of group header plus 14 per listing. With listed 1 the area is 216 + 6 + 14 = 236
  // bytes and the file is 0x200 + 236 = 748 bytes.
  const std::size_t areaSize = kGroup - kArea + 6 + 14 * std::size_t{listed};
  Bytes b(kArea + areaSize, 0);
  b[0] = 'M';
  b[1] = 'Z';
  SetU32(b, kPeOffsetField, kSignature);
  SetU32(b, kSignature, 0x00004550);
  SetU16(b, kSignature + 4, 0x14C);
  SetU16(b, kSectionCount, 1);
  SetU16(b, kSignature + 4 + 16, 224);
  // The PE32 magic, which the UnknownOptionalHeader case replaces.
  SetU16(b, kOptional, 0x10B);
  SetU32(b, kRvaCount, 16);
  SetU32(b, kResourceRva, kAreaRva);
  SetU32(b, kResourceRva + 4, static_cast<std::uint32_t>(areaSize));
  // One section maps the whole area: virtual size, virtual address 0x1000, stored size, then
  // stored at file offset 0x200.
  SetU32(b, kSection + 8, static_cast<std::uint32_t>(areaSize));
  SetU32(b, kSection + 12, kAreaRva);
  SetU32(b, kSection + 16, static_cast<std::uint32_t>(areaSize));
  SetU32(b, kSection + 20, kArea);

  // Directory entries hold offsets from the area start, while data entries hold addresses, hence
  // kAreaRva + rel(...) below.
  const auto rel = [](std::size_t at) { return static_cast<std::uint32_t>(at - kArea); };
  const std::uint32_t dir = 0x80000000u;
  Directory(b, kRoot, 2);
  Entry(b, kRoot + 16, 3, dir | rel(kIconNames));
  Entry(b, kRoot + 24, 14, dir | rel(kGroupNames));
  Directory(b, kIconNames, 1);
  Entry(b, kIconNames + 16, 1, dir | rel(kIconLanguages));
  Directory(b, kGroupNames, 1);
  Entry(b, kGroupNames + 16, 1, dir | rel(kGroupLanguages));
  Directory(b, kIconLanguages, 1);
  Entry(b, kIconLanguages + 16, 1033, rel(kIconData));
  Directory(b, kGroupLanguages, 1);
  Entry(b, kGroupLanguages + 16, 1033, rel(kGroupData));
  SetU32(b, kIconData, kAreaRva + rel(kImage));
  SetU32(b, kIconData + 4, kImageSize);
  SetU32(b, kGroupData, kAreaRva + rel(kGroup));
  SetU32(b, kGroupData + 4, static_cast<std::uint32_t>(6 + 14 * listed));

  SetU32(b, kImage, 40);      // header size
  SetU32(b, kImage + 4, 1);   // width
  SetU32(b, kImage + 8, 2);   // colour rows and mask rows
  SetU16(b, kImage + 12, 1);  // planes
  SetU16(b, kImage + 14, 1);  // bit count
  // 8 = the colour row plus the mask row, 4 bytes each.
  SetU32(b, kImage + 20, 8);  // image size
  // The second palette colour; the first stays zero.
  SetU32(b, kImage + 44, 0x00FFFFFF);

  SetU16(b, kGroup + 2, 1);
  SetU16(b, kGroup + 4, listed);
  for (std::size_t i = 0; i < listed; ++i) {
    // Each 14-byte listing holds width 1, height 1, 2 colours, a reserved byte, 1 plane, 1 bit, 56
    // bytes and icon id 1, so every listing names the same icon.
    const std::size_t e = kGroup + 6 + 14 * i;
    b[e] = 1;
    b[e + 1] = 1;
    b[e + 2] = 2;
    SetU16(b, e + 4, 1);
    SetU16(b, e + 6, 1);
    SetU32(b, e + 8, kImageSize);
    SetU16(b, e + 12, 1);
  }
  return b;
}
}  // namespace pe

TEST(HostileModule, TheUndamagedBuilderFileYieldsItsIcon) {
  // With listed 2 the same icon is listed twice and must come out as two entries.
  for (int listed : {1, 2}) {
    const Bytes file = pe::Build(static_cast<std::uint16_t>(listed));
    auto ico = ExtractIconGroup(file, IconSourceKind::kModule, 1);
    ASSERT_TRUE(ico) << listed;
    const auto entries = icontest::ParseIco(*ico);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(listed));
    const Bytes image(file.begin() + pe::kImage, file.begin() + pe::kImage + pe::kImageSize);
    // The extracted image is the stored one with only its image-size field zeroed.
    EXPECT_EQ(entries[0].image, icontest::WithImageSizeZeroed(image));
    EXPECT_FALSE(ExtractIconGroup(file, IconSourceKind::kModule, 2)) << "there is one group";
  }
}

struct ModuleCase {
  const char* name;
  std::uint16_t listed;
  std::function<void(Bytes&)> damage;
};

class HostileModule : public testing::TestWithParam<ModuleCase> {};

// Each case starts from the file the test above shows yields an icon, so the missing icon is owed
// to that case's one damage.
TEST_P(HostileModule, GivesNoIcon) {
  Bytes file = pe::Build(GetParam().listed);
  GetParam().damage(file);
  EXPECT_FALSE(ExtractIconGroup(file, IconSourceKind::kModule, 1));
}

using namespace pe;
// Marks a directory target in the cases below. Targets are offsets from the area start, so kDir |
// 0 names the root.
constexpr std::uint32_t kDir = 0x80000000u;

// In the cases below, 0x38 is the group-names directory and 0x68 the group-languages directory,
// both as area offsets. Icon address 0x10 lies before the section at 0x1000, and 0x1000 + 0x10000
// lies past the 236-byte area. The last case damages nothing: its 40 listings would put 40 × 56 =
// 2240 bytes of images in the icon, more than the 1294-byte file (0x200 + 216 + 6 + 560).
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileModule,
    testing::Values(
        ModuleCase{"NoMzSignature", 1, [](Bytes& b) { b[0] = 'X'; }},
        ModuleCase{"PeHeaderPastTheEnd", 1,
                   [](Bytes& b) { SetU32(b, kPeOffsetField, 0xFFFFFFF0); }},
        ModuleCase{"NoPeSignature", 1, [](Bytes& b) { b[kSignature + 1] = 'X'; }},
        ModuleCase{"UnknownOptionalHeader", 1, [](Bytes& b) { SetU16(b, kOptional, 0x107); }},
        ModuleCase{"TooFewDataDirectories", 1, [](Bytes& b) { SetU32(b, kRvaCount, 2); }},
        ModuleCase{"NoResourceDirectory", 1, [](Bytes& b) { SetU32(b, kResourceRva, 0); }},
        ModuleCase{"ResourcesOutsideEverySection", 1,
                   [](Bytes& b) { SetU32(b, kResourceRva, 0x9000); }},
        ModuleCase{"SectionRunsPastTheEnd", 1,
                   [](Bytes& b) { SetU32(b, kSection + 16, 0xFFFFFFFF); }},
        ModuleCase{"SectionStoredPastTheEnd", 1,
                   [](Bytes& b) { SetU32(b, kSection + 20, 0xFFFFFF00); }},
        ModuleCase{"SectionTableMissing", 1, [](Bytes& b) { SetU16(b, kSectionCount, 0xFFFF); }},
        ModuleCase{"AbsurdEntryCounts", 1,
                   [](Bytes& b) {
                     // 0xFFFF named entries plus 0xFFFF id entries claim 131070 entries of 8 bytes
                     // each in a 236-byte area.
                     SetU16(b, kRoot + 12, 0xFFFF);
                     SetU16(b, kRoot + 14, 0xFFFF);
                   }},
        ModuleCase{"GroupTypeIsNotADirectory", 1,
                   [](Bytes& b) { SetU32(b, kRootGroupTarget, 0x38); }},
        ModuleCase{"GroupNamesLoopBackToTheRoot", 1,
                   [](Bytes& b) { SetU32(b, kRootGroupTarget, kDir | 0); }},
        ModuleCase{"LanguagesLoopBackToTheRoot", 1,
                   [](Bytes& b) { SetU32(b, kGroupNameTarget, kDir | 0); }},
        ModuleCase{"LanguageEntryPointsToItsOwnDirectory", 1,
                   [](Bytes& b) { SetU32(b, kGroupLanguageTarget, kDir | 0x68); }},
        ModuleCase{"IconsShareTheGroupsDirectory", 1,
                   [](Bytes& b) { SetU32(b, kRootIconTarget, kDir | 0x38); }},
        ModuleCase{"DirectoryOffsetPastTheArea", 1,
                   [](Bytes& b) { SetU32(b, kGroupNameTarget, kDir | 0x7FFFFFF0); }},
        ModuleCase{"DataPastItsSection", 1,
                   [](Bytes& b) { SetU32(b, kIconData, kAreaRva + 0x10000); }},
        ModuleCase{"DataInTheHeaders", 1, [](Bytes& b) { SetU32(b, kIconData, 0x10); }},
        ModuleCase{"HugeDataSize", 1, [](Bytes& b) { SetU32(b, kIconData + 4, 0xFFFFFFFF); }},
        ModuleCase{"DataAddressWrapsAround", 1,
                   [](Bytes& b) {
                     // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32-bit arithmetic, an address before the
                     // section.
                     SetU32(b, kIconData, 0xFFFFFFF0);
                     SetU32(b, kIconData + 4, 0x20);
                   }},
        ModuleCase{"GroupCountPastItsData", 1, [](Bytes& b) { SetU16(b, kGroup + 4, 0xFFFF); }},
        ModuleCase{"GroupWithoutImages", 1, [](Bytes& b) { SetU16(b, kGroup + 4, 0); }},
        ModuleCase{"GroupListsAMissingIcon", 1, [](Bytes& b) { SetU16(b, kGroup + 6 + 12, 99); }},
        ModuleCase{"ImageShorterThanItsHeader", 1, [](Bytes& b) { SetU32(b, kIconData + 4, 20); }},
        ModuleCase{"PngSignatureWithoutHeader", 1,
                   [](Bytes& b) {
                     // The 8-byte PNG signature overwrites the start of the bitmap header; the
                     // rest of the 56 bytes is no PNG header chunk.
                     const std::uint8_t sig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
                     std::copy(std::begin(sig), std::end(sig), b.begin() + kImage);
                   }},
        ModuleCase{"OneImageListedBeyondTheFileSize", 40, [](Bytes&) {}}),
    [](const auto& p) { return std::string(p.param.name); });

struct IcoCase {
  const char* name;
  std::function<void(Bytes&)> damage;
};

class HostileIconFile : public testing::TestWithParam<IcoCase> {};

// alpha.ico: two entries, at 6 and 22; byte size at entry byte 8, offset at entry byte 12.
TEST_P(HostileIconFile, GivesNoIcon) {
  // The fixture must yield an icon before any damage, so each case tests only what it changes.
  Bytes file = testsupport::ReadFileBytes(testsupport::FixturesDir() / "ico" / "alpha.ico");
  ASSERT_TRUE(ExtractIconGroup(file, IconSourceKind::kIconFile, 1));
  GetParam().damage(file);
  EXPECT_FALSE(ExtractIconGroup(file, IconSourceKind::kIconFile, 1));
}

// Each alpha.ico entry is 16 bytes starting at byte 6, so the first entry's byte size is at 6 + 8
// = 14 and its offset at 6 + 12 = 18. Truncated keeps 5 bytes, one short of the 6-byte header
// whose count sits at bytes 4 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileIconFile,
    testing::Values(IcoCase{"ReservedWordNotZero", [](Bytes& b) { SetU16(b, 0, 1); }},
                    IcoCase{"CursorFile", [](Bytes& b) { SetU16(b, 2, 2); }},
                    IcoCase{"NoImages", [](Bytes& b) { SetU16(b, 4, 0); }},
                    IcoCase{"CountPastTheDirectory", [](Bytes& b) { SetU16(b, 4, 0xFFFF); }},
                    IcoCase{"OffsetPastTheEnd", [](Bytes& b) { SetU32(b, 6 + 12, 0xFFFFFFF0); }},
                    IcoCase{"HugeSize", [](Bytes& b) { SetU32(b, 6 + 8, 0xFFFFFFFF); }},
                    IcoCase{"ImageRunsPastTheEnd", [](Bytes& b) { SetU32(b, 6 + 12, 900); }},
                    IcoCase{"ImageShorterThanItsHeader", [](Bytes& b) { SetU32(b, 6 + 8, 20); }},
                    IcoCase{"OverlappingImagesBeyondTheFileSize",
                            [](Bytes& b) {
                              // Both entries claim the whole file from offset 0, so each image
                              // alone fits the file but the two together are twice its size.
                              for (std::size_t e : {6u, 22u}) {
                                SetU32(b, e + 8, static_cast<std::uint32_t>(b.size()));
                                SetU32(b, e + 12, 0);
                              }
                            }},
                    IcoCase{"Truncated", [](Bytes& b) { b.resize(5); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HostileSource, KindMismatchGivesNoIcon) {
  const Bytes ico = testsupport::ReadFileBytes(testsupport::FixturesDir() / "ico" / "alpha.ico");
  // The icon file lacks the 'M','Z' start of a module. The module starts with 'M','Z' where an
  // icon file has a zero reserved word.
  EXPECT_FALSE(ExtractIconGroup(ico, IconSourceKind::kModule, 1));
  EXPECT_FALSE(ExtractIconGroup(pe::Build(), IconSourceKind::kIconFile, 1));
  EXPECT_FALSE(ExtractIconGroup(Bytes{}, IconSourceKind::kIconFile, 1));
  EXPECT_FALSE(ExtractIconGroup(Bytes{}, IconSourceKind::kModule, 1));
}

}  // namespace
