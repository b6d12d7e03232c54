#include "SourceDecoder.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CharacterScanAvx2.h"
#include "ParallelTasks.h"
#include "automation/CodePage.h"

namespace vindral {

using automation::TextView;

namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

const std::array<char16_t, 256>& AnsiUnits() {
  static const std::array<char16_t, 256> units = [] {
    std::string bytes(256, '\0');
    for (size_t b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
    const automation::Text text = automation::DecodeAnsi(bytes);
    std::array<char16_t, 256> table{};
    std::copy(text.begin(), text.end(), table.begin());
    return table;
  }();
  return units;
}

// Whether the byte before `i` is a CR; `afterCr` says it for the piece's first byte.
inline bool CrBefore(const unsigned char* p, size_t i, bool afterCr) { return i > 0 ? p[i - 1] == kCr : afterCr; }

// The length of the well-formed UTF-8 sequence at `i` (no overlong form, surrogate or code above
// U+10FFFF), or 0.
inline size_t SequenceLength(const unsigned char* p, size_t i, size_t n) {
  const unsigned char lead = p[i];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (n - i < length || p[i + 1] < low || p[i + 1] > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (!IsContinuation(p[i + k])) return 0;
  }
  return length;
}

// What a scan of a piece found.
using Counts = PieceCounts;

// One byte from 0x80 up at `i`: checks the UTF-8 sequence it starts (once one failed, only steps).
inline size_t ScanHigh(const unsigned char* p, size_t i, size_t n, Counts& c) {
  if (c.check == Utf8Check::Invalid) return 1;
  const size_t length = SequenceLength(p, i, n);
  if (length == 0) {
    c.check = Utf8Check::Invalid;
    return 1;
  }
  c.check = Utf8Check::MultiByte;
  c.utf8Units -= length - (length == 4 ? 2 : 1);
  return length;
}

// Scans from `i` to `until` (or just past it, to the end of a sequence); where it stopped.
size_t ScanPlain(const unsigned char* p, size_t i, size_t until, size_t n, bool afterCr, Counts& c) {
  while (i < until) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      if (b == kLf && !CrBefore(p, i, afterCr)) ++c.bareLineFeeds;
      ++i;
    } else {
      i += ScanHigh(p, i, n, c);
    }
  }
  return i;
}

// One character from the byte at `i` (0x80 up): written at `out`; the bytes it took.
template <ByteForm form>
inline size_t PutHigh(const unsigned char* p, size_t i, char16_t*& out) {
  const unsigned char lead = p[i];
  if constexpr (form == ByteForm::Windows1252) {
    *out++ = AnsiUnits()[lead];
    return 1;
  } else {
    if (lead < 0xE0) {
      *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[i + 1] & 0x3F));
      return 2;
    }
    if (lead < 0xF0) {
      *out++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
      return 3;
    }
    const char32_t c = ((lead & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                       (p[i + 3] & 0x3Fu);
    *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    return 4;
  }
}

// Decodes from `i` to `until` (or just past it, to the end of a sequence); where it stopped.
template <ByteForm form>
size_t DecodePlain(const unsigned char* p, size_t i, size_t until, bool afterCr, char16_t*& out) {
  while (i < until) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      if (b == kLf && !CrBefore(p, i, afterCr)) *out++ = u'\r';
      *out++ = b;
      ++i;
    } else {
      i += PutHigh<form>(p, i, out);
    }
  }
  return i;
}

// One vector of bytes: which are from 0x80 up, LF and CR, a bit each.
struct Masks {
  uint32_t high, lf, cr;
};

// LFs of a vector at `i` with no CR before them.
inline uint32_t BareLineFeeds(const Masks& m, const unsigned char* p, size_t i, bool afterCr) {
  return m.lf & ~((m.cr << 1) | static_cast<uint32_t>(CrBefore(p, i, afterCr)));
}

