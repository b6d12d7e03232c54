#pragma once
// A source's bytes as UTF-8 or Windows-1252 text, every LF given its CR on the way, written once
// into room the caller owns (a builder's spare storage):
//
//   const SourceDecoder decoder(bytes, {workers});    // scans: is it UTF-8? how many units?
//   const ByteForm form = decoder.Utf8() == Utf8Check::MultiByte ? ByteForm::Utf8 : ByteForm::Windows1252;
//   decoder.DecodeInto(form, room);                    // room for decoder.Units(form) units
//
// ASCII runs are widened many bytes at a time; a large input is scanned and decoded in pieces on
// several threads, each piece written at its own offset. Nothing here raises.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "automation/Text.h"

namespace vindral {

// A UTF-8 continuation byte: 10xxxxxx.
inline bool IsContinuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

enum class ByteForm : uint8_t { Windows1252, Utf8 };
// What the bytes are as UTF-8: ASCII alone, well-formed with a multi-byte sequence, or neither.
enum class Utf8Check : uint8_t { Ascii, MultiByte, Invalid };
// How runs of bytes are scanned and widened: the plain loop is the reference for the vector ones.
enum class ByteLoop : uint8_t { Plain, Sse2, Avx2 };
// The widest loop this processor runs (chosen once).
ByteLoop WidestByteLoop() noexcept;

class SourceDecoder {
 public:
  // A piece of a large input, before its start is moved off a UTF-8 continuation byte.
  static constexpr size_t kPieceBytes = size_t{1} << 20;

  struct Options {
    size_t workers = 1;
    size_t pieceBytes = 0;  // 0: one piece with one worker, else kPieceBytes
    ByteLoop loop = WidestByteLoop();
  };

  // The bytes must outlive the decoder.
  explicit SourceDecoder(std::string_view bytes, const Options& options);
  explicit SourceDecoder(std::string_view bytes) : SourceDecoder(bytes, Options()) {}

  Utf8Check Utf8() const noexcept { return check_; }
  // The units DecodeInto writes in `form` (Utf8 only when Utf8() is not Invalid).
  size_t Units(ByteForm form) const noexcept;
  void DecodeInto(ByteForm form, char16_t* out) const;

 private:
  struct Piece {
    size_t begin = 0, end = 0;
    size_t bareLineFeeds = 0;
    size_t utf8Units = 0;  // before the added CRs, when well-formed
    Utf8Check check = Utf8Check::Ascii;
  };

  std::string_view bytes_;
  Options options_;
  std::vector<Piece> pieces_;
  Utf8Check check_ = Utf8Check::Ascii;
  size_t bareLineFeeds_ = 0;
  size_t utf8Units_ = 0;
};

// One piece of a larger text (a stretch a reader holds), scanned and decoded on the calling thread
// with nothing allocated, as SourceDecoder does each of its pieces. `afterCr` says whether the
// byte before the piece is a CR (so that an LF first in it is no bare LF).
struct PieceCounts {
  size_t bareLineFeeds = 0;
  size_t utf8Units = 0;  // before the added CRs, when well-formed
  Utf8Check check = Utf8Check::Ascii;
  bool operator==(const PieceCounts&) const = default;
  // The units DecodePiece writes in `form` for a piece of `bytes` bytes.
  size_t Units(ByteForm form, size_t bytes) const noexcept {
    return (form == ByteForm::Utf8 ? utf8Units : bytes) + bareLineFeeds;
  }
};
PieceCounts ScanPiece(std::string_view bytes, bool afterCr, ByteLoop loop) noexcept;
// Writes the piece's `units` in `form` (its counts' Units; Utf8 only when its check is not
// Invalid) at `out`.
void DecodePiece(std::string_view bytes, bool afterCr, ByteForm form, char16_t* out, size_t units,
                 ByteLoop loop);

// Units of `text` once every LF not after a CR has one, and that text written at `out`.
size_t UnitsWithCrLf(automation::TextView text) noexcept;
void CopyWithCrLf(automation::TextView text, char16_t* out) noexcept;

}  // namespace vindral
