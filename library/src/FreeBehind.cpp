#include "FreeBehind.h"

#include <thread>
#include <utility>

namespace vindral {

namespace {

// Below this, freeing costs less than starting a thread.
constexpr size_t kFreedBehindFrom = size_t{8} << 20;

}  // namespace

void FreeBehind(std::vector<EncodedPiece>& buffers) noexcept {
  size_t bytes = 0;
  for (const EncodedPiece& piece : buffers) bytes += piece.capacity;
  if (bytes >= kFreedBehindFrom) {
    try {
      std::thread([freed = std::move(buffers)] {}).detach();
    } catch (...) {  // no thread: the buffers, wherever they are now, are freed here
    }
  }
  buffers.clear();
}

}  // namespace vindral
