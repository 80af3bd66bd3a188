// Feeds arbitrary bytes to the item ID list reader as a shortcut's LinkTargetIDList; it must
// never read out of bounds or crash, and what it gives is a path of its kind or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "intake/shell_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text path = intake::ShellItemListPath(std::span<const std::uint8_t>(data, size));
  // A path starts at a drive ("C:\") or at a share ("\\server"), and is never longer than the
  // list it came from could spell out (a UTF-16 unit gives at most four GB18030 bytes).
  if (!path.empty()) {
    const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
    const bool share = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
    if (!drive && !share)
      std::abort();
    if (path.size() > 2 * size + 3)
      std::abort();
  }
  return 0;
}
