#pragma once
// The scans of CharacterScan.h, 16 units per vector, for processors with AVX2. The functions carry
// their own target, so the library itself stays built for the baseline; a caller compiles its
// loop for AVX2 by marking it VINDRAL_AVX2_LOOP, and calls it only when HasAvx2().
#include "CharacterScan.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VINDRAL_HAS_AVX2_SCAN 1
#include <immintrin.h>
#define VINDRAL_AVX2 __attribute__((target("avx2")))
// Everything the loop calls is compiled into it, for AVX2.
#define VINDRAL_AVX2_LOOP __attribute__((target("avx2"), flatten))
#else
#define VINDRAL_HAS_AVX2_SCAN 0
#endif

namespace vindral::scan {

// Whether this processor runs the AVX2 scans (asked once).
bool HasAvx2() noexcept;

// Which scans a conversion uses: chosen once, the widest the processor has (tests also ask for
// the baseline ones).
enum class Vectors : uint8_t { Baseline, Avx2 };
inline Vectors WidestVectors() noexcept { return HasAvx2() ? Vectors::Avx2 : Vectors::Baseline; }

#if VINDRAL_HAS_AVX2_SCAN

namespace avx2 {

VINDRAL_AVX2 inline __m256i Load(const char16_t* p) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
// Sixteen copies of `c`, read from memory: the compare takes it as an operand, where a broadcast
// would be built again after every call in the loop.
template <short c>
struct Units16 {
  alignas(32) static constexpr short units[16] = {c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c};
};
template <short c>
VINDRAL_AVX2 inline __m256i Splat() noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(Units16<c>::units));
}
template <char16_t c>
VINDRAL_AVX2 inline __m256i Is(__m256i v) noexcept {
  return _mm256_cmpeq_epi16(v, Splat<static_cast<short>(c)>());
}
VINDRAL_AVX2 inline __m256i Or(__m256i a, __m256i b) noexcept { return _mm256_or_si256(a, b); }
// Units that end a word.
VINDRAL_AVX2 inline __m256i Ends(__m256i v) noexcept {
  // Signed, codes from 32768 up are negative: one compare takes them with those below 33.
  const __m256i low = _mm256_cmpgt_epi16(Splat<33>(), v);
  const __m256i brackets = Is<u'('>(_mm256_and_si256(v, Splat<~1>()));  // "(" and ")"
  return Or(Or(low, brackets), Or(Is<160>(v), Is<u'.'>(v)));
}
// Commas, and codes from 128 up other than 160.
VINDRAL_AVX2 inline __m256i Odd(__m256i v) noexcept {
  const __m256i from128 = _mm256_cmpeq_epi16(_mm256_max_epu16(v, Splat<128>()), v);
  return Or(_mm256_andnot_si256(Is<160>(v), from128), Is<u','>(v));
}
// "REM" starting at each of the 16 units from p.
VINDRAL_AVX2 inline __m256i Rem(const char16_t* p) noexcept {
  return _mm256_and_si256(_mm256_and_si256(Is<u'R'>(Load(p)), Is<u'E'>(Load(p + 1))), Is<u'M'>(Load(p + 2)));
}
// One bit per unit of two vectors of 16; packing interleaves their halves, the permute restores the order.
VINDRAL_AVX2 inline uint32_t Bits(__m256i low, __m256i high) noexcept {
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8);
  return static_cast<uint32_t>(_mm256_movemask_epi8(packed));
}

// Thirty-two copies of the byte `c`, from memory as Splat's units.
template <char c>
struct Bytes32 {
  alignas(32) static constexpr char bytes[32] = {c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c,
                                                 c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c};
};
template <char c>
VINDRAL_AVX2 inline __m256i ByteSplat() noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(Bytes32<c>::bytes));
}
// Of 32 bytes: which are `c`, which are below `c` (signed), and their bits.
template <char c>
VINDRAL_AVX2 inline __m256i ByteIs(__m256i v) noexcept { return _mm256_cmpeq_epi8(v, ByteSplat<c>()); }
template <char c>
VINDRAL_AVX2 inline __m256i ByteBelow(__m256i v) noexcept { return _mm256_cmpgt_epi8(ByteSplat<c>(), v); }
VINDRAL_AVX2 inline uint32_t ByteBits(__m256i v) noexcept { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
// Of 32 bytes (units packed to them): those of ASCII name units, letters, digits and "_".
VINDRAL_AVX2 inline __m256i NameBytes(__m256i x) noexcept {
  const __m256i lower = _mm256_or_si256(x, ByteSplat<32>());
  const __m256i letter = ByteBelow<-128 + 26>(_mm256_add_epi8(lower, ByteSplat<128 - 'a'>()));
  const __m256i digit = ByteBelow<-128 + 10>(_mm256_add_epi8(x, ByteSplat<static_cast<char>(256 - 128 - '0')>()));
  return Or(Or(letter, digit), ByteIs<'_'>(x));
}

}  // namespace avx2

