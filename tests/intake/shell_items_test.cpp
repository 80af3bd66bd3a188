/*
 * Exercises intake::ShellItemListPath, which turns a shell item ID list (the item bytes up to and
 * including the two-byte zero terminal) into a path text. Lists are built with the
 * shell_link_builder helpers: a root item (My Computer or the network root), then a volume or
 * network locations, then file entries. The tests compare the result with expected GB18030 paths,
 * expect an empty text for any list of another shape or with damaged framing, and expect a damaged
 * extension block to fall back to the primary name. The last test reads the lists stored in real
 * shortcut fixtures.
 */
#include "intake/shell_items.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell_link_builder.h"
#include "support/fixtures.h"

namespace {

using namespace shell_link_test;

// Each case's list must resolve to exactly its expected path; `what` names the case in the failure
// message.
TEST(ShellItemListPath, BuildsThePathOfFileSystemItems) {
  const struct {
    const char* what;
    Bytes list;
    Text path;
  } cases[] = {
      {"My Computer, a volume and file entries; long names win over short ones",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry("PROGRA~1", u"Program Files"),
                 FileEntry("xt", u"xt"), FileEntry("XT~1.EXE", u"xt.exe")}),
       "C:\\Program Files\\xt\\xt.exe"},
      {"the volume alone is the drive's root", ItemList({MyComputer(), Volume("D:\\", 0x25)}),
       "D:\\"},
      {"a drive name without its backslash",
       ItemList({MyComputer(), Volume("e:", 0x23), FileEntry("A.TXT", u"a.txt")}), "e:\\a.txt"},
      {"each version of the extension block places the long name on its own offset",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry({"V3", u"", u"three", 3}),
                 FileEntry({"V7", u"", u"seven", 7}), FileEntry({"V8", u"", u"eight", 8}),
                 FileEntry({"V9", u"", u"nine", 9})}),
       "C:\\three\\seven\\eight\\nine"},
      {"without an extension block the primary name is the name",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry({"Tools", u"", u"", 0})}), "C:\\Tools"},
      {"a block of another signature leaves the primary name",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry({"Tools", u"", u"Other", 3, 0})}),
       "C:\\Tools"},
      {"an ANSI primary name is taken as stored (GBK)",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry({"\xB9\xA4\xBE\xDF", u"", u"", 0})}),
       "C:\\\xB9\xA4\xBE\xDF"},
      {"a UTF-16 primary name becomes GB18030",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry({"", u"\u5de5\u5177", u"", 0})}),
       "C:\\\xB9\xA4\xBE\xDF"},
      {"a long name outside GBK becomes GB18030",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry("A~1.EXE", u"\U00020000.exe")}),
       "C:\\\x95\x32\x82\x36.exe"},
      {"an empty long name leaves the primary name",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry("APP.EXE", u"")}), "C:\\APP.EXE"},
      {"network places down to the share and into it",
       ItemList({NetworkRoot(), NetworkLocation(0x47, "Entire Network"),
                 NetworkLocation(0x46, "Microsoft Windows Network"),
                 NetworkLocation(0x41, "WORKGROUP"), NetworkLocation(0x42, "\\\\server"),
                 NetworkLocation(0xC3, "\\\\server\\share"), FileEntry("DOCS", u"docs"),
                 FileEntry("A.TXT", u"a.txt")}),
       "\\\\server\\share\\docs\\a.txt"},
      {"a share alone", ItemList({NetworkRoot(), NetworkLocation(0xC3, "\\\\srv\\pub")}),
       "\\\\srv\\pub"},
  };
  // Every case is checked even after one fails, because EXPECT_EQ does not stop the loop.
  for (const auto& c : cases) {
    EXPECT_EQ(intake::ShellItemListPath(c.list), c.path) << c.what;
  }
}