// The vector loops, for a vector type `V` with kWidth, Classify(p) and Widen(p, out) (kWidth units
// written). A vector of plain ASCII with no bare LF is widened as it stands; at the first byte that
// is not, the vector's units before it are kept and that byte is done on its own.
template <class V>
inline void ScanVectors(const unsigned char* p, size_t n, bool afterCr, Counts& c) {
  size_t i = 0;
  while (i + V::kWidth <= n) {
    const Masks m = V::Classify(p + i);
    const uint32_t bare = BareLineFeeds(m, p, i, afterCr);
    if (m.high == 0 || c.check == Utf8Check::Invalid) {
      c.bareLineFeeds += static_cast<size_t>(__builtin_popcount(bare));
      i += V::kWidth;
      continue;
    }
    // Dense: byte by byte costs less than a vector again after each of many stops.
    if (static_cast<size_t>(__builtin_popcount(m.high)) > V::kWidth / 4) {
      i = ScanPlain(p, i, i + V::kWidth, n, afterCr, c);
      continue;
    }
    const unsigned k = static_cast<unsigned>(__builtin_ctz(m.high));
    c.bareLineFeeds += static_cast<size_t>(__builtin_popcount(bare & ((1u << k) - 1)));
    i += k;
    i += ScanHigh(p, i, n, c);
  }
  ScanPlain(p, i, n, n, afterCr, c);
}

template <ByteForm form, class V>
inline char16_t* DecodeVectors(const unsigned char* p, size_t n, bool afterCr, char16_t* out, char16_t* outEnd) {
  size_t i = 0;
  while (i + V::kWidth <= n && static_cast<size_t>(outEnd - out) >= V::kWidth) {
    const Masks m = V::Widen(p + i, out);
    const uint32_t stops = m.high | BareLineFeeds(m, p, i, afterCr);
    if (stops == 0) {
      i += V::kWidth;
      out += V::kWidth;
      continue;
    }
    if (static_cast<size_t>(__builtin_popcount(stops)) > V::kWidth / 4) {  // as in ScanVectors
      i = DecodePlain<form>(p, i, i + V::kWidth, afterCr, out);
      continue;
    }
    const unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
    i += k;
    out += k;
    if (p[i] == kLf) {
      *out++ = u'\r';
      *out++ = u'\n';
      ++i;
    } else {
      i += PutHigh<form>(p, i, out);
    }
  }
  DecodePlain<form>(p, i, n, afterCr, out);
  return out;
}

#if defined(__SSE2__)
struct Sse2Bytes {
  static constexpr size_t kWidth = 16;
  static Masks Of(__m128i v) {
    return {static_cast<uint32_t>(_mm_movemask_epi8(v)),
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))),
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))))};
  }
  static Masks Classify(const unsigned char* p) { return Of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
  static Masks Widen(const unsigned char* p, char16_t* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
    return Of(v);
  }
};
#endif

#if VINDRAL_HAS_AVX2_SCAN
struct Avx2Bytes {
  static constexpr size_t kWidth = 32;
  VINDRAL_AVX2 static Masks Of(__m256i v) {
    return {static_cast<uint32_t>(_mm256_movemask_epi8(v)),
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')))),
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))))};
  }
  VINDRAL_AVX2 static Masks Classify(const unsigned char* p) {
    return Of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  VINDRAL_AVX2 static Masks Widen(const unsigned char* p, char16_t* out) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    return Of(v);
  }
};

VINDRAL_AVX2_LOOP void ScanAvx2(const unsigned char* p, size_t n, bool afterCr, Counts& c) {
  ScanVectors<Avx2Bytes>(p, n, afterCr, c);
}
template <ByteForm form>
VINDRAL_AVX2_LOOP char16_t* DecodeAvx2(const unsigned char* p, size_t n, bool afterCr, char16_t* out,
                                       char16_t* outEnd) {
  return DecodeVectors<form, Avx2Bytes>(p, n, afterCr, out, outEnd);
}
#endif

// The loop actually run for `loop` on this processor.
ByteLoop Available(ByteLoop loop) {
#if VINDRAL_HAS_AVX2_SCAN
  if (loop == ByteLoop::Avx2 && scan::HasAvx2()) return ByteLoop::Avx2;
#endif
#if defined(__SSE2__)
  if (loop != ByteLoop::Plain) return ByteLoop::Sse2;
#endif
  return ByteLoop::Plain;
}

Counts Scan(const unsigned char* p, size_t n, bool afterCr, ByteLoop loop) {
  Counts c;
  c.utf8Units = n;
  switch (Available(loop)) {
#if VINDRAL_HAS_AVX2_SCAN
    case ByteLoop::Avx2:
      ScanAvx2(p, n, afterCr, c);
      break;
#endif
#if defined(__SSE2__)
    case ByteLoop::Sse2:
      ScanVectors<Sse2Bytes>(p, n, afterCr, c);
      break;
#endif
    default:
      ScanPlain(p, 0, n, n, afterCr, c);
  }
  return c;
}

