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
      // The gatherer may write the bytes after it returns: the piece goes on with other ones.
      gatheredBytes_.push_back(std::move(piece->bytes));
      piece->bytes = TakeSpare();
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
    Spare(handed_);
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
    // The call waited for the bytes handed on before.
    Spare(handed_);
    handed_.swap(gatheredBytes_);
  }

  EncodedPiece TakeSpare() {
    if (spare_.empty()) return EncodedPiece();
    EncodedPiece piece = std::move(spare_.back());
    spare_.pop_back();
    return piece;
  }
  void Spare(std::vector<EncodedPiece>& pieces) {
    for (EncodedPiece& piece : pieces) spare_.push_back(std::move(piece));
    pieces.clear();
  }

  TextEncoder& encoder_;
  const ByteWriter& write_;
  const ByteGatherer* gather_;
  std::vector<std::string_view> gathered_;
  // The buffers of the bytes in gathered_, of those the gatherer took last, and free ones.
  std::vector<EncodedPiece> gatheredBytes_, handed_, spare_;
  size_t units_ = 0;
};

}  // namespace vindral
