#include "TextEncoder.h"

#include <unicode/ucnv_cb.h>

#include <algorithm>

#include "CharacterScanAvx2.h"
#include "automation/CodePage.h"
#include "automation/Error.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// "&#1114111;", the longest reference, and a supplementary character's four UTF-8 bytes fit.
constexpr size_t kLongestUnit = 10;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point at `i` (a pair taken whole, a lone half as U+FFFD); moves `i` past it.
char32_t NextCodePoint(const char16_t* s, size_t n, size_t& i) {
  const char16_t unit = s[i++];
  if (IsHighSurrogate(unit) && i < n && IsLowSurrogate(s[i])) {
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (s[i++] - 0xDC00u);
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return kReplacement;
  return unit;
}

size_t PutUtf8(char32_t c, char* d) {
  if (c < 0x800) {
    d[0] = static_cast<char>(0xC0 | (c >> 6));
    d[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    d[0] = static_cast<char>(0xE0 | (c >> 12));
    d[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  d[0] = static_cast<char>(0xF0 | (c >> 18));
  d[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  d[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  d[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// "&#N;" with N in decimal.
size_t PutReference(char32_t c, char* d) {
  char digits[10];  // any 32-bit value
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + c % 10);
    c /= 10;
  } while (c != 0);
  size_t length = 0;
  d[length++] = '&';
  d[length++] = '#';
  while (count > 0) d[length++] = digits[--count];
  d[length++] = ';';
  return length;
}

// Copies units to bytes while they are ASCII, at most `n`; how many it copied. The vector copies
// may write any of the `n` bytes past those.
size_t CopyAsciiPlain(const char16_t* s, size_t n, char* d) noexcept {
  size_t i = 0;
  while (i < n && s[i] < 0x80) {
    d[i] = static_cast<char>(s[i]);
    ++i;
  }
  return i;
}

#if defined(__SSE2__)
// A block that holds a unit beyond ASCII is still stored whole: the bytes before that unit are
// right, the caller writes over the later ones.
size_t CopyAsciiSse2(const char16_t* s, size_t n, char* d) noexcept {
  const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
    // Two mask bits a unit, set for ASCII.
    const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, notAscii), zero))) |
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, notAscii), zero)))
                               << 16;
    if (ascii != 0xFFFFFFFFu) return i + static_cast<size_t>(__builtin_ctz(~ascii)) / 2;
  }
  return i + CopyAsciiPlain(s + i, n - i, d + i);
}
#endif

#if VINDRAL_HAS_AVX2_SCAN
VINDRAL_AVX2 size_t CopyAsciiAvx2(const char16_t* s, size_t n, char* d) noexcept {
  const __m256i notAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
    // Packing works within 128-bit lanes; the permute puts the four quarters back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), packed);
    if (!_mm256_testz_si256(_mm256_or_si256(a, b), notAscii)) {
      const uint64_t ascii =
          static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(a, notAscii), zero))) |
          static_cast<uint64_t>(static_cast<uint32_t>(
              _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(b, notAscii), zero))))
              << 32;
      return i + static_cast<size_t>(__builtin_ctzll(~ascii)) / 2;
    }
  }
  return i + CopyAsciiSse2(s + i, n - i, d + i);
}
#endif

#if VINDRAL_HAS_AVX2_SCAN
// For eight units below U+0080 or U+0800, each in a 16-bit lane as its one or two UTF-8 bytes:
// which bytes to keep, by the mask of two-byte lanes, and how many.
struct TwoByteShuffles {
  alignas(16) unsigned char keep[256][16];
  unsigned char length[256];
};

constexpr TwoByteShuffles MakeTwoByteShuffles() {
  TwoByteShuffles table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned length = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      table.keep[mask][length++] = static_cast<unsigned char>(2 * lane);
      if (mask >> lane & 1) table.keep[mask][length++] = static_cast<unsigned char>(2 * lane + 1);
    }
    for (unsigned rest = length; rest < 16; ++rest) table.keep[mask][rest] = 0x80;  // a zero byte
    table.length[mask] = static_cast<unsigned char>(length);
  }
  return table;
}

