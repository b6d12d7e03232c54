#pragma once
// Reads one line of Visual Basic source as VB reads it, for accurate colouring:
//
//   VbLineLexer lexer(VbLineLexer::Dialect::Vb6);  // Dialect::VbNet: no comment continues
//   VbLineLexer::State state;                       // carried from one line to the next
//   lexer.Lex(line, length, state, [&](const VbToken& token) { ... });
//   lexer.Lex(line, length, readable, state, ...);  // units up to line[readable - 1] may be read
//
// The line is the source text between two CR LF, unescaped. Tokens come in order and never
// overlap: words (a keyword candidate, or a member name), string literals and at most one
// comment, which runs to the line end. Everything between them (spaces, operators, punctuation)
// is no token. The lexer allocates nothing and raises nothing; any text is a valid line.
#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vindral {

struct VbToken {
  enum class Kind : uint8_t {
    Word,        // to be looked up in the keyword table
    MemberName,  // a word right after "." or "!": never a keyword
    String,      // "..." with its quotes; an unclosed one runs to the line end
    Comment,     // from "'" or Rem to the line end
  };
  Kind kind;
  uint32_t begin;  // positions in the line, end excluded
  uint32_t end;
  bool ascii;  // a word of codes below 128 only
  bool typeChar = false;  // a word ending in its type character
};

// The lexical classes of VB, for the codes below 128 (Visual Basic Language Reference:
// "Declared Element Names", "Type Characters", "Comments in Code", "String Data Type",
// "Line Continuation"). Codes from 128 up are letters, except the no-break space and the
// general punctuation of U+2000 to U+206F, U+3000 and U+FEFF, which are blanks.
enum class VbClass : uint8_t {
  Other,       // operators and punctuation
  Blank,       // space, tab and the other control codes
  Letter,      // A to Z, a to z
  Digit,       // 0 to 9
  Underscore,  // "_": in a name, or alone after a blank the line continuation
  TypeChar,    // $ % & ! # @: kept as the last unit of the name it follows
  Quote,       // " opens and closes a string; "" inside stands for one "
  Apostrophe,  // ' opens a comment
  Colon,       // : separates statements (not in :=, a named argument)
  Dot,         // . : the word after it is a member name
  OpenBracket, // [ : [name] is one word (an escaped name)
};

struct VbClassRule {
  const char* units;
  VbClass cls;
};
inline constexpr VbClassRule kVbClassRules[] = {
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", VbClass::Letter},
    {"0123456789", VbClass::Digit},
    {"_", VbClass::Underscore},
    {"$%&!#@", VbClass::TypeChar},
    {"\"", VbClass::Quote},
    {"'", VbClass::Apostrophe},
    {":", VbClass::Colon},
    {".", VbClass::Dot},
    {"[", VbClass::OpenBracket},
};

constexpr std::array<VbClass, 128> MakeVbClasses() {
  std::array<VbClass, 128> classes{};
  for (unsigned c = 0; c < 33; ++c) classes[c] = VbClass::Blank;
  for (const VbClassRule& rule : kVbClassRules)
    for (const char* u = rule.units; *u; ++u) classes[static_cast<unsigned char>(*u)] = rule.cls;
  return classes;
}
// Hidden, so that the library reads the tables without a step through its address table.
[[gnu::visibility("hidden")]] inline constexpr std::array<VbClass, 128> kVbClasses = MakeVbClasses();

constexpr VbClass ClassOf(char16_t c) noexcept {
  if (c < 128) return kVbClasses[c];
  if (c == 160 || (c >= 0x2000 && c <= 0x206F) || c == 0x3000 || c == 0xFEFF) return VbClass::Blank;
  return VbClass::Letter;
}
constexpr bool IsNameUnit(char16_t c) noexcept {
  const VbClass k = ClassOf(c);
  return k == VbClass::Letter || k == VbClass::Digit || k == VbClass::Underscore;
}
// IsNameUnit of the codes below 128, for the loop over a name.
constexpr std::array<bool, 128> MakeVbNameUnits() {
  std::array<bool, 128> units{};
  for (char16_t c = 0; c < 128; ++c) units[c] = IsNameUnit(c);
  return units;
}
[[gnu::visibility("hidden")]] inline constexpr std::array<bool, 128> kVbNameUnits = MakeVbNameUnits();

