#pragma once
// Large buffers (a whole source, a whole output) are filled once, front to back, right after they
// are allocated: asking for huge pages spares one page fault, and one zeroed page, per 4 KiB.
#include <cstddef>

namespace vindral {

// Below this a buffer is left as the allocator gives it.
inline constexpr size_t kHugePageBufferBytes = size_t{4} << 20;

// Asks for huge pages behind the whole 2 MiB pages of `data` .. `data + bytes` (where the system
// has them); nothing changes for a smaller buffer, and a refusal changes nothing either.
void PreferHugePages(void* data, size_t bytes) noexcept;

}  // namespace vindral