constexpr TwoByteShuffles kTwoByteShuffles = MakeTwoByteShuffles();

// UTF-8 of units below U+0800, sixteen at a time, from a unit beyond ASCII up to a block that holds
// a unit from U+0800 on: ASCII blocks are packed, the others go through the shuffles a half at a
// time, so that indents of no-break spaces among markup cost no changes of loop. At most `n` units;
// the units taken, `written` the bytes. Up to 16 bytes past those are written, within 2 * `n`.
VINDRAL_AVX2 size_t CopyTwoByteUtf8Avx2(const char16_t* s, size_t n, char* d, size_t& written) noexcept {
  const __m256i notAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
  const __m256i notTwoByte = _mm256_set1_epi16(static_cast<short>(0xF800));
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  size_t used = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (!_mm256_testz_si256(u, notTwoByte)) break;
    if (_mm256_testz_si256(u, notAscii)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + used),
                       _mm_packus_epi16(_mm256_castsi256_si128(u), _mm256_extracti128_si256(u, 1)));
      used += 16;
      continue;
    }
    // Two-byte lanes: 110xxxxx then 10xxxxxx, the first in the low byte.
    const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(0xC0));
    const __m256i trail = _mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(u, notAscii), zero);
    const __m256i lanes = _mm256_blendv_epi8(_mm256_or_si256(lead, _mm256_slli_epi16(trail, 8)), u, ascii);
    // A bit a unit: the packing keeps each 128-bit half apart, units 0-7 in bits 0-7, 8-15 in 16-23.
    const unsigned asciiBits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(ascii, zero)));
    const unsigned low = (asciiBits & 0xFFu) ^ 0xFFu, high = (asciiBits >> 16 & 0xFFu) ^ 0xFFu;
    const __m128i keepLow = _mm_load_si128(reinterpret_cast<const __m128i*>(kTwoByteShuffles.keep[low]));
    const __m128i keepHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(kTwoByteShuffles.keep[high]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + used), _mm_shuffle_epi8(_mm256_castsi256_si128(lanes), keepLow));
    used += kTwoByteShuffles.length[low];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + used),
                     _mm_shuffle_epi8(_mm256_extracti128_si256(lanes, 1), keepHigh));
    used += kTwoByteShuffles.length[high];
  }
  written = used;
  return i;
}
#endif

#if VINDRAL_HAS_AVX2_SCAN
#define VINDRAL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt")))

bool HasAvx512Compress() noexcept {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}

// The UTF-8 bytes of the units `take` of the block `u` (all below U+0800) at `d`: how many.
VINDRAL_AVX512 inline size_t PutTwoByteBlock(__m512i u, __mmask32 take, char* d) noexcept {
  const __mmask32 twoByte = _mm512_mask_test_epi16_mask(take, u, _mm512_set1_epi16(static_cast<short>(0xFF80)));
  // Two-byte lanes: 110xxxxx then 10xxxxxx, the first in the low byte.
  const __m512i lead = _mm512_or_si512(_mm512_srli_epi16(u, 6), _mm512_set1_epi16(0xC0));
  const __m512i trail = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(u, _mm512_set1_epi16(0x3F)), 8),
                                        _mm512_set1_epi16(static_cast<short>(0x8000)));
  const __m512i lanesBytes = _mm512_mask_blend_epi16(twoByte, u, _mm512_or_si512(lead, trail));
  // Every unit's low byte, and the high one of the two-byte units.
  const __mmask64 keep = _pdep_u64(take, 0x5555555555555555ull) | _pdep_u64(twoByte, 0xAAAAAAAAAAAAAAAAull);
  const unsigned length = static_cast<unsigned>(_mm_popcnt_u32(take) + _mm_popcnt_u32(twoByte));
  _mm512_mask_storeu_epi8(d, _bzhi_u64(~0ull, length), _mm512_maskz_compress_epi8(keep, lanesBytes));
  return length;
}

