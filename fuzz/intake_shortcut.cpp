// Feeds arbitrary bytes to the shortcut reader; they must never read out of bounds or crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "intake/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto link = intake::ReadShellLink(std::span<const std::uint8_t>(data, size));
  if (link) {
    // Touch the results so that a bad string is noticed by the sanitizers.
    volatile std::size_t total = link->target_path.size() + link->arguments.size();
    (void)total;
  }
  return 0;
}
