/*
 * Checks intake::ReadShellLink on shortcut bytes built with the shell_link_builder helpers. One
 * table of well-formed links fixes where the target comes from (LinkInfo unless the flags force it
 * off, then the environment-variable block, then the item ID list) and how ANSI and Unicode
 * strings come out. A second table starts each case from one valid link, breaks a single field and
 * requires a refusal. The last tests read a long-argument shortcut whose target exists only in its
 * ID list, and every byte prefix of real fixtures, which must give no link or the whole file's
 * link.
 */
#include "intake/shell_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell_link_builder.h"
#include "support/fixtures.h"
#include "text/encoding.h"

namespace {

using namespace shell_link_test;

// Turns a read result into one string so refusals and links compare with one equality; "(not a
// link)" stays distinct from a link whose path and arguments are both empty, shown as "[] []".
std::string Show(const std::optional<intake::ShellLink>& link) {
  if (!link)
    return "(not a link)";
  return "[" + link->target_path + "] [" + link->arguments + "]";
}

TEST(ReadShellLink, ReadsTheTargetFromEachKindOfLinkInfo) {
  // The ANSI copies passed next to these wide strings hold question marks, so an expected path
  // built from these characters can only come from the Unicode copy.
  const std::u16string wide_base = u"C:\\\u5de5\u5177\\";      // C:\工具\ (in GBK)
  // A character outside GBK needs a four-byte GB18030 sequence, which the expected path carries
  // just before ".exe".
  const std::u16string wide_suffix = u"\U00020000.exe";        // outside GBK
  const std::u16string wide_share = u"\\\\srv\\\u5de5\u5177";  // \\srv\工具
  const struct {
    const char* what;
    Bytes link;
    Text path;
    Text arguments;
  } cases[] = {
      {"local base path and suffix are joined as stored",
       Concat({Header(kHasLinkInfo), LocalLinkInfo("C:\\Tools\\", "app.exe"), Terminal()}),
       "C:\\Tools\\app.exe", ""},
      {"an ID list before the LinkInfo is skipped",
       Concat({Header(kHasIdList | kHasLinkInfo), IdList(), LocalLinkInfo("C:\\a.txt", ""),
               Terminal()}),
       "C:\\a.txt", ""},
      {"Unicode LinkInfo strings win over the ANSI ones and become GB18030",
       Concat({Header(kHasLinkInfo), LocalLinkInfo("C:\\??\\", "?.exe", &wide_base, &wide_suffix),
               Terminal()}),
       "C:\\\xB9\xA4\xBE\xDF\\\x95\x32\x82\x36.exe", ""},
      {"a network share gives its UNC path",
       Concat(
           {Header(kHasLinkInfo), NetworkLinkInfo("\\\\server\\share", "docs\\a.txt"), Terminal()}),
       "\\\\server\\share\\docs\\a.txt", ""},
      {"a share reached through a mapped drive still gives the UNC path",
       Concat({Header(kHasLinkInfo), NetworkLinkInfo("\\\\server\\share", "a.txt", "Z:\\"),
               Terminal()}),
       "\\\\server\\share\\a.txt", ""},
      {"a Unicode share name wins over the ANSI one",
       Concat({Header(kHasLinkInfo), NetworkLinkInfo("\\\\srv\\??", "a.txt", "", &wide_share),
               Terminal()}),
       "\\\\srv\\\xB9\xA4\xBE\xDF\\a.txt", ""},
      {"the share itself gives its name without a separator",
       Concat({Header(kHasLinkInfo), NetworkLinkInfo("\\\\server\\share", ""), Terminal()}),
       "\\\\server\\share", ""},
      {"ANSI string data is taken as stored (GBK)",
       Concat({Header(kHasLinkInfo | kHasArguments), LocalLinkInfo("C:\\app.exe", ""),
               AnsiString("\xB2\xE2\xCA\xD4 -x"), Terminal()}),
       "C:\\app.exe", "\xB2\xE2\xCA\xD4 -x"},
      {"Unicode string data becomes GB18030 and ends at its first NUL",
       Concat({Header(kHasLinkInfo | kHasName | kHasArguments | kIsUnicode),
               LocalLinkInfo("C:\\app.exe", ""), UnicodeString(u"name"),
               UnicodeString(std::u16string(u"\u6d4b\u8bd5 -x") + u'\0' + u"junk"), Terminal()}),
       "C:\\app.exe", "\xB2\xE2\xCA\xD4 -x"},
      {"a link without LinkInfo names no file but keeps its arguments",
       Concat({Header(kHasIdList | kHasArguments | kIsUnicode), IdList(), UnicodeString(u"/s"),
               Terminal()}),
       "", "/s"},
      {"without LinkInfo the environment-variable target is taken as stored",
       Concat({Header(kHasIdList | kHasExpString), IdList(),
               EnvironmentBlock("%windir%\\a.exe", u"%windir%\\\u5de5.exe"), Terminal()}),
       "%windir%\\\xB9\xA4.exe", ""},
      {"LinkInfo that the flags say to ignore gives way to the environment target",
       Concat({Header(kHasLinkInfo | kForceNoLinkInfo | kHasExpString),
               LocalLinkInfo("C:\\old.exe", ""), EnvironmentBlock("%ProgramFiles%\\b.exe", u""),
               Terminal()}),
       "%ProgramFiles%\\b.exe", ""},
      {"LinkInfo wins over the environment target",
       Concat({Header(kHasLinkInfo | kHasExpString), LocalLinkInfo("C:\\Windows\\a.exe", ""),
               EnvironmentBlock("%windir%\\a.exe", u"%windir%\\a.exe"), Terminal()}),
       "C:\\Windows\\a.exe", ""},
      {"without LinkInfo the item ID list names the target",
       Concat({Header(kHasIdList),
               IdListOf({MyComputer(), Volume("C:\\"), FileEntry("PROGRA~1", u"Program Files"),
                         FileEntry("xt", u"xt"), FileEntry("xt.exe", u"")}),
               Terminal()}),
       "C:\\Program Files\\xt\\xt.exe", ""},
      {"LinkInfo that the flags say to ignore gives way to the item ID list",
       Concat({Header(kHasIdList | kHasLinkInfo | kForceNoLinkInfo),
               IdListOf({MyComputer(), Volume("D:\\"), FileEntry("NEW.EXE", u"new.exe")}),
               LocalLinkInfo("C:\\old.exe", ""), Terminal()}),
       "D:\\new.exe", ""},
      {"the environment target wins over the item ID list",
       Concat({Header(kHasIdList | kHasExpString),
               IdListOf({MyComputer(), Volume("C:\\"), FileEntry("A.EXE", u"a.exe")}),
               EnvironmentBlock("%windir%\\b.exe", u""), Terminal()}),
       "%windir%\\b.exe", ""},
      {"LinkInfo wins over the item ID list",
       Concat({Header(kHasIdList | kHasLinkInfo),
               IdListOf({MyComputer(), Volume("C:\\"), FileEntry("A.EXE", u"a.exe")}),
               LocalLinkInfo("C:\\b.exe", ""), Terminal()}),
       "C:\\b.exe", ""},
      {"a link may end without the terminal block",
       Concat({Header(kHasLinkInfo), LocalLinkInfo("C:\\a", "")}), "C:\\a", ""},
      {"an extra-data block whose size runs past the end is ignored",
       Concat({Header(kHasLinkInfo), LocalLinkInfo("C:\\a", ""),
               Bytes{0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0xA0}}),
       "C:\\a", ""},
  };
  // The case label is streamed with every check because the loop would otherwise report only one
  // shared location.
  for (const auto& c : cases) {
    const auto link = intake::ReadShellLink(c.link);
    // ASSERT ends the whole test, not just this case, so a refused link hides the cases after it;
    // stopping is needed because the checks below dereference the optional.
    ASSERT_TRUE(link.has_value()) << c.what;
    EXPECT_EQ(link->target_path, c.path) << c.what;
    EXPECT_EQ(link->arguments, c.arguments) << c.what;
  }
}

// A valid link that the damage cases below break in one place each.
Bytes ValidLink() {
  // The header is followed directly by the LinkInfo, then the Unicode arguments, then the terminal
  // block; the damage offsets below are computed from this layout and move if it changes.
  return Concat({Header(kHasLinkInfo | kHasArguments | kIsUnicode),
                 LocalLinkInfo("C:\\Tools\\app.exe", ""), UnicodeString(u"-x"), Terminal()});
}
// With no ID list flagged, the LinkInfo starts right after the 0x4C-byte header; its fields
// written below sit at +4 (header size), +8 (flags), +16, +20 and +24 (offsets).
constexpr std::size_t kLinkInfoAt = 0x4C;

TEST(ReadShellLink, RefusesDamagedLinks) {
  ASSERT_TRUE(intake::ReadShellLink(ValidLink()).has_value());
  const std::size_t link_info_size = LocalLinkInfo("C:\\Tools\\app.exe", "").size();
  const std::size_t strings_at = kLinkInfoAt + link_info_size;
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"no bytes at all", [](Bytes& b) { b.clear(); }},
      {"header size other than 0x4C", [](Bytes& b) { b[0] = 0x4D; }},
      {"wrong class id", [](Bytes& b) { b[4] ^= 0xFF; }},
      {"ID list flagged but its size runs past the end",
       [](Bytes& b) {
         // Setting the ID-list bit in the flags byte at 0x14 makes the reader expect an ID list at
         // 0x4C, and the two inserted 0xFF bytes become its size, 0xFFFF, more than what follows.
         b[0x14] |= kHasIdList;
         b.insert(b.begin() + kLinkInfoAt, {0xFF, 0xFF});
       }},
      {"LinkInfo size runs past the end", [](Bytes& b) { PutU32At(b, kLinkInfoAt, 0x7FFFFFF0); }},
      {"LinkInfo size smaller than its own header", [](Bytes& b) { PutU32At(b, kLinkInfoAt, 8); }},
      {"LinkInfo header size larger than the LinkInfo",
       [=](Bytes& b) {
         PutU32At(b, kLinkInfoAt + 4, static_cast<std::uint32_t>(link_info_size + 4));
       }},
      {"LinkInfo header size below its minimum", [](Bytes& b) { PutU32At(b, kLinkInfoAt + 4, 8); }},
      {"local base path offset outside the LinkInfo",
       [](Bytes& b) { PutU32At(b, kLinkInfoAt + 16, 0x10000); }},
      {"local base path offset far outside (wrap-around bait)",
       [](Bytes& b) { PutU32At(b, kLinkInfoAt + 16, 0xFFFFFFFF); }},
      {"common path suffix offset outside the LinkInfo",
       [](Bytes& b) { PutU32At(b, kLinkInfoAt + 24, 0x80000000); }},
      {"local base path without a terminator inside the LinkInfo",
       [=](Bytes& b) {
         // The offset points at the last LinkInfo byte and that byte becomes 'x', so no NUL ends
         // the string inside the LinkInfo's bounds.
         PutU32At(b, kLinkInfoAt + 16, static_cast<std::uint32_t>(link_info_size - 1));
         b[kLinkInfoAt + link_info_size - 1] = 'x';
       }},
      {"network link offset outside the LinkInfo",
       [](Bytes& b) {
         // Flag value 2 selects the network-relative part, so the offset at +20 is now followed,
         // and 0x1000 lies past the LinkInfo.
         b[kLinkInfoAt + 8] = 2;
         PutU32At(b, kLinkInfoAt + 20, 0x1000);
       }},
      {"argument count past the end",
       [=](Bytes& b) {
         // The string data starts where the LinkInfo ends and opens with the count in UTF-16
         // units; the 8 bytes left are the 4 bytes of "-x" and the 4-byte terminal block.
         b[strings_at] = 5;  // 10 bytes asked, 8 left
         b[strings_at + 1] = 0;
       }},
      {"huge argument count",
       [=](Bytes& b) {
         // 0xFFFF units ask for 131070 bytes, far past the end, so the count must be checked
         // against the bytes that remain.
         b[strings_at] = 0xFF;
         b[strings_at + 1] = 0xFF;
       }},
      {"argument flagged but no string data follows", [=](Bytes& b) { b.resize(strings_at); }},
  };
  for (const auto& c : cases) {
    Bytes link = ValidLink();
    c.damage(link);
    EXPECT_EQ(Show(intake::ReadShellLink(link)), "(not a link)") << c.what;
  }
}

