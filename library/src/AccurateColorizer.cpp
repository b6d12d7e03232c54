#include "AccurateColorizer.h"

#include <algorithm>

#include "CharacterScan.h"
#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineNumbering.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

bool HoldsCr(TextView text) { return text.find(u'\r') != TextView::npos; }

LineColorizer::PaddedText Padded(TextView text) {
  LineColorizer::PaddedText padded{Text(text), text.size()};
  padded.text.append(scan::kCopyOverrun, u'\0');
  return padded;
}

}  // namespace

AccurateColorizer::AccurateColorizer(const Markup& markup, TextView codeString, const KeyWordTable& keyWords,
                                     VbLineLexer::Dialect dialect, EscapedWidths widths)
    : markup_(markup),
      keyWords_(keyWords),
      lexer_(dialect),
      widths_(widths),
      markString_(!codeString.empty()),
      markupHasCr_(HoldsCr(markup.codeBlue) || HoldsCr(markup.codeGreen) || HoldsCr(markup.codeEndTag) ||
                   HoldsCr(markup.codeLine) || HoldsCr(codeString) || (markup.numbers && markup.numbers->HoldsCr())),
      codeBlue_(Padded(markup.codeBlue)),
      codeGreen_(Padded(markup.codeGreen)),
      codeString_(Padded(codeString)),
      codeEndTag_(Padded(markup.codeEndTag)),
      codeLine_(Padded(markup.codeLine)),
      longestOpener_(std::max({codeBlue_.size, codeGreen_.size, codeString_.size})) {}

void AccurateColorizer::LookUp(const SourceLine& line, const VbToken& word, uint32_t index, const VbToken& previous) {
  const char16_t* const w = line.units + word.begin;
  const size_t n = word.end - word.begin;
  // The previous word is passed with the unit after it, which the context test drops.
  WordPlace place(static_cast<int32_t>(index < 2 ? index : 2),
                  index ? TextView(line.units + previous.begin, previous.end - previous.begin + 1) : TextView());
  KeyWordTable::Match match;
  if (ClassOf(w[n - 1]) == VbClass::TypeChar) {
    // String$ is String with a type character: the word as it stands, else without it.
    match = keyWords_.Find(TextView(w, n), place);
    if (match.entry < 0) {
      const uint8_t flags = match.procedureFlags;
      match = keyWords_.Find(TextView(w, n - 1), place);
      match.procedureFlags |= flags;
    }
  } else if (!word.ascii) {
    match = keyWords_.Find(TextView(w, n), place);
  } else if (!(word.begin > 0 || line.frontReadable) ||
             (KeyWordTable::QuickTest(keyWords_.QuickBits(), w, n) & 1)) {
    // Most words have 8 units of the text after their start: the inline probe of the colorizer.
    match = word.begin + 8 <= line.readable ? keyWords_.FindOnePadded(TextView(w, n), place, 1)
                                            : keyWords_.FindSimple(TextView(w, n), place);
  }
  flags_ |= match.procedureFlags;
  if (match.entry >= 0) marks_.push_back(Mark{word.begin, word.end, MarkKind::KeyWord});
}

void AccurateColorizer::MapToEscaped(const SourceLine& source, size_t escapedLength) {
  // Marks are in order: one walk over the line sums the units the escaping made of each unit,
  // skipping the runs of units it copies as they are.
  const char16_t* const p = source.units;
  size_t at = 0, escaped = 0;
  auto map = [&](uint32_t position) {
    while (at < position) {
      if (at > 0) {
        const size_t next = scan::NextEscapeCandidate(p, at, position);
        escaped += next - at;
        at = next;
        if (at == position) break;
      }
      escaped += widths_.Of(p[at]);
      ++at;
    }
    return static_cast<uint32_t>(escaped);
  };
  for (Mark& mark : marks_) {
    mark.begin = map(mark.begin);
    // A comment, or an unclosed string, ends where the line does.
    mark.end = mark.end == source.length ? static_cast<uint32_t>(escapedLength) : map(mark.end);
  }
}

void AccurateColorizer::AddDecorations() {
  merged_.clear();
  size_t m = 0;
  for (uint32_t d = 0; d < decorations_.size(); ++d) {
    const Decoration& decoration = decorations_[d];
    while (m < marks_.size() && marks_[m].end <= decoration.begin && marks_[m].begin < decoration.begin)
      merged_.push_back(marks_[m++]);
    const bool overlaps = m < marks_.size() && marks_[m].begin < decoration.end && decoration.begin < marks_[m].end;
    if (!overlaps) merged_.push_back(Mark{decoration.begin, decoration.end, MarkKind::Decoration, d});
  }
  merged_.insert(merged_.end(), marks_.begin() + static_cast<std::ptrdiff_t>(m), marks_.end());
  marks_.swap(merged_);
}

