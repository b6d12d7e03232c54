#pragma once
// Frees the byte buffers of a large document's pieces on a thread of its own, once the document is
// done: giving their pages back to the system cost the calling thread a millisecond or more per
// large file (each worker's heap trimmed in a call of its own), which it may spend flushing the
// file instead. A few buffers, or all where no thread can be started, it frees itself.
#include <vector>

#include "TextEncoder.h"

namespace vindral {

// `buffers` is left empty.
void FreeBehind(std::vector<EncodedPiece>& buffers) noexcept;

}  // namespace vindral
