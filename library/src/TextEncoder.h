#pragma once
// Text to bytes in pieces: a document of any length goes out through one small buffer, so a writer
// never holds an encoded copy of the whole document.
//
//   TextEncoder encoder("windows-1251");   // "" is UTF-8; error 5 for a name ICU does not know
//   encoder.Encode(document, [&](std::string_view piece) { Write(piece); });
//
// A character the code page lacks is written as "&#N;" of its code point; a lone surrogate half
// stands for U+FFFD. UTF-8 and Windows-1252 have loops of their own whose ASCII runs are copied
// many units at a time; every other code page goes through ICU.
#include <unicode/ucnv.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "automation/Text.h"

namespace vindral {

// How ASCII runs are copied (and with Avx2, runs of UTF-8's two-byte characters; with Avx512 those
// runs by AVX-512's byte compress, the ASCII ones as with Avx2): the plain loop is the reference
// for the vector ones. A copy the processor lacks gives way to the widest it has below.
enum class AsciiCopy : uint8_t { Plain, Sse2, Avx2, Avx512 };
// The widest copy this processor runs (chosen once).
AsciiCopy WidestAsciiCopy() noexcept;

using ByteSink = std::function<void(std::string_view)>;

// A piece of a document encoded apart from its neighbours: the bytes of all but a leading low
// surrogate half and a trailing high one, which may pair with the neighbours' halves. Reused from
// piece to piece, so its buffer grows once.
struct EncodedPiece {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  size_t capacity = 0;
  char16_t head = 0;  // a leading low half left out, or 0
  char16_t tail = 0;  // a trailing high half left out, or 0
  size_t units = 0;   // of the text encoded, halves included
  std::string_view Bytes() const noexcept { return std::string_view(data.get(), size); }
};

class TextEncoder {
 public:
  // The most bytes one piece holds.
  static constexpr size_t kPieceSize = 64 * 1024;

  explicit TextEncoder(std::string_view codePage, AsciiCopy copy = WidestAsciiCopy());
  ~TextEncoder();
  TextEncoder(const TextEncoder&) = delete;
  TextEncoder& operator=(const TextEncoder&) = delete;

  // Hands `sink` the bytes of `text`, in pieces of at most kPieceSize bytes, none empty.
  void Encode(automation::TextView text, const ByteSink& sink);

  // A document in parts: Put (or Join) each part in order, then Finish; `sink` gets the bytes
  // Encode gives for the parts joined, a surrogate pair split between two parts included.
  void Put(automation::TextView text, const ByteSink& sink);
  void Finish(const ByteSink& sink);
  // Whether EncodeApart serves this code page: UTF-8 and Windows-1252 keep no state from one
  // character to the next; a code page of ICU's may (shift states, a byte-order mark).
  bool EncodesApart() const noexcept { return kind_ != Kind::Other; }
  // Encodes a part into `piece` on any thread (it changes nothing here), for Join to put in order.
  void EncodeApart(automation::TextView text, EncodedPiece& piece) const;
  void Join(const EncodedPiece& piece, const ByteSink& sink);
  // Whether a high half that ended the last part waits for its low half.
  bool HoldsHalf() const noexcept { return held_ != 0; }

 private:
  enum class Kind : uint8_t { Utf8, Windows1252, Other };
  struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
  };

  // The UTF-8 and Windows-1252 loop: ASCII runs copied, every other code point given to
  // `put(c, piece, used)`, which writes it at `piece + used` and counts `used` on.
  // `twoByte`, where there is one, takes runs of UTF-8's two-byte characters many at a time.
  using TwoByteCopy = size_t (*)(const char16_t*, size_t, char*, size_t&) noexcept;
  template <class PutCodePoint>
  void EncodeByCodePoint(automation::TextView text, const ByteSink& sink, TwoByteCopy twoByte, PutCodePoint put);
  void EncodeUtf8(automation::TextView text, const ByteSink& sink);
  void EncodeWindows1252(automation::TextView text, const ByteSink& sink);
  void EncodeWithIcu(automation::TextView text, const ByteSink& sink, bool flush = true);
  // Hands on a high half held back from the last part as a lone one.
  void FlushHeld(const ByteSink& sink);

  std::string name_;
  Kind kind_ = Kind::Utf8;
  size_t (*copyAscii_)(const char16_t*, size_t, char*) noexcept;
  TwoByteCopy copyTwoByte_;
  std::unique_ptr<UConverter, ConverterCloser> converter_;
  std::unique_ptr<char[]> buffer_;
  char16_t held_ = 0;        // a high half ending the last part, waiting for its low half
  bool icuStarted_ = false;  // the ICU converter holds state from parts already put
};

}  // namespace vindral