// The end of the run of name units from `i` on, up to `n`; `ascii` is cleared when one of them is
// from 128 up. One unit at a time.
inline size_t NameEndPlain(const char16_t* p, size_t i, size_t n, bool& ascii) noexcept {
  for (; i < n; ++i) {
    const char16_t u = p[i];
    if (u < 128 ? !kVbNameUnits[u] : !IsNameUnit(u)) break;
    ascii &= u < 128;
  }
  return i;
}

// NameEndPlain, eight ASCII units at a time where SSE2 exists; it may read units up to
// p[readable - 1] (readable >= n): a line in a longer text keeps the vector scan to its end.
inline size_t NameEnd(const char16_t* p, size_t i, size_t n, size_t readable, bool& ascii) noexcept {
#if defined(__SSE2__)
  const __m128i lowerA = _mm_set1_epi16(u'a' - 1), lowerZ = _mm_set1_epi16(u'z' + 1),
                digit0 = _mm_set1_epi16(u'0' - 1), digit9 = _mm_set1_epi16(u'9' + 1),
                underscore = _mm_set1_epi16(u'_'), caseBit = _mm_set1_epi16(32);
  while (i < n && i + 8 <= readable) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i folded = _mm_or_si128(v, caseBit);  // A to Z onto a to z
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi16(folded, lowerA), _mm_cmplt_epi16(folded, lowerZ));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi16(v, digit0), _mm_cmplt_epi16(v, digit9));
    const __m128i name = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi16(v, underscore));
    const auto stops = static_cast<unsigned>(~_mm_movemask_epi8(name) & 0xFFFF);
    if (!stops) {
      i += 8;
      continue;
    }
    i += static_cast<size_t>(__builtin_ctz(stops)) / 2;
    if (i >= n) return n;  // the run goes on past the line: the line end stops it
    if (p[i] < 128) return i;
    return NameEndPlain(p, i, n, ascii);  // a unit from 128 up: it decides unit by unit
  }
  if (i >= n) return n;
#else
  (void)readable;
#endif
  return NameEndPlain(p, i, n, ascii);
}
inline size_t NameEnd(const char16_t* p, size_t i, size_t n, bool& ascii) noexcept {
  return NameEnd(p, i, n, n, ascii);
}

// The first '"' from `i` on, before `n`; `n` when none. One unit at a time.
inline size_t NextQuotePlain(const char16_t* p, size_t i, size_t n) noexcept {
  while (i < n && p[i] != u'"') ++i;
  return i;
}

// NextQuotePlain, eight units at a time where SSE2 exists; it may read units up to
// p[readable - 1] (readable >= n).
inline size_t NextQuote(const char16_t* p, size_t i, size_t n, size_t readable) noexcept {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi16(u'"');
  for (; i < n && i + 8 <= readable; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, quote))) {
      i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
      return i < n ? i : n;
    }
  }
  if (i >= n) return n;
#else
  (void)readable;
#endif
  return NextQuotePlain(p, i, n);
}

class VbLineLexer {
 public:
  enum class Dialect : uint8_t {
    Vb6,    // a comment that ends in " _" continues on the next line
    VbNet,  // no comment continues
  };
  struct State {
    bool commentContinues = false;  // the line is a comment from its start
    bool lineContinues = false;     // the line goes on with the statement of the line before
  };

  explicit VbLineLexer(Dialect dialect) noexcept : dialect_(dialect) {}

