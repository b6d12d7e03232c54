/*
 * Trims a large buffer to its aligned interior and passes that to madvise, ignoring any failure.
 */
#include "LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace vindral {

void PreferHugePages(void* data, size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  if (!data || bytes < kHugePageBufferBytes) return;
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  // Start rounds up and end down, sparing neighbouring memory: 5 MiB starting at 1 MiB gives 2 to
  // 6 MiB.
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace vindral
