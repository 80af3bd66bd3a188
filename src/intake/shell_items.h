// Reader of the shell's item ID lists (the LinkTargetIDList of a shortcut): the file-system
// path that such a list names, as the shell gives it for a shortcut without LinkInfo.
//
// Only the items that make file-system paths are understood:
// - the root item of My Computer, then a volume item ("C:\"), then file entries;
// - the root item of the network places, then network locations ("\\server\share"), then
//   file entries.
// A file entry's long name (the UTF-16 name of its 0xBEEF0004 extension block) wins over its
// primary name. Any other item, or damage, makes the list name no path. Texts come out in
// GB18030: UTF-16 names are converted, ANSI names are taken as stored (GBK).
#pragma once

#include <cstdint>
#include <span>

#include "common/types.h"

namespace intake {

// `id_list` holds the items and the terminal (zero) size, without the list's own size field.
// Empty when the list names no file-system path.
Text ShellItemListPath(std::span<const std::uint8_t> id_list);

}  // namespace intake
