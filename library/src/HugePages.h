#pragma once
// Large buffers in huge pages, where the system gives them to those that ask (transparent huge
// pages in "madvise" mode): a buffer of megabytes filled for the first time then takes a page fault
// for every 2 MiB instead of every 4 KiB. A hint: a system that declines it loses nothing.
//
//   char16_t* text = static_cast<char16_t*>(std::malloc(bytes));
//   AdviseHugePages(text, bytes);
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace vindral {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// Asks for huge pages in the whole 2 MiB steps that [block, block + bytes) holds; smaller blocks
// are left as they are.
inline void AdviseHugePages(void* block, size_t bytes) noexcept {
  if (bytes < 2 * kHugePageBytes) return;
  const auto begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace vindral