// CopyTwoByteUtf8Avx2 thirty-two units at a time: an ASCII block is narrowed, any other has each
// unit's one or two bytes built in its 16-bit lane and the bytes to keep compressed together, with
// no branch on where its two-byte units stand. Whole blocks go on by 32 units, so that the next
// load waits for nothing this block finds; the block that holds a unit from U+0800 on is taken up
// to that unit, and the text's end by a masked load. Up to 32 bytes past those of the units taken
// are written, within 2 * `n`.
VINDRAL_AVX512 size_t CopyTwoByteUtf8Avx512(const char16_t* s, size_t n, char* d, size_t& written) noexcept {
  const __m512i notTwoByte = _mm512_set1_epi16(static_cast<short>(0xF800));
  const __m512i notAscii = _mm512_set1_epi16(static_cast<short>(0xFF80));
  size_t used = 0;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m512i u = _mm512_loadu_si512(s + i);
    if (_mm512_test_epi16_mask(u, notTwoByte)) break;
    if (!_mm512_test_epi16_mask(u, notAscii)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + used), _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, u));
      used += 32;
      continue;
    }
    used += PutTwoByteBlock(u, ~__mmask32{0}, d + used);
  }
  if (i < n) {
    const size_t left = n - i;
    const __mmask32 lanes =
        left >= 32 ? ~__mmask32{0} : static_cast<__mmask32>(_bzhi_u32(~0u, static_cast<unsigned>(left)));
    const __m512i u = _mm512_maskz_loadu_epi16(lanes, s + i);
    const __mmask32 wide = _mm512_mask_test_epi16_mask(lanes, u, notTwoByte);
    const __mmask32 take = wide ? static_cast<__mmask32>(_blsmsk_u32(wide) >> 1) : lanes;  // the units before it
    if (take) {
      used += PutTwoByteBlock(u, take, d + used);
      i += static_cast<size_t>(_mm_popcnt_u32(take));
    }
  }
  written = used;
  return i;
}
#endif

using CopyAscii = size_t (*)(const char16_t*, size_t, char*) noexcept;
using CopyTwoByte = size_t (*)(const char16_t*, size_t, char*, size_t&) noexcept;

// How UTF-8 and Windows-1252 write a code point beyond ASCII at `out + used`, counting `used` on.
void PutUtf8CodePoint(char32_t c, char* out, size_t& used) { used += PutUtf8(c, out + used); }

void PutAnsiCodePoint(char32_t c, char* out, size_t& used) {
  const int byte = c < 0x10000 ? automation::AnsiByte(static_cast<char16_t>(c)) : -1;
  if (byte >= 0) {
    out[used++] = static_cast<char>(byte);
  } else {
    used += PutReference(c, out + used);
  }
}

// The most bytes one unit becomes: a lone half as "&#65533;" in Windows-1252.
constexpr size_t kMostBytesPerUnit = 8;

// Encodes all of `s` into `out`, which has room for kMostBytesPerUnit bytes a unit; the bytes
// written. `twoByte`, where there is one, takes runs of UTF-8's two-byte characters.
template <class PutCodePoint>
size_t EncodeInto(const char16_t* s, size_t n, char* out, CopyAscii copy, CopyTwoByte twoByte, PutCodePoint put) {
  size_t used = 0;
  size_t i = 0;
  while (i < n) {
    const size_t run = copy(s + i, n - i, out + used);
    i += run;
    used += run;
    while (i < n && s[i] >= 0x80) {
      // A run of two-byte characters starts here; a wider one is written at once.
      if (twoByte && s[i] < 0x800) {
        size_t written = 0;
        const size_t taken = twoByte(s + i, n - i, out + used, written);
        i += taken;
        used += written;
        if (taken) continue;
      }
      put(NextCodePoint(s, n, i), out, used);
    }
  }
  return used;
}

CopyTwoByte TwoByteCopyFor(AsciiCopy copy) {
#if VINDRAL_HAS_AVX2_SCAN
  if (copy == AsciiCopy::Avx512 && HasAvx512Compress()) return CopyTwoByteUtf8Avx512;
  if ((copy == AsciiCopy::Avx2 || copy == AsciiCopy::Avx512) && scan::HasAvx2()) return CopyTwoByteUtf8Avx2;
#endif
  (void)copy;
  return nullptr;
}