const LineColorizer::PaddedText& AccurateColorizer::Opener(MarkKind kind) const noexcept {
  return kind == MarkKind::KeyWord ? codeBlue_ : kind == MarkKind::String ? codeString_ : codeGreen_;
}

bool AccurateColorizer::WantsSeparator() const noexcept {
  return markup_.separator && (flags_ & (kProcFunction | kProcSub | kProcProperty)) &&
         !(flags_ & (kProcExit | kProcEnd));
}

void AccurateColorizer::ColorizeLine(const SourceLine& source, const EscapedLine& escaped, bool lineEnd,
                                     CodeWriter& out) {
  marks_.clear();
  flags_ = 0;
  uint32_t words = 0;
  VbToken previous{};
  lexer_.Lex(source.units, source.length, state_, [&](const VbToken& token) {
    switch (token.kind) {
      case VbToken::Kind::Word:
        LookUp(source, token, words, previous);
        [[fallthrough]];
      case VbToken::Kind::MemberName:
        ++words;
        previous = token;
        break;
      case VbToken::Kind::String:
        if (markString_) marks_.push_back(Mark{token.begin, token.end, MarkKind::String});
        break;
      case VbToken::Kind::Comment:
        marks_.push_back(Mark{token.begin, token.end, MarkKind::Comment});
        break;
    }
  });
  const bool decorated = !decorations_.empty();
  if (decorated) AddDecorations();
  // Escaping keeps every unit's width unless the line holds a unit it rewrites to more (or, with
  // an empty tab replacement, fewer) units.
  if (!marks_.empty() && (escaped.length != source.length || widths_.tabReplacement == 0)) MapToEscaped(source, escaped.length);
  if (!decorated && !escaped.holdsCr && !markupHasCr_ && out.AcceptsDirect()) {
    WriteDirect(escaped, lineEnd, out);
  } else {
    WriteScanned(escaped, out);
    if (lineEnd) out.WriteLineEnd();
  }
  decorations_ = {};
}

void AccurateColorizer::WriteDirect(const EscapedLine& line, bool lineEnd, CodeWriter& out) {
  const size_t lineEndSize = lineEnd ? out.DirectLineEndSize() : 0;
  const size_t room = line.length + scan::kCopyOverrun + codeLine_.size +
                      (markup_.numbers ? markup_.numbers->Size() : 0) +
                      marks_.size() * (longestOpener_ + codeEndTag_.size) + lineEndSize;
  char16_t* const start = out.Room(room);
  char16_t* d = start;
  auto copy = [&d](const char16_t* units, size_t n) { d = scan::BaselineScan::CopyUnitsPadded(d, units, n); };
  auto put = [&copy](const LineColorizer::PaddedText& piece) { copy(piece.text.data(), piece.size); };
  if (WantsSeparator()) put(codeLine_);
  if (markup_.numbers) d = markup_.numbers->Put(d);
  size_t runStart = 0;
  for (const Mark& mark : marks_) {
    copy(line.units + runStart, mark.begin - runStart);
    put(Opener(mark.kind));
    copy(line.units + mark.begin, mark.end - mark.begin);
    put(codeEndTag_);
    runStart = mark.end;
  }
  copy(line.units + runStart, line.length - runStart);
  copy(out.DirectLineEnd(), lineEndSize);
  out.Commit(static_cast<size_t>(d - start));
}

void AccurateColorizer::WriteScanned(const EscapedLine& line, CodeWriter& out) {
  const TextView units(line.units, line.length);
  if (WantsSeparator()) out.Write(markup_.codeLine);
  if (markup_.numbers) markup_.numbers->Write(out);
  size_t runStart = 0;
  for (const Mark& mark : marks_) {
    out.Write(units.substr(runStart, mark.begin - runStart));
    if (mark.kind == MarkKind::Decoration) {
      const Decoration& decoration = decorations_[mark.decoration];
      out.Write(decoration.open);
      out.Write(units.substr(mark.begin, mark.end - mark.begin));
      out.Write(decoration.close);
      runStart = mark.end;
      continue;
    }
    const LineColorizer::PaddedText& opener = Opener(mark.kind);
    out.Write(TextView(opener.text.data(), opener.size));
    out.Write(units.substr(mark.begin, mark.end - mark.begin));
    out.Write(markup_.codeEndTag);
    runStart = mark.end;
  }
  out.Write(units.substr(runStart));
}

}  // namespace vindral
