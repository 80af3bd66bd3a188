// Reader of Windows shortcut files (the Shell Link binary format, ".lnk").
//
// It answers what the shell's link object reports for a stored shortcut: the target path (the
// UNC form first when the target lies on a network share) and the argument string. The target
// comes from LinkInfo, else from the environment-variable block, else from the item ID list
// (shell_items.h). Texts come
// out in GB18030: UTF-16 strings are converted; ANSI strings are taken as stored, since the
// shortcuts this program meets were written in the GBK code page.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/types.h"

namespace intake {

struct ShellLink {
  // Empty when the link has no file-system target (a link to a shell object).
  Text target_path;
  Text arguments;
};

// nullopt when the bytes are not a shell link or the parts that hold the target and the
// arguments are damaged (sizes, counts or offsets that point outside the data). Damage in the
// trailing extra-data blocks is not fatal: reading stops at the first block that does not fit.
std::optional<ShellLink> ReadShellLink(std::span<const std::uint8_t> bytes);

}  // namespace intake