TEST(ShellItemListPath, NamesNoPathForOtherItemsOrDamage) {
  // A root item whose class id is neither My Computer's nor the network root's, so the list it
  // starts yields no path.
  const Bytes users_root = RootItem({0x44, 0x47, 0x1A, 0x03, 0x59, 0x72, 0x3F, 0xA7, 0x44, 0x89,
                                     0xC5, 0x55, 0x95, 0xFE, 0x6B, 0x30});
  // An item of type 0x2E carrying 19 filler bytes and no drive letter, used as a volume named by a
  // class id.
  Bytes volume_by_guid = Item(0x2E, Bytes(19, 0xAB));
  const struct {
    const char* what;
    Bytes list;
  } cases[] = {
      {"no items", ItemList({})},
      {"My Computer alone", ItemList({MyComputer()})},
      {"another root folder", ItemList({users_root, FileEntry("A", u"a")})},
      {"no root item", ItemList({Volume("C:\\"), FileEntry("A", u"a")})},
      {"a file entry right under the root", ItemList({MyComputer(), FileEntry("A", u"a")})},
      {"a volume named by a class id", ItemList({MyComputer(), volume_by_guid})},
      {"a volume whose name is no drive", ItemList({MyComputer(), Volume("CD:\\")})},
      {"a second volume", ItemList({MyComputer(), Volume("C:\\"), Volume("D:\\")})},
      {"a volume under the network root", ItemList({NetworkRoot(), Volume("C:\\")})},
      {"a share under My Computer",
       ItemList({MyComputer(), NetworkLocation(0xC3, "\\\\srv\\pub")})},
      {"a URI item after a volume", ItemList({MyComputer(), Volume("C:\\"), Item(0x61, {0, 0})})},
      {"a delegate item after the root", ItemList({MyComputer(), Item(0x74, Bytes(20, 0))})},
      {"a workgroup after the share",
       ItemList({NetworkRoot(), NetworkLocation(0xC3, "\\\\srv\\pub"),
                 NetworkLocation(0x41, "WORKGROUP")})},
      {"a share after a file entry",
       ItemList({NetworkRoot(), NetworkLocation(0xC3, "\\\\srv\\pub"), FileEntry("A", u"a"),
                 NetworkLocation(0xC3, "\\\\srv\\other")})},
      {"an empty file name",
       ItemList({MyComputer(), Volume("C:\\"), FileEntry({"", u"", u"", 0})})},
  };
  // An empty text is the only result expected here: no partial path may come out of a list that
  // does not match a known shape.
  for (const auto& c : cases) {
    EXPECT_EQ(intake::ShellItemListPath(c.list), "") << c.what;
  }
}

// Each damage is applied to a fresh copy of one good list, so exactly one fault is present per
// case.
TEST(ShellItemListPath, RefusesDamagedLists) {
  const Bytes good = ItemList({MyComputer(), Volume("C:\\"), FileEntry("APP.EXE", u"app.exe")});
  ASSERT_EQ(intake::ShellItemListPath(good), "C:\\app.exe");
  // MyComputer() is 20 bytes (2 size, 1 type, 1 sort index, 16 class id) and Volume() is 25 (3
  // header plus a 22-byte name field), so the file entry's size field starts at offset 45.
  const std::size_t entry_at = 20 + 25;
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"no terminal item", [](Bytes& b) { b.resize(b.size() - 2); }},
      {"terminal cut in half", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"an item size past the end", [=](Bytes& b) { PutU16At(b, entry_at, 0x7FFF); }},
      {"an item size smaller than its type", [=](Bytes& b) { PutU16At(b, entry_at, 2); }},
      {"an item of one byte", [=](Bytes& b) { PutU16At(b, entry_at, 1); }},
      {"a primary name without its NUL inside the item",
       [=](Bytes& b) {
         // The file entry shrinks to end inside its primary name.
         const Bytes cut = ItemList({MyComputer(), Volume("C:\\")});
         // The entry's first 17 bytes are its 3-byte header, 11 bytes of fields and "APP",
         // stopping before the name's NUL.
         Bytes entry(b.begin() + static_cast<std::ptrdiff_t>(entry_at),
                     b.begin() + static_cast<std::ptrdiff_t>(entry_at) + 17);
         // The size field is rewritten to 17 so the item ends exactly where the cut does and stays
         // well framed.
         PutU16At(entry, 0, 17);
         // The head's own terminal (its last two bytes) is dropped so the cut entry follows the
         // volume directly; a new terminal is appended after it.
         b.assign(cut.begin(), cut.end() - 2);
         b.insert(b.end(), entry.begin(), entry.end());
         PutU16(b, 0);
       }},
  };
  for (const auto& c : cases) {
    Bytes list = good;
    c.damage(list);
    EXPECT_EQ(intake::ShellItemListPath(list), "") << c.what;
  }
}