CopyAscii CopyFor(AsciiCopy copy) {
#if VINDRAL_HAS_AVX2_SCAN
  if ((copy == AsciiCopy::Avx2 || copy == AsciiCopy::Avx512) && scan::HasAvx2()) return CopyAsciiAvx2;
#endif
#if defined(__SSE2__)
  if (copy != AsciiCopy::Plain) return CopyAsciiSse2;
#endif
  return CopyAsciiPlain;
}

std::string CanonicalName(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status) || !converter) return {};
  const char* canonical = ucnv_getName(converter, &status);
  std::string result = U_SUCCESS(status) ? std::string(canonical) : std::string();
  ucnv_close(converter);
  return result;
}

// ICU's call for a character the code page lacks (or a lone surrogate half): the reference, or
// U+FFFD, written through the converter itself so that it lands in the code page's bytes.
void U_CALLCONV WriteReference(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                               UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *status = U_ZERO_ERROR;
  if (U_IS_SURROGATE(codePoint)) {
    static constexpr UChar kReplacementUnit = 0xFFFD;
    const UChar* replacement = &kReplacementUnit;
    ucnv_cbFromUWriteUChars(args, &replacement, replacement + 1, 0, status);
    return;
  }
  char bytes[16];  // "&#", ten digits at most, ";"
  const size_t length = PutReference(static_cast<char32_t>(codePoint), bytes);
  UChar units[16];
  for (size_t k = 0; k < length; ++k) units[k] = static_cast<UChar>(bytes[k]);
  const UChar* reference = units;
  ucnv_cbFromUWriteUChars(args, &reference, units + length, 0, status);
}

}  // namespace

AsciiCopy WidestAsciiCopy() noexcept {
#if VINDRAL_HAS_AVX2_SCAN
  if (HasAvx512Compress()) return AsciiCopy::Avx512;
#endif
  if (scan::HasAvx2()) return AsciiCopy::Avx2;
#if defined(__SSE2__)
  return AsciiCopy::Sse2;
#else
  return AsciiCopy::Plain;
#endif
}

TextEncoder::TextEncoder(std::string_view codePage, AsciiCopy copy)
    : name_(codePage), copyAscii_(CopyFor(copy)), copyTwoByte_(TwoByteCopyFor(copy)), buffer_(new char[kPieceSize]) {
  if (codePage.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  converter_.reset(ucnv_open(name_.c_str(), &status));
  if (U_FAILURE(status) || !converter_) {
    automation::Raise(automation::errors::InvalidProcedureCall, u"Unknown code page: " + automation::FromUtf8(codePage));
  }
  status = U_ZERO_ERROR;
  const std::string canonical = ucnv_getName(converter_.get(), &status);
  if (canonical == CanonicalName("UTF-8")) {
    kind_ = Kind::Utf8;
  } else if (canonical == CanonicalName("windows-1252")) {
    // Our own table: ICU's differs from the platform's for the five bytes 1252 leaves undefined.
    kind_ = Kind::Windows1252;
  } else {
    kind_ = Kind::Other;
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter_.get(), WriteReference, nullptr, nullptr, nullptr, &status);
    return;
  }
  converter_.reset();
}

TextEncoder::~TextEncoder() = default;

void TextEncoder::Encode(TextView text, const ByteSink& sink) {
  switch (kind_) {
    case Kind::Utf8:
      return EncodeUtf8(text, sink);
    case Kind::Windows1252:
      return EncodeWindows1252(text, sink);
    case Kind::Other:
      return EncodeWithIcu(text, sink);
  }
}

template <class PutCodePoint>
void TextEncoder::EncodeByCodePoint(TextView text, const ByteSink& sink, CopyTwoByte twoByte, PutCodePoint put) {
  char* const out = buffer_.get();
  const char16_t* const s = text.data();
  const size_t n = text.size();
  size_t used = 0;
  size_t i = 0;
  while (i < n) {
    if (kPieceSize - used < kLongestUnit) {
      sink(std::string_view(out, used));
      used = 0;
    }
    const size_t run = copyAscii_(s + i, std::min(n - i, kPieceSize - used), out + used);
    i += run;
    used += run;
    while (i < n && s[i] >= 0x80 && kPieceSize - used >= kLongestUnit) {
      if (twoByte) {
        size_t written = 0;
        const size_t taken = twoByte(s + i, std::min(n - i, (kPieceSize - used) / 2), out + used, written);
        i += taken;
        used += written;
        if (taken) continue;
      }
      put(NextCodePoint(s, n, i), out, used);
    }
  }
  if (used > 0) sink(std::string_view(out, used));
}