  template <class OnToken>
  void Lex(const char16_t* p, size_t n, State& state, OnToken&& onToken) const {
    Lex(p, n, n, state, onToken);
  }
  // Lex for a line whose text may be read up to p[readable - 1] (readable >= n): the scans of
  // runs read on past the line end in vectors and stop at it.
  template <class OnToken>
  void Lex(const char16_t* p, size_t n, size_t readable, State& state, OnToken&& onToken) const {
    if (state.commentContinues) {
      state.commentContinues = false;
      if (n) Comment(p, 0, n, state, onToken);
      return;
    }
    // Where Rem may open a comment: the line start, after a line number or label, after ":".
    // A line that goes on from the last starts no statement, nor has a line number.
    const bool continued = state.lineContinues;
    bool statementStart = !continued;
    state.lineContinues = false;
    bool firstToken = true;
    bool member = false;      // the next word is a member name
    bool continuation = false;  // the last token is a lone "_" after a blank
    size_t i = 0;
    while (i < n) {
      const char16_t c = p[i];
      const VbClass k = ClassOf(c);
      // The commonest classes first, without a jump through the switch.
      if (k == VbClass::Blank) {
        while (++i < n && p[i] == u' ') {
        }
        continue;
      }
      if (k == VbClass::Other) {
        statementStart = continuation = member = firstToken = false;
        ++i;
        continue;
      }
      bool nextIsMember = false;
      switch (k) {
        case VbClass::Blank:
        case VbClass::Other:
          break;  // above
        case VbClass::Letter:
        case VbClass::Digit:
        case VbClass::Underscore: {
          bool ascii = c < 128;
          size_t j = NameEnd(p, i + 1, n, readable, ascii);
          // A type character ends the name; followed by a name unit, "!" is member access.
          const bool typeChar = j < n && ClassOf(p[j]) == VbClass::TypeChar && !(j + 1 < n && IsNameUnit(p[j + 1]));
          j += typeChar;
          if (statementStart && !member && IsRem(p + i, j - i)) {
            Comment(p, i, n, state, onToken);
            return;
          }
          onToken(VbToken{member ? VbToken::Kind::MemberName : VbToken::Kind::Word, static_cast<uint32_t>(i),
                          static_cast<uint32_t>(j), ascii, typeChar});
          continuation = j - i == 1 && c == u'_' && i > 0 && ClassOf(p[i - 1]) == VbClass::Blank;
          statementStart = firstToken && !continued && IsLineNumber(p + i, j - i);
          i = j;
          break;
        }
        case VbClass::Quote: {
          size_t j = i + 1;
          for (;;) {
            j = NextQuote(p, j, n, readable);
            if (j + 1 < n && p[j + 1] == u'"') {
              j += 2;  // "" stands for one quote
              continue;
            }
            break;
          }
          j = j < n ? j + 1 : n;
          onToken(VbToken{VbToken::Kind::String, static_cast<uint32_t>(i), static_cast<uint32_t>(j), false});
          statementStart = continuation = false;
          i = j;
          break;
        }
        case VbClass::Apostrophe:
          Comment(p, i, n, state, onToken);
          return;
        case VbClass::Colon:
          if (i + 1 < n && p[i + 1] == u'=') {
            statementStart = false;
            i += 2;
          } else {
            statementStart = true;
            ++i;
          }
          continuation = false;
          break;
        case VbClass::OpenBracket: {
          size_t j = i + 1;
          while (j < n && p[j] != u']') ++j;
          if (j < n) {
            onToken(VbToken{member ? VbToken::Kind::MemberName : VbToken::Kind::Word, static_cast<uint32_t>(i),
                            static_cast<uint32_t>(j + 1), false});
            i = j + 1;
          } else {
            ++i;  // no closing bracket: punctuation
          }
          statementStart = continuation = false;
          break;
        }
        case VbClass::Dot:
          nextIsMember = true;
          statementStart = continuation = false;
          ++i;
          break;
        case VbClass::TypeChar:
          // "!" before a name is member access: rs!Field, and !Field in a With block (a "!"
          // that is a type character stays with its name).
          nextIsMember = c == u'!' && i + 1 < n && IsNameUnit(p[i + 1]);
          statementStart = continuation = false;
          ++i;
          break;
      }
      member = nextIsMember;
      firstToken = false;
    }
    state.lineContinues = continuation;
  }

  // The rules of the words and comments, shared with the block lexer (VbBlockLexer.h).
  static bool IsLineNumber(const char16_t* w, size_t length) noexcept {
    for (size_t k = 0; k < length; ++k)
      if (ClassOf(w[k]) != VbClass::Digit) return false;
    return true;
  }
  static bool IsRem(const char16_t* w, size_t length) noexcept {
    return length == 3 && (w[0] | 32) == u'r' && (w[1] | 32) == u'e' && (w[2] | 32) == u'm';
  }
  // The text [begin, n) ends in a blank, "_" and nothing but blanks after it.
  static bool EndsWithContinuation(const char16_t* p, size_t begin, size_t n) noexcept {
    size_t end = n;
    while (end > begin && IsSpaceOrTab(p[end - 1])) --end;
    return end >= begin + 2 && p[end - 1] == u'_' && IsSpaceOrTab(p[end - 2]);
  }

 private:
  template <class OnToken>
  void Comment(const char16_t* p, size_t begin, size_t n, State& state, OnToken& onToken) const {
    onToken(VbToken{VbToken::Kind::Comment, static_cast<uint32_t>(begin), static_cast<uint32_t>(n), false});
    state.commentContinues = dialect_ == Dialect::Vb6 && EndsWithContinuation(p, begin, n);
  }

  static bool IsSpaceOrTab(char16_t c) noexcept { return c == u' ' || c == u'\t'; }

  Dialect dialect_;
};

}  // namespace vindral
