#include "LineColorizer.h"

#include <array>

#include "CharacterScan.h"
#include "CodeWriter.h"
#include "KeyWordTable.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;

// Calls `onWord(begin, end, hasMarker)` for every word of a line; returns whether it holds a CR.
template <class OnWord>
bool ForEachWord(TextView line, OnWord&& onWord) {
  const char16_t* const p = line.data();
  const size_t length = line.size();
  size_t begin = 0;
  bool marker = false;
  bool hasCr = false;
  for (size_t i = scan::NextWordBreakOrMarker(p, 0, length); i < length;
       i = scan::NextWordBreakOrMarker(p, i + 1, length)) {
    const char16_t c = p[i];
    // "REM" cannot straddle words: R and E are no word ends.
    if (c == u'\'' || (c == u'R' && i + 2 < length && p[i + 1] == u'E' && p[i + 2] == u'M')) marker = true;
    if (IsWordEnd(c)) {
      hasCr |= c == kCr;
      onWord(begin, i + 1, marker);
      begin = i + 1;
      marker = false;
    }
  }
  if (begin < length) onWord(begin, length, marker);
  return hasCr;
}

bool HoldsCr(TextView text) { return text.find(kCr) != TextView::npos; }

}  // namespace

std::vector<Text> SplitWords(TextView line) {
  std::vector<Text> words;
  (void)ForEachWord(line, [&](size_t begin, size_t end, bool) { words.emplace_back(line.substr(begin, end - begin)); });
  return words;
}

LineColorizer::LineColorizer(const Markup& markup, const KeyWordTable& keyWords) noexcept
    : markup_(markup),
      keyWords_(keyWords),
      markupHasCr_(HoldsCr(markup.codeBlue) || HoldsCr(markup.codeGreen) || HoldsCr(markup.codeEndTag) ||
                   HoldsCr(markup.codeLine)) {}

void LineColorizer::Colorize(TextView text, CodeWriter& out) {
  if (text.empty()) return;
  size_t lineStart = 0;
  for (size_t at = text.find(kCr); at != TextView::npos; at = text.find(kCr, at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == kLf) {
      ColorizeLine(text.substr(lineStart, at - lineStart), out);
      out.WriteLineEnd();
      lineStart = at + 2;
      ++at;
    }
  }
  ColorizeLine(text.substr(lineStart), out);
}

namespace {

// What a code unit below 256 means to the word loop.
enum CharClass : uint8_t {
  kEndsWord = 1,   // closes the word it ends
  kMayMark = 2,    // "'" or the "R" of "REM"
  kNotSimple = 4,  // a comma, or a code the keyword lookup must lower-case the long way
};

constexpr std::array<uint8_t, 256> MakeCharClasses() {
  std::array<uint8_t, 256> classes{};
  for (unsigned c = 0; c < 256; ++c) {
    uint8_t k = 0;
    if (IsWordEnd(static_cast<char16_t>(c))) k |= kEndsWord;
    if (c == u'\'' || c == u'R') k |= kMayMark;
    if (c == u',' || (c >= 128 && c != 160)) k |= kNotSimple;
    classes[c] = k;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

inline uint8_t ClassOf(char16_t c) noexcept {
  if (c < 256) return kCharClasses[c];
  return c >= 32768 ? (kEndsWord | kNotSimple) : kNotSimple;
}

// "'" anywhere in the word, or "REM" in capitals (R and E are no word ends, so it lies inside it).
bool HoldsCommentMarker(const char16_t* p, size_t begin, size_t end, size_t length) noexcept {
  for (size_t i = begin; i < end; ++i)
    if (p[i] == u'\'' || (p[i] == u'R' && i + 2 < length && p[i + 1] == u'E' && p[i + 2] == u'M')) return true;
  return false;
}

}  // namespace

uint8_t LineColorizer::ClassifyWords(TextView line, bool& inComment, bool& hasCr) {
  // One pass over the line: words end at word-end characters; only keywords and the words that
  // open comments are kept, since everything else is written as it stands.
  words_.clear();
  const char16_t* const p = line.data();
  const size_t length = line.size();
  uint8_t flags = 0;
  int32_t index = 0;
  size_t begin = 0, previousBegin = 0;
  uint8_t seen = 0;  // classes met in the current word
  for (size_t i = 0; i <= length; ++i) {
    size_t end;
    if (i < length) {
      const char16_t c = p[i];
      const uint8_t k = ClassOf(c);
      seen |= k;
      if (!(k & kEndsWord)) continue;
      hasCr |= c == kCr;
      end = i + 1;
    } else {
      if (begin == length) break;
      end = length;  // the last word may end without a word-end character
    }

    if ((seen & kMayMark) && HoldsCommentMarker(p, begin, end, length)) {
      inComment = true;
      words_.push_back(Word{static_cast<uint32_t>(begin), static_cast<uint32_t>(end), WordKind::Comment});
    } else if (!inComment && ((seen & kNotSimple) || keyWords_.MayMatchSimple(p + begin, end - begin))) {
      const TextView word(p + begin, end - begin);
      const TextView previous = index ? TextView(p + previousBegin, begin - previousBegin) : TextView();
      const KeyWordTable::Match match = (seen & kNotSimple) ? keyWords_.Find(word, index, previous)
                                                            : keyWords_.FindSimple(word, index, previous);
      flags |= match.procedureFlags;
      if (match.entry >= 0)
        words_.push_back(Word{static_cast<uint32_t>(begin), static_cast<uint32_t>(end), WordKind::KeyWord});
    }
    previousBegin = begin;
    begin = end;
    ++index;
    seen = 0;
  }
  return flags;
}

bool LineColorizer::WantsSeparator(uint8_t flags) const noexcept {
  return markup_.separator && (flags & (kProcFunction | kProcSub | kProcProperty)) &&
         !(flags & (kProcExit | kProcEnd));
}

void LineColorizer::ColorizeLine(TextView line, CodeWriter& out) {
  if (line.empty()) return;
  bool inComment = false;
  bool hasCr = false;
  const uint8_t flags = ClassifyWords(line, inComment, hasCr);
  // Without a CR in sight no line end can form inside the line: skip the writer's scan.
  if (!hasCr && !markupHasCr_ && out.AcceptsDirect())
    WriteLine<true>(line, flags, inComment, out);
  else
    WriteLine<false>(line, flags, inComment, out);
}

template <bool kDirect>
void LineColorizer::WriteLine(TextView line, uint8_t flags, bool inComment, CodeWriter& out) {
  auto write = [&out](TextView text) {
    if constexpr (kDirect)
      out.WriteDirect(text);
    else
      out.Write(text);
  };
  if (WantsSeparator(flags)) write(markup_.codeLine);

  // Plain words are written in runs, as they stand in the line.
  size_t runStart = 0;
  for (const Word& word : words_) {
    if (word.kind == WordKind::Plain) continue;
    write(line.substr(runStart, word.begin - runStart));
    if (word.kind == WordKind::KeyWord) {
      write(markup_.codeBlue);
      write(line.substr(word.begin, word.end - word.begin));
      write(markup_.codeEndTag);
      runStart = word.end;
    } else {
      write(markup_.codeGreen);
      runStart = word.begin;
    }
  }
  write(line.substr(runStart));
  if (inComment) write(markup_.codeEndTag);
}

}  // namespace vindral