template <ByteForm form>
void Decode(const unsigned char* p, size_t n, bool afterCr, char16_t* out, char16_t* outEnd, ByteLoop loop) {
  switch (Available(loop)) {
#if VINDRAL_HAS_AVX2_SCAN
    case ByteLoop::Avx2:
      DecodeAvx2<form>(p, n, afterCr, out, outEnd);
      return;
#endif
#if defined(__SSE2__)
    case ByteLoop::Sse2:
      DecodeVectors<form, Sse2Bytes>(p, n, afterCr, out, outEnd);
      return;
#endif
    default:
      DecodePlain<form>(p, 0, n, afterCr, out);
  }
}

}  // namespace

ByteLoop WidestByteLoop() noexcept {
  if (scan::HasAvx2()) return ByteLoop::Avx2;
#if defined(__SSE2__)
  return ByteLoop::Sse2;
#else
  return ByteLoop::Plain;
#endif
}

PieceCounts ScanPiece(std::string_view bytes, bool afterCr, ByteLoop loop) noexcept {
  return Scan(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), afterCr, loop);
}

void DecodePiece(std::string_view bytes, bool afterCr, ByteForm form, char16_t* out, size_t units,
                 ByteLoop loop) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (form == ByteForm::Utf8)
    Decode<ByteForm::Utf8>(p, bytes.size(), afterCr, out, out + units, loop);
  else
    Decode<ByteForm::Windows1252>(p, bytes.size(), afterCr, out, out + units, loop);
}

SourceDecoder::SourceDecoder(std::string_view bytes, const Options& options) : bytes_(bytes), options_(options) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t step = options.pieceBytes;
  if (step == 0) step = options.workers > 1 ? kPieceBytes : std::max<size_t>(n, 1);
  // A piece starts at a character, never inside a UTF-8 sequence; the CR a piece may start after
  // is looked up in the byte before it.
  for (size_t begin = 0; begin < n || pieces_.empty();) {
    size_t end = n - begin > step ? begin + step : n;
    while (end < n && IsContinuation(p[end])) ++end;
    pieces_.push_back(Piece{begin, end});
    begin = end;
  }
  RunTasks(pieces_.size(), options.workers, [&](size_t t) {
    Piece& piece = pieces_[t];
    const Counts c = Scan(p + piece.begin, piece.end - piece.begin, piece.begin > 0 && p[piece.begin - 1] == kCr,
                          options_.loop);
    piece.bareLineFeeds = c.bareLineFeeds;
    piece.utf8Units = c.utf8Units;
    piece.check = c.check;
  });
  for (const Piece& piece : pieces_) {
    bareLineFeeds_ += piece.bareLineFeeds;
    utf8Units_ += piece.utf8Units;
    check_ = std::max(check_, piece.check);
  }
}

size_t SourceDecoder::Units(ByteForm form) const noexcept {
  return (form == ByteForm::Utf8 ? utf8Units_ : bytes_.size()) + bareLineFeeds_;
}

void SourceDecoder::DecodeInto(ByteForm form, char16_t* out) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data());
  std::vector<size_t> offsets(pieces_.size() + 1, 0);
  for (size_t t = 0; t < pieces_.size(); ++t) {
    const Piece& piece = pieces_[t];
    const size_t units = form == ByteForm::Utf8 ? piece.utf8Units : piece.end - piece.begin;
    offsets[t + 1] = offsets[t] + units + piece.bareLineFeeds;
  }
  RunTasks(pieces_.size(), options_.workers, [&](size_t t) {
    const Piece& piece = pieces_[t];
    const bool afterCr = piece.begin > 0 && p[piece.begin - 1] == kCr;
    char16_t* begin = out + offsets[t];
    char16_t* end = out + offsets[t + 1];
    if (form == ByteForm::Utf8)
      Decode<ByteForm::Utf8>(p + piece.begin, piece.end - piece.begin, afterCr, begin, end, options_.loop);
    else
      Decode<ByteForm::Windows1252>(p + piece.begin, piece.end - piece.begin, afterCr, begin, end, options_.loop);
  });
}

size_t UnitsWithCrLf(TextView text) noexcept {
  size_t units = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) ++units;
  }
  return units;
}

void CopyWithCrLf(TextView text, char16_t* out) noexcept {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) *out++ = u'\r';
    *out++ = text[i];
  }
}

}  // namespace vindral
