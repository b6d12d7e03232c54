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
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "ParallelConversion.h"
#include "TextEncoder.h"
#include "automation/Error.h"
#include "vindral/OutputFile.h"

namespace vindral {

class ByteStream final : public PieceSink {
 public:
  // With `gather`, the bytes of pieces taken together go on in one call, where no part of a
  // surrogate pair stands between them.
  ByteStream(TextEncoder& encoder, const ByteWriter& write, const ByteGatherer* gather = nullptr)
      : encoder_(encoder), write_(write), gather_(gather) {}
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  // A conversion that failed leaves bytes the gatherer may still be writing: they go only after.
  ~ByteStream() {
    if (handed_.empty()) return;
    try {
      (*gather_)({});
    } catch (...) {  // the error of a document given up
    }
  }

  void Prepare(ConvertedPiece& piece) const override {
    if (encoder_.EncodesApart()) encoder_.EncodeApart(piece.text.View(), piece.bytes);
  }
  void Take(ConvertedPiece& piece) override {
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
    gathered_.clear();
    for (ConvertedPiece* piece : pieces) {
      if (piece->bytes.head || piece->bytes.tail || encoder_.HoldsHalf()) {
        HandOnGathered();
        Take(*piece);
        continue;
      }
      Count(piece->bytes.units);
      if (!piece->bytes.size) continue;
      gathered_.push_back(piece->bytes.Bytes());
      gatheredPieces_.push_back(piece);
    }
    HandOnGathered();
  }
  void Put(TextView text) {
    Count(text.size());
    encoder_.Put(text, write_);
  }
  void Finish() {
    encoder_.Finish(write_);
    if (handed_.empty()) return;
    (*gather_)({});
    handed_.clear();
  }

 private:
  // StringOutput counts its length in bytes, 32-bit, in steps of its 8192-byte chunks: a document
  // that it could not hold fails here as it would there, with error 6.
  void Count(size_t units) {
    constexpr size_t kMostBytes = (size_t{1} << 31) - 8192;
    units_ += units;
    if (units_ > kMostBytes / 2) automation::Raise(automation::errors::Overflow);
  }

  void HandOnGathered() {
    if (gathered_.empty()) return;
    (*gather_)(gathered_);
    gathered_.clear();
    // The call waited for the bytes handed on before: their buffers go on with the pieces, and
    // the pieces' own stay here while the gatherer may still be writing them.
    for (size_t k = 0; k < gatheredPieces_.size(); ++k) {
      EncodedPiece& bytes = gatheredPieces_[k]->bytes;
      EncodedPiece written = k < handed_.size() ? std::move(handed_[k]) : EncodedPiece();
      handing_.push_back(std::move(bytes));
      bytes = std::move(written);
    }
    gatheredPieces_.clear();
    handed_.clear();
    handed_.swap(handing_);
  }

  TextEncoder& encoder_;
  const ByteWriter& write_;
  const ByteGatherer* gather_;
  std::vector<std::string_view> gathered_;
  std::vector<ConvertedPiece*> gatheredPieces_;  // whose bytes gathered_ holds
  // The buffers of the bytes the gatherer took last (it may still be writing them); the next ones.
  std::vector<EncodedPiece> handed_, handing_;
  size_t units_ = 0;
};

}  // namespace vindral