void TextEncoder::EncodeUtf8(TextView text, const ByteSink& sink) {
  EncodeByCodePoint(text, sink, copyTwoByte_, PutUtf8CodePoint);
}

void TextEncoder::EncodeWindows1252(TextView text, const ByteSink& sink) {
  EncodeByCodePoint(text, sink, nullptr, PutAnsiCodePoint);
}

void TextEncoder::EncodeWithIcu(TextView text, const ByteSink& sink, bool flush) {
  if (!icuStarted_) ucnv_resetFromUnicode(converter_.get());
  icuStarted_ = !flush;
  const UChar* source = text.data();
  const UChar* const end = source + text.size();
  for (;;) {
    char* target = buffer_.get();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(converter_.get(), &target, buffer_.get() + kPieceSize, &source, end, nullptr, flush, &status);
    if (target != buffer_.get()) sink(std::string_view(buffer_.get(), static_cast<size_t>(target - buffer_.get())));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) {
      automation::Raise(automation::errors::InvalidProcedureCall,
                        u"Cannot write the text as " + automation::FromUtf8(name_));
    }
    return;
  }
}

void TextEncoder::Put(TextView text, const ByteSink& sink) {
  if (text.empty()) return;
  if (kind_ == Kind::Other) return EncodeWithIcu(text, sink, false);
  if (held_) {
    const char16_t pair[2] = {held_, text.front()};
    held_ = 0;
    const bool paired = IsLowSurrogate(text.front());
    Encode(TextView(pair, paired ? 2 : 1), sink);
    if (paired) text.remove_prefix(1);
  }
  if (!text.empty() && IsHighSurrogate(text.back())) {
    held_ = text.back();
    text.remove_suffix(1);
  }
  if (!text.empty()) Encode(text, sink);
}

void TextEncoder::FlushHeld(const ByteSink& sink) {
  if (!held_) return;
  const char16_t lone = held_;
  held_ = 0;
  Encode(TextView(&lone, 1), sink);
}

void TextEncoder::Finish(const ByteSink& sink) {
  if (kind_ == Kind::Other) return EncodeWithIcu(TextView(), sink, true);
  FlushHeld(sink);
}

void TextEncoder::EncodeApart(TextView text, EncodedPiece& piece) const {
  piece.size = 0;
  piece.head = piece.tail = 0;
  piece.units = text.size();
  if (!text.empty() && IsLowSurrogate(text.front())) {
    piece.head = text.front();
    text.remove_prefix(1);
  }
  if (!text.empty() && IsHighSurrogate(text.back())) {
    piece.tail = text.back();
    text.remove_suffix(1);
  }
  const size_t room = text.size() * (kind_ == Kind::Utf8 ? 3 : kMostBytesPerUnit);
  if (room > piece.capacity) {
    // Buffers pass from piece to piece: one grown with room to spare is seldom grown again, and
    // the room a piece leaves unwritten costs no memory.
    const size_t capacity = 2 * std::max(room, piece.capacity);
    piece.data.reset(new char[capacity]);
    piece.capacity = capacity;
  }
  piece.size = kind_ == Kind::Utf8
                   ? EncodeInto(text.data(), text.size(), piece.data.get(), copyAscii_, copyTwoByte_, PutUtf8CodePoint)
                   : EncodeInto(text.data(), text.size(), piece.data.get(), copyAscii_, nullptr, PutAnsiCodePoint);
}

void TextEncoder::Join(const EncodedPiece& piece, const ByteSink& sink) {
  if (piece.head) Put(TextView(&piece.head, 1), sink);
  if (piece.size) {
    FlushHeld(sink);
    sink(piece.Bytes());
  }
  if (piece.tail) Put(TextView(&piece.tail, 1), sink);
}

}  // namespace vindral