// An extension block that is itself damaged is only a missing long name: the primary name
// still names the entry.
TEST(ShellItemListPath, FallsBackToThePrimaryNameWhenTheBlockIsDamaged) {
  // Every case splices one file entry after the volume, so only the entry differs between cases.
  const Bytes head = ItemList({MyComputer(), Volume("C:\\")});
  // Removes the head's terminal, appends the entry, then adds a fresh two-byte terminal before
  // resolving.
  const auto with_entry = [&](const Bytes& entry) {
    Bytes list(head.begin(), head.end() - 2);
    list.insert(list.end(), entry.begin(), entry.end());
    PutU16(list, 0);
    return intake::ShellItemListPath(list);
  };
  const Bytes entry = FileEntry("APP.EXE", u"app.exe");
  ASSERT_EQ(with_entry(entry), "C:\\app.exe");
  // The primary name starts at offset 14 (3-byte header plus 11 bytes of fields); "APP.EXE" and
  // its NUL take 8 bytes, and 3 + 19 is already even, so no pad byte is added and the block starts
  // at 22.
  const std::size_t block_at = 14 + 8;  // "APP.EXE" and its NUL
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"block size past the item", [=](Bytes& e) { PutU16At(e, block_at, 0x400); }},
      {"block size below its header", [=](Bytes& e) { PutU16At(e, block_at, 4); }},
      {"version without a long name", [=](Bytes& e) { PutU16At(e, block_at + 2, 2); }},
      {"long name without its NUL", [=](Bytes& e) { PutU16At(e, e.size() - 4, 'x'); }},
      {"block offset past the item", [=](Bytes& e) { PutU16At(e, e.size() - 2, 0x7000); }},
      {"block offset inside the primary name", [=](Bytes& e) { PutU16At(e, e.size() - 2, 15); }},
  };
  // Every damaged entry must still resolve to the short primary name in its stored case, showing
  // the long name was dropped rather than the whole entry.
  for (const auto& c : cases) {
    Bytes damaged = entry;
    c.damage(damaged);
    EXPECT_EQ(with_entry(damaged), "C:\\APP.EXE") << c.what;
  }
}

// The item ID lists of real shortcuts (made by Windows and by Wine) name the same targets as
// their LinkInfo, except where a list goes through a folder that only the shell can place (a
// user's profile folder named by its class id).
TEST(ShellItemListPath, ListsOfRealShortcutsNameTheirTargets) {
  // An empty expected path marks a fixture whose list does not resolve.
  const struct {
    const char* file;
    Text path;
  } cases[] = {
      {"lnk/02_app_noargs.lnk", "C:\\Tools\\app.exe"},
      {"lnk/04_chinese_target.lnk", "C:\\\xB9\xA4\xBE\xDF\\\xD3\xA6\xD3\xC3\xB3\xCC\xD0\xF2.exe"},
      {"lnk/12_folder.lnk", "C:\\Tools"},
      {"lnk-real/console_properties_block.lnk",
       "C:\\Windows\\SysWOW64\\WindowsPowerShell\\v1.0\\powershell.exe"},
      {"lnk-real/decoding_error2.lnk", "C:\\Windows\\System32\\cmd.exe"},
      {"lnk-real/microsoft_example.lnk", "C:\\test\\a.txt"},
      {"lnk-real/sample10.lnk",
       "C:\\Program Files (x86)\\HDZB_USBKEY_NEW1G\\HDZB_USBKEY_NEW1G.exe"},
      {"lnk-real/sample11.lnk", "C:\\AnonymusBrowser-v2.0\\AnonymusBrowser.exe"},
      {"lnk-real/sample6.lnk",
       "C:\\Youdao\\ShoppingAssistant\\ie\\4.4\\\xB2\xA5\xB7\xC5\xC6\xF7\xD5\xFD\xD4\xDA\xBC\xD3"
       "\xD4\xD8\xA3\xA8\xC0\xB9\xBD\xD8\xC7\xEB\xD4\xCA\xD0\xED\xA3\xA9.exe"},
      {"lnk-real/sample.lnk", ""},
  };
  for (const auto& c : cases) {
    const Bytes link = testsupport::ReadFileBytes(testsupport::FixturesDir() / c.file);
    // The list's size field sits at 0x4C, right after the 76-byte header, and its items begin at
    // 0x4E; this check keeps both reads in range.
    ASSERT_GT(link.size(), 0x4Eu) << c.file;
    // Offset 0x14 is the low byte of the link flags (4-byte header size plus 16-byte class id);
    // without the ID-list flag no list would follow the header.
    ASSERT_TRUE(link[0x14] & kHasIdList) << c.file;
    // Little-endian size of the item list that follows, including its terminal item.
    const std::size_t size = static_cast<std::size_t>(link[0x4C] | (link[0x4D] << 8));
    ASSERT_LE(0x4E + size, link.size()) << c.file;
    // Only the list's own bytes are passed, without the leading size field, matching the form
    // ItemList() builds.
    const std::span<const std::uint8_t> id_list(link.data() + 0x4E, size);
    EXPECT_EQ(intake::ShellItemListPath(id_list), c.path) << c.file;
  }
}

}  // namespace