struct Avx2Scan {
  static constexpr size_t kBlock = 32;
  static constexpr size_t kEscapeStep = 16;

  VINDRAL_AVX2 static WordBits ClassifyBlock(const char16_t* p, size_t count) noexcept {
    using namespace avx2;
    const uint32_t inLine = LowBits<kBlock>(count);
    const __m256i a = Load(p), b = Load(p + 16);
    WordBits result;
    result.ends = Bits(Ends(a), Ends(b)) & inLine;
    result.odd = Bits(Odd(a), Odd(b)) & inLine;
    if (count >= kBlock + 2) {
      result.marks = Bits(Or(Is<u'\''>(a), Rem(p)), Or(Is<u'\''>(b), Rem(p + 16)));
    } else {
      // "REM" must lie within the line.
      const uint32_t remInLine = count > 2 ? LowBits<kBlock>(count - 2) : 0;
      result.marks = (Bits(Is<u'\''>(a), Is<u'\''>(b)) & inLine) | (Bits(Rem(p), Rem(p + 16)) & remInLine);
    }
    return result;
  }

  // As BaselineScan::ClassifyVb, for 32 units.
  VINDRAL_AVX2 static VbUnitBits ClassifyVb(const char16_t* p) noexcept {
    using namespace avx2;
    // Packing interleaves the halves of the two vectors; the permute restores the order.
    const __m256i x = _mm256_permute4x64_epi64(_mm256_packs_epi16(Load(p), Load(p + 16)), 0xD8);
    const __m256i quote = ByteIs<'"'>(x);
    VbUnitBits result;
    result.name = ByteBits(NameBytes(x));
    result.blank = ByteBits(ByteBelow<33>(x));
    result.quote = ByteBits(quote);
    result.hard = ByteBits(Or(Or(quote, ByteIs<'\''>(x)), ByteIs<'['>(x)));
    result.escape = ByteBits(Or(Or(ByteIs<'\t'>(x), ByteIs<'&'>(x)), ByteIs<'>'>(_mm256_or_si256(x, ByteSplat<2>()))));
    result.cr = ByteBits(ByteIs<'\r'>(x));
    result.high = ByteBits(x) | ByteBits(ByteIs<127>(x));
    return result;
  }

  // As BaselineScan::CopyUnitsPadded, 32 units without a branch.
  VINDRAL_AVX2 static char16_t* CopyUnitsPadded(char16_t* d, const char16_t* s, size_t n) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), avx2::Load(s));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16), avx2::Load(s + 16));
    for (size_t k = 32; k < n; k += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), avx2::Load(s + k));
    return d + n;
  }

  // As BaselineScan::CopyToEscapeStop, for 16 units.
  VINDRAL_AVX2 static size_t CopyToEscapeStop(const char16_t* p, char16_t* d) noexcept {
    using namespace avx2;
    const __m256i v = Load(p), before = Load(p - 1);
    const __m256i noBreak = _mm256_and_si256(Is<u' '>(v), Or(Is<u' '>(before), Is<u'\n'>(before)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(v, Splat<160>(), noBreak));
    const __m256i hit = Or(Or(Or(Is<u'\t'>(v), Is<u'&'>(v)), Or(Is<u'<'>(v), Is<u'>'>(v))),
                           Or(_mm256_cmpgt_epi16(v, Splat<127>()), Is<u'\r'>(v)));
    const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    return mask ? static_cast<size_t>(__builtin_ctz(mask)) / 2 : 16;
  }
};

#endif

}  // namespace vindral::scan
