#pragma once
// A document's bytes as its pieces come: the workers that convert the pieces encode them too, and
// the calling thread only hands the bytes on in order.
//
//   TextEncoder encoder("");              // UTF-8
//   ByteStream stream(encoder, write);
//   stream.Put(prologue);
//   EscapeAndColorizeInPieces(..., stream, boundaries, workers);
//   stream.Put(epilogue);
//   stream.Finish();
//
// `write` gets what encoder.Encode gives for the whole document. Error 6 when the document grows
// past what StringOutput can hold.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "FreeBehind.h"
#include "ParallelConversion.h"
#include "TextEncoder.h"
#include "automation/Error.h"
#include "vindral/OutputFile.h"

namespace vindral {

class ByteStream final : public PieceSink {
 public:
  // With `gather`, the bytes of the pieces go on in calls of about a MiB, where no part of a
  // surrogate pair stands between them.
  ByteStream(TextEncoder& encoder, const ByteWriter& write, const ByteGatherer* gather = nullptr)
      : encoder_(encoder), write_(write), gather_(gather) {}
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  // A conversion that failed leaves bytes the gatherer may still be writing: they go only after.
  // The pieces in front of the failed one go on, as they would one at a time.
  ~ByteStream() {
    if (HoldsHanded() || !gathered_.empty()) {
      try {
        HandOnGathered();
        (*gather_)({});
      } catch (...) {  // the error of a document given up
      }
    }
    FreeBehind(spare_);
  }

  void Prepare(ConvertedPiece& piece) const override {
    if (encoder_.EncodesApart()) encoder_.EncodeApart(piece.text.View(), piece.bytes);
  }
  void Take(ConvertedPiece& piece) override {
    HandOnGathered();
    if (encoder_.EncodesApart()) {
      Count(piece.bytes.units);
      encoder_.Join(piece.bytes, write_);
    } else {
      Count(static_cast<size_t>(piece.text.Length()));
      encoder_.Put(piece.text.View(), write_);
    }
  }
  bool TakesBytesOnly() const noexcept override { return encoder_.EncodesApart(); }
  void TakeAll(std::span<ConvertedPiece* const> pieces) override {
    if (!gather_ || !encoder_.EncodesApart()) return PieceSink::TakeAll(pieces);
    for (ConvertedPiece* piece : pieces) {
      if (piece->bytes.head || piece->bytes.tail || encoder_.HoldsHalf()) {
        Take(*piece);
        continue;
      }
      Count(piece->bytes.units);
      if (!piece->bytes.size) continue;
      gatheredBytes_ += piece->bytes.size;
      gathered_.push_back(std::move(piece->bytes));
      piece->bytes = Spare();
    }
    // Pieces of several calls go on together: a conversion in many small parts (a long line
    // cut as it comes, say) would otherwise wake the gatherer for each.
    if (gatheredBytes_ >= kGatheredBytes) HandOnGathered();
  }
  void Put(TextView text) {
    HandOnGathered();
    Count(text.size());
    encoder_.Put(text, write_);
  }
  void Finish() {
    HandOnGathered();
    encoder_.Finish(write_);
    if (!HoldsHanded()) return;
    (*gather_)({});
    for (std::vector<EncodedPiece>& handed : handed_) {
      for (EncodedPiece& bytes : handed) spare_.push_back(std::move(bytes));
      handed.clear();
    }
  }

 private:
  // StringOutput counts its length in bytes, 32-bit, in steps of its 8192-byte chunks: a document
  // that it could not hold fails here as it would there, with error 6.
  void Count(size_t units) {
    constexpr size_t kMostBytes = (size_t{1} << 31) - 8192;
    units_ += units;
    if (units_ > kMostBytes / 2) automation::Raise(automation::errors::Overflow);
  }

  // About what ConvertInPieces batches: a MiB per write.
  static constexpr size_t kGatheredBytes = size_t{1} << 20;

  void HandOnGathered() {
    if (gathered_.empty()) return;
    views_.clear();
    for (const EncodedPiece& bytes : gathered_) views_.push_back(bytes.Bytes());
    (*gather_)(views_);
    // The call waited for the bytes handed on as many calls before as may be pending: their
    // buffers serve the next pieces, and these stay here while the gatherer may still be writing.
    std::vector<EncodedPiece>& oldest = handed_[nextHanded_];
    for (EncodedPiece& bytes : oldest) spare_.push_back(std::move(bytes));
    oldest.clear();
    oldest.swap(gathered_);
    nextHanded_ = (nextHanded_ + 1) % handed_.size();
    gatheredBytes_ = 0;
  }
  bool HoldsHanded() const noexcept {
    for (const std::vector<EncodedPiece>& bytes : handed_)
      if (!bytes.empty()) return true;
    return false;
  }
  EncodedPiece Spare() {
    if (spare_.empty()) return EncodedPiece();
    EncodedPiece bytes = std::move(spare_.back());
    spare_.pop_back();
    return bytes;
  }

  TextEncoder& encoder_;
  const ByteWriter& write_;
  const ByteGatherer* gather_;
  // The bytes not yet handed on, and those of the gatherer's last calls (it may still be writing
  // them), the oldest at nextHanded_.
  std::vector<EncodedPiece> gathered_;
  std::array<std::vector<EncodedPiece>, kGatheredCallsPending> handed_;
  size_t nextHanded_ = 0;
  size_t gatheredBytes_ = 0;
  std::vector<EncodedPiece> spare_;  // buffers free for the next pieces' bytes
  std::vector<std::string_view> views_;
  size_t units_ = 0;
};

}  // namespace vindral