TEST(ReadShellLink, RefusesBrokenShareNames) {
  Bytes link =
      Concat({Header(kHasLinkInfo), NetworkLinkInfo("\\\\server\\share", "a"), Terminal()});
  ASSERT_TRUE(intake::ReadShellLink(link).has_value());
  // Only the low byte of the little-endian CommonNetworkRelativeLink offset is read, which gives
  // the full offset only while it is below 256.
  const std::uint32_t network_at = link[kLinkInfoAt + 20];
  // NetNameOffset pointing past the CommonNetworkRelativeLink.
  PutU32At(link, kLinkInfoAt + network_at + 8, 0x400);
  EXPECT_EQ(Show(intake::ReadShellLink(link)), "(not a link)");
}

// The shortcut of the USB worms: no LinkInfo, an item ID list to cmd.exe, and a long command
// line as its arguments.
TEST(ReadShellLink, ReadsTheWormShapedShortcut) {
  // The 600 padding spaces make the arguments long; the expected value below is their full
  // conversion, so ReadShellLink must not cut them.
  std::u16string arguments = u"/c start \"\" \".\\WindowsServices\\helper.vbs\" & start explorer ";
  arguments += std::u16string(600, u' ') + u"\"USB Drive\"";
  // The icon-location string follows the arguments in the string data, so it must be read past
  // without replacing them.
  const Bytes link =
      Concat({Header(kHasIdList | kHasArguments | kIsUnicode | 0x40 /* icon location */),
              IdListOf({MyComputer(), Volume("C:\\"), FileEntry("WINDOWS", u"Windows"),
                        FileEntry("system32", u"system32"), FileEntry("cmd.exe", u"cmd.exe")}),
              UnicodeString(arguments), UnicodeString(u"%SystemRoot%\\System32\\shell32.dll"),
              Terminal()});
  const auto read = intake::ReadShellLink(link);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->target_path, "C:\\Windows\\system32\\cmd.exe");
  EXPECT_EQ(read->arguments, text::Utf16ToGb18030(arguments));
}

// Every prefix of a real shortcut: the reader never reads past what it is given, and a prefix
// gives either no link or the same link as the whole file (once the target and the arguments
// are complete, only trailing extra data is missing).
TEST(ReadShellLink, EveryPrefixOfARealLinkIsReadSafely) {
  for (const char* name :
       {"lnk/07_full.lnk", "lnk-real/sample6.lnk", "lnk-real/console_properties_block.lnk"}) {
    const Bytes whole = testsupport::ReadFileBytes(testsupport::FixturesDir() / name);
    const std::string expected = Show(intake::ReadShellLink(whole));
    ASSERT_NE(expected, "(not a link)") << name;
    // complete turns true at the first prefix that reads as a link; from then on every longer
    // prefix must give that same result.
    bool complete = false;
    for (std::size_t n = 0; n < whole.size(); ++n) {
      // A copy of exactly n bytes, so a sanitizer sees any read past the prefix.
      const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      const std::string got = Show(intake::ReadShellLink(prefix));
      if (complete) {
        ASSERT_EQ(got, expected) << name << " cut at " << n;
      } else if (got != "(not a link)") {
        ASSERT_EQ(got, expected) << name << " cut at " << n;
        complete = true;
      }
    }
    // At least one proper prefix must read, which holds because bytes after the target and
    // arguments, such as the terminal block, are not required.
    EXPECT_TRUE(complete) << name;
  }
}

}  // namespace
