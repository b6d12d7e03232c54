// Fuzzes the conversion: any UTF-16 text (the input read as little-endian units, an odd last byte
// dropped) through Convert with the shipped keywords and a few odd entries, under markup that no
// escaped text can hold ("<" never survives the escaping).
//
//   build-clang/fuzz/conversion_fuzz build-clang/fuzz-corpus/conversion fuzz/corpus/conversion
//
// Each input must convert without error. The seed colouring must give exactly the document of the
// plain model below, with either vector width, and accurate colouring (VB6 and VB.NET, with line
// numbers and the plain escaping too) that of the accurate model, written from the user guide's
// rules; in every mode removing the markup and undoing the escaping must give the input back.
// Converted in pieces on a few threads, cut where the input's control byte (an odd last byte)
// says, the seed and accurate conversions must give the text
// and the builder capacity of one thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CodeWriter.h"
#include "LineColorizer.h"
#include "LongLineCuts.h"
#include "OptionalConversion.h"
#include "ParallelConversion.h"
#include "automation/Ref.h"
#include "automation/Text.h"
#include "automation/TextCase.h"
#include "automation/Variant.h"
#include "vindral/Convert.h"
#include "vindral/StringBuilder.h"

namespace {

using automation::Text;
using automation::TextView;
using automation::Variant;

struct KeyWord {
  Text code;
  std::vector<Text> only;
};

// The entries the keywords script registers, read from the script itself.
std::vector<KeyWord> ShippedKeyWords() {
  std::ifstream file(CODETINT_KEYWORDS_SCRIPT);
  std::vector<KeyWord> keyWords;
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("Convert.AddKeyWord", 0) != 0) continue;
    std::vector<Text> quoted;
    for (size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open)) {
      const size_t close = line.find('"', open + 1);
      if (close == std::string::npos) break;
      quoted.push_back(automation::FromUtf8(line.substr(open + 1, close - open - 1)));
      open = close + 1;
    }
    if (quoted.empty()) continue;
    keyWords.push_back({quoted.front(), std::vector<Text>(quoted.begin() + 1, quoted.end())});
  }
  if (keyWords.size() < 50) {
    std::cerr << "keywords script not read: " << CODETINT_KEYWORDS_SCRIPT << "\n";
    std::abort();
  }
  // Entries a script may register too: a later duplicate with its own context, a space inside, a
  // word end at the end or inside, a comma, characters that the escaping rewrites (two whose lower
  // case is ASCII), an empty one only after "x".
  const std::vector<KeyWord> odd = {
      {u"Get", {u"Set"}},   {u"End If", {}},    {u"Then ", {}},      {u"Loop\u00a0", {}}, {u"a.b", {}},
      {u"c,d", {}},         {u"Caf\u00e9", {}}, {u"", {u"x"}},       {u"Next(", {}},       {u"Step", {u"1"}},
      {u"\u8000k", {}},     {u"zz", {u"zz,", u"Dim"}}, {u"\u212Aey", {}}, {u"\u0130tem", {}},
  };
  keyWords.insert(keyWords.end(), odd.begin(), odd.end());
  return keyWords;
}

const std::vector<KeyWord>& KeyWords() {
  static const std::vector<KeyWord> keyWords = ShippedKeyWords();
  return keyWords;
}

// The markup: tags in "<" ">" that the decoding below takes out again.
const Text kBegin = u"<begin>", kEnd = u"<end>", kBlue = u"<b>", kEndTag = u"</b>", kGreen = u"<g>",
           kLine = u"<l>", kBreak = u"<br>", kTab = u"<t>";

// ---- The plain model: each step as its description reads, one character at a time.

Text Escaped(TextView source, TextView tab) {
  Text out;
  char16_t previous = u'\n';  // a space that opens the text or a line is kept visible too
  for (char16_t c : source) {
    if (c == u'\t') {
      out += tab;
    } else if (c == u' ' && (previous == u' ' || previous == u'\n')) {
      out += u'\u00a0';
    } else if (c == u'&' || c == u'<' || c == u'>' || (c >= 128 && c <= 32767)) {
      out += u"&#" + automation::DecimalText(c) + u";";
    } else {
      out += c;
    }
    previous = c;
  }
  return out;
}

bool WordEnd(char16_t c) { return c < 33 || c >= 32768 || c == 160 || c == 46 || c == 40 || c == 41; }
bool Follow(char16_t c) { return c < 33 || c >= 32768 || c == 46 || c == 40 || c == 41; }

// The platform's lower case, which may take a unit from 32768 up below it (U+A77D to U+1D79).
Text Lowered(TextView text) { return automation::ToLower(text); }

std::vector<Text> Words(TextView line) {
  std::vector<Text> words;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (WordEnd(line[i]) || i + 1 == line.size()) {
      words.emplace_back(line.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  return words;
}

// The first entry that matches, or -1; `flags` collects the procedure keywords that passed the text test.
int Match(TextView word, size_t index, TextView previous, unsigned& flags) {
  Text form;
  for (char16_t c : word)
    if (c != u',') form += c;
  form = Lowered(form);
  static const TextView kProcedures[] = {u"function", u"sub", u"property", u"exit", u"end"};
  // The table as the lookup compares it: every text lower-cased. A keyword with a character
  // that the escaping rewrites never matches, whatever its lower case would be.
  struct Entry {
    Text code;
    std::vector<Text> only;
    bool matches;
  };
  static const std::vector<Entry> keyWords = [] {
    std::vector<Entry> lowered;
    for (const KeyWord& k : KeyWords()) {
      Entry entry{Lowered(k.code), {}, std::none_of(k.code.begin(), k.code.end(), [](char16_t c) {
                    return c >= 128 && c <= 32767;
                  })};
      for (const Text& o : k.only) entry.only.push_back(Lowered(o));
      lowered.push_back(std::move(entry));
    }
    return lowered;
  }();
  const Text before = previous.empty() ? Text() : Lowered(previous.substr(0, previous.size() - 1));
  for (size_t e = 0; e < keyWords.size(); ++e) {
    if (!keyWords[e].matches) continue;
    const Text& keyWord = keyWords[e].code;
    const size_t n = keyWord.size();
    if (form.size() < n || form.compare(0, n, keyWord) != 0) continue;
    if (form.size() != n && !Follow(form[n])) continue;
    for (unsigned p = 0; p < 5; ++p)
      if (keyWord == kProcedures[p]) flags |= 1u << p;
    bool context = keyWords[e].only.empty() || index <= 1;
    for (const Text& only : keyWords[e].only) context = context || only == before;
    if (context) return static_cast<int>(e);
  }
  return -1;
}

Text ColorizedLine(TextView line, bool separator) {
  if (line.empty()) return Text();
  const std::vector<Text> words = Words(line);
  Text out;
  unsigned flags = 0;
  bool comment = false;
  for (size_t k = 0; k < words.size(); ++k) {
    const Text& word = words[k];
    Text piece;
    // The first word that holds a marker opens the comment; the line's end closes it.
    if (!comment && (word.find(u'\'') != Text::npos || word.find(u"REM") != Text::npos)) {
      piece = kGreen;
      comment = true;
    }
    if (!comment && Match(word, k, k ? TextView(words[k - 1]) : TextView(), flags) >= 0) {
      piece = kBlue + word + kEndTag;
    } else {
      piece += word;
    }
    out += piece;
  }
  if (comment) out += kEndTag;
  if (separator && (flags & 7u) && !(flags & 24u)) out = kLine + out;
  return out;
}

Text ModelDocument(TextView source, TextView tab, bool separator, bool lineBreak) {
  const Text escaped = Escaped(source, tab);
  Text code;
  size_t start = 0;
  for (;;) {
    const size_t end = escaped.find(u"\r\n", start);
    code += ColorizedLine(TextView(escaped).substr(start, end == Text::npos ? Text::npos : end - start), separator);
    if (end == Text::npos) break;
    if (lineBreak) code += kBreak;
    code += u"\r\n";
    start = end + 2;
  }
  return kBegin + code + kEnd;
}

// ---- The accurate model: the user guide's rules for reading a line as VB reads it, one unit at a
// time, on the source line; the document is the escaped line with the markup put in at the spans
// the rules give.

enum class Unit { Other, Blank, Letter, Digit, Underscore, TypeChar, Quote, Apostrophe, Colon, Dot, Bang, Open };

Unit UnitOf(char16_t c) {
  if (c < 33) return Unit::Blank;
  if (c >= 128) {
    const bool blank = c == 160 || (c >= 0x2000 && c <= 0x206F) || c == 0x3000 || c == 0xFEFF;
    return blank ? Unit::Blank : Unit::Letter;
  }
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return Unit::Letter;
  if (c >= u'0' && c <= u'9') return Unit::Digit;
  switch (c) {
    case u'_': return Unit::Underscore;
    case u'!': return Unit::Bang;
    case u'$': case u'%': case u'&': case u'#': case u'@': return Unit::TypeChar;
    case u'"': return Unit::Quote;
    case u'\'': return Unit::Apostrophe;
    case u':': return Unit::Colon;
    case u'.': return Unit::Dot;
    case u'[': return Unit::Open;
    default: return Unit::Other;
  }
}
bool NameUnit(char16_t c) {
  const Unit u = UnitOf(c);
  return u == Unit::Letter || u == Unit::Digit || u == Unit::Underscore;
}
bool TypeUnit(char16_t c) { return UnitOf(c) == Unit::TypeChar || c == u'!'; }

struct Span {
  size_t begin, end;
  enum Kind { KeyWord, String, Comment } kind;
};

// What one line leaves for the next: a comment or a statement that goes on after " _".
struct Carry {
  bool comment = false;
  bool statement = false;
};

// Whether a comment line goes on: it ends in a space or tab and "_", spaces and tabs after it
// left out.
bool GoesOn(TextView line) {
  auto spaceOrTab = [](char16_t c) { return c == u' ' || c == u'\t'; };
  size_t end = line.size();
  while (end > 0 && spaceOrTab(line[end - 1])) --end;
  return end >= 2 && line[end - 1] == u'_' && spaceOrTab(line[end - 2]);
}

// Case folded as keywords compare: a code from 128 up never meets an ASCII letter.
Text Folded(TextView text) {
  Text folded(text);
  automation::LowerInPlaceKeepingAsciiApart(folded);
  return folded;
}

// The first entry that takes `word` (a type character last, when it has one) after `previous`, as
// the `index`th word of its line; -1 for none.
int AccurateMatch(TextView word, size_t index, TextView previous) {
  const Text lowered = Folded(word);
  const Text stem = TypeUnit(word.back()) ? Folded(word.substr(0, word.size() - 1)) : Text();
  const Text before = Folded(previous);
  const std::vector<KeyWord>& keyWords = KeyWords();
  for (size_t e = 0; e < keyWords.size(); ++e) {
    const Text code = Folded(keyWords[e].code);
    if (code.empty() || (code != lowered && code != stem)) continue;
    bool context = keyWords[e].only.empty() || index <= 1;
    for (const Text& only : keyWords[e].only) context = context || Folded(only) == before;
    if (context) return static_cast<int>(e);
  }
  return -1;
}

// The spans of one line, and whether it draws the separator.
std::vector<Span> AccurateSpans(TextView line, Carry& carry, bool vbNet, bool& separator) {
  std::vector<Span> spans;
  separator = false;
  const bool continued = carry.statement;
  carry.statement = false;
  if (carry.comment) {
    carry.comment = !vbNet && GoesOn(line);
    if (!line.empty()) spans.push_back({0, line.size(), Span::Comment});
    return spans;
  }
  unsigned flags = 0;
  size_t words = 0;
  Text previous;
  // A statement starts at the line start (unless the line goes on from the last), after a line
  // number and after a ":" that is no ":=".
  bool statementStart = !continued;
  bool first = true;        // no token yet on the line
  char16_t last = 0;        // the last unit outside blanks
  bool underscore = false;  // the last token is a "_" after a blank: the statement goes on
  for (size_t i = 0; i < line.size();) {
    const char16_t c = line[i];
    const Unit unit = UnitOf(c);
    if (unit == Unit::Blank) {
      ++i;
      continue;
    }
    if (unit == Unit::Apostrophe) {
      spans.push_back({i, line.size(), Span::Comment});
      carry.comment = !vbNet && GoesOn(line);
      break;
    }
    if (unit == Unit::Quote) {
      size_t end = i + 1;
      for (;;) {
        if (end >= line.size()) break;
        if (line[end] == u'"') {
          if (end + 1 < line.size() && line[end + 1] == u'"') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
      spans.push_back({i, end, Span::String});
      underscore = false;
      i = end;
      statementStart = first = false;
      last = u'"';
      continue;
    }
    if (unit == Unit::Open) {
      const size_t close = line.find(u']', i);
      if (close != TextView::npos) {
        ++words;
        previous = Text(line.substr(i, close + 1 - i));
        underscore = false;
        i = close + 1;
        statementStart = first = false;
        last = u']';
        continue;
      }
    }
    if (NameUnit(c)) {
      size_t end = i;
      while (end < line.size() && NameUnit(line[end])) ++end;
      // A type character is the name's last unit only where no name follows it: "a&b" is a & b,
      // rs!Field a member.
      if (end < line.size() && TypeUnit(line[end]) && !(end + 1 < line.size() && NameUnit(line[end + 1]))) ++end;
      const TextView word = line.substr(i, end - i);
      // After "." a member name may follow blanks; "!" is member access only right before a name.
      const bool member = last == u'.' || (i > 0 && line[i - 1] == u'!');
      if (!member && statementStart && Folded(word) == u"rem") {
        spans.push_back({i, line.size(), Span::Comment});
        carry.comment = !vbNet && GoesOn(line);
        break;
      }
      const bool number = std::all_of(word.begin(), word.end(), [](char16_t u) { return UnitOf(u) == Unit::Digit; });
      if (!member) {
        const int entry = AccurateMatch(word, words, previous);
        if (entry >= 0) {
          spans.push_back({i, end, Span::KeyWord});
          static const TextView kProcedures[] = {u"function", u"sub", u"property", u"exit", u"end"};
          const Text code = Folded(KeyWords()[entry].code);
          for (unsigned p = 0; p < 5; ++p)
            if (code == kProcedures[p] || code == Text(kProcedures[p]) + word.back()) flags |= 1u << p;
        }
      }
      ++words;
      previous = Text(word);
      underscore = word == u"_" && i > 0 && UnitOf(line[i - 1]) == Unit::Blank;
      // A line number is the first token of a line that starts a statement.
      statementStart = number && first && !continued;
      first = false;
      last = line[end - 1];
      i = end;
      continue;
    }
    statementStart = c == u':' && !(i + 1 < line.size() && line[i + 1] == u'=');
    first = underscore = false;
    last = c;
    ++i;
  }
  // In a string " _" is text, and blanks after a closing "_" change nothing.
  if (spans.empty() || spans.back().kind != Span::Comment) carry.statement = underscore;
  separator = (flags & 7u) && !(flags & 24u);
  return spans;
}

// The markup of a conversion.
struct Tags {
  Text begin, end, blue, green, endTag, line, lineBreak, string;
  Text number;  // CodeLineNumber; empty: no line numbers
};

// The document accurate colouring gives (`plain`: with the plain escaping).
Text AccurateDocument(TextView source, TextView tab, const Tags& tags, bool separator, bool vbNet, bool plain) {
  Text code;
  Carry carry;
  // Line numbers: every line but an empty rest after the last line end, right-aligned with
  // no-break spaces to the width of the last one, a no-break space after it.
  size_t lines = 0;
  for (size_t at = source.find(u"\r\n"); at != TextView::npos; at = source.find(u"\r\n", at + 2)) ++lines;
  if (!source.empty() && !source.ends_with(u"\r\n")) ++lines;
  const size_t width = automation::DecimalText(static_cast<int32_t>(lines)).size();
  size_t number = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = source.find(u"\r\n", start);
    const TextView line = source.substr(start, end == TextView::npos ? TextView::npos : end - start);
    bool procedure = false;
    const std::vector<Span> spans = AccurateSpans(line, carry, vbNet, procedure);
    if (separator && procedure) code += tags.line;
    if (!tags.number.empty() && (end != TextView::npos || !line.empty())) {
      const Text digits = automation::DecimalText(static_cast<int32_t>(++number));
      code += tags.number + Text(width - digits.size(), u'\u00a0') + digits + u'\u00a0' + tags.endTag;
    }
    size_t next = 0;
    char16_t previous = u'\n';
    auto escape = [&](size_t to) {
      for (; next < to; ++next) {
        const char16_t c = line[next];
        if (c == u'\t') {
          code += tab;
        } else if (c == u' ' && (previous == u' ' || previous == u'\n')) {
          code += u'\u00a0';
        } else if (!plain && (c == u'&' || c == u'<' || c == u'>' || (c >= 128 && c <= 32767))) {
          code += u"&#" + automation::DecimalText(c) + u";";
        } else {
          code += c;
        }
        previous = c;
      }
    };
    for (const Span& span : spans) {
      escape(span.begin);
      code += span.kind == Span::KeyWord ? tags.blue : span.kind == Span::String ? tags.string : tags.green;
      escape(span.end);
      code += tags.endTag;
    }
    escape(line.size());
    if (end == TextView::npos) break;
    code += tags.lineBreak + u"\r\n";
    start = end + 2;
  }
  return tags.begin + code + tags.end;
}

// ---- The round trip: every tag out (a line number with its tag), <t> back to a tab, references
// and no-break spaces undone. Plain escaping rewrites nothing but spaces and tabs, so its markup
// is delimited by private-use characters instead, and only a source without them and without
// no-break spaces can be told from its document.

struct Delimiters {
  char16_t open, close;
  bool references;
};
constexpr Delimiters kAngles{u'<', u'>', true};
constexpr Delimiters kPrivate{u'\uE000', u'\uE001', false};

Text Tag(const Delimiters& d, TextView name) { return d.open + Text(name) + d.close; }

Text Decoded(TextView document, const Delimiters& d) {
  const Text tab = Tag(d, u"t"), number = Tag(d, u"n"), endTag = Tag(d, u"/b");
  Text out;
  for (size_t i = 0; i < document.size();) {
    const char16_t c = document[i];
    if (c == d.open) {
      const size_t close = document.find(d.close, i);
      if (close == TextView::npos) return u"<unclosed tag>";
      const TextView tag = document.substr(i, close + 1 - i);
      i = close + 1;
      if (tag == tab) out += u'\t';
      if (tag == number) {
        const size_t end = document.find(endTag, i);
        if (end == TextView::npos) return u"<unclosed line number>";
        i = end + endTag.size();
      }
    } else if (c == u'&' && d.references) {
      const size_t semicolon = document.find(u';', i);
      if (semicolon == TextView::npos || document.substr(i, 2) != u"&#") return u"<bad reference>";
      uint32_t code = 0;
      for (size_t k = i + 2; k < semicolon; ++k) code = code * 10 + (document[k] - u'0');
      out += static_cast<char16_t>(code);
      i = semicolon + 1;
    } else {
      out += c == u'\u00a0' ? u' ' : c;
      ++i;
    }
  }
  return out;
}

// Text for the report: ASCII as it is, every other unit as \uXXXX.
std::string Shown(TextView text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
    }
  }
  return out;
}

[[noreturn]] void Fail(const char* what, TextView source, TextView expected, TextView got) {
  std::cerr << what << "\n  source:   " << Shown(source) << "\n  expected: " << Shown(expected)
            << "\n  got:      " << Shown(got) << "\n";
  std::abort();
}

// The settings of one conversion. The seed colouring is held to the plain model; accurate
// colouring, line numbers and plain escaping to the round trip. A tab replacement with a line end
// in it takes the driver's other path, and the round trip is then not decidable (a comment's end
// tag may meet the split tab's "<").
struct Mode {
  bool separator;
  bool lineBreak;
  Text tab;
  bool model;  // the seed model; accurate modes have their own
  bool roundTrip;
  bool accurate = false;
  bool lineNumbers = false;
  bool plainEscaping = false;
  bool vbNet = false;  // converts a file named Module1.vb
};
const Mode kModes[] = {
    {true, true, kTab, true, true},
    {false, false, kTab, true, true},
    {true, true, u"<t\r\n>", true, false},
    {true, true, kTab, false, true, true, true},
    {false, false, kTab, false, true, true, false},
    {true, false, kTab, false, true, false, true},
    {true, true, kTab, false, true, true, true, true},
    {true, true, kTab, false, true, true, false, false, true},
    {true, false, kTab, false, true, true, false, true},
};

automation::Ref<vindral::Convert> MakeConvert(const Mode& mode) {
  const Delimiters& d = mode.plainEscaping ? kPrivate : kAngles;
  auto convert = automation::MakeRef<vindral::Convert>();
  for (const KeyWord& k : KeyWords()) {
    std::vector<Variant> only;
    for (const Text& o : k.only) only.emplace_back(o);
    convert->AddKeyWord(k.code, std::move(only));
  }
  convert->CodeBegin()->Append(Tag(d, u"begin"));
  convert->SetCodeEndDoc(Tag(d, u"end"));
  convert->SetCodeBlue(Tag(d, u"b"));
  convert->SetCodeEndTag(Tag(d, u"/b"));
  convert->SetCodeGreen(Tag(d, u"g"));
  convert->SetCodeLine(Tag(d, u"l"));
  convert->SetSeperator(mode.separator);
  convert->SetLineBreak(mode.lineBreak ? Tag(d, u"br") : Text());
  convert->SetTabReplacement(mode.tab == kTab ? Tag(d, u"t") : mode.tab);
  convert->SetAccurate(mode.accurate);
  convert->SetCodeString(Tag(d, u"s"));
  convert->SetLineNumbers(mode.lineNumbers);
  convert->SetCodeLineNumber(Tag(d, u"n"));
  convert->SetPlainEscaping(mode.plainEscaping);
  convert->SetFileName(mode.vbNet ? u"Module1.vb" : u"Module1.bas");
  return convert;
}

// ---- Pieces on several threads against one thread.

// Piece targets from the control byte (0 without one): each position with a chance of one in 1 to
// 16, some twice (empty pieces) and one past the end, but about 12 at most, since every piece
// makes a colorizer of its own.
std::vector<size_t> PieceTargets(size_t units, int control) {
  uint64_t state = 0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(control) + 1);
  auto next = [&] {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  const uint64_t chance = std::max<uint64_t>(1 + (control & 15), units / 12);
  std::vector<size_t> targets;
  for (size_t i = 0; i <= units + 1; ++i) {
    if (next() % chance != 0) continue;
    targets.push_back(i);
    if (next() % 8 == 0) targets.push_back(i);
  }
  return targets;
}

struct Built {
  Text text;
  int32_t capacity;
};

template <typename Convert>
Built Build(Convert&& convert) {
  vindral::StringBuilder out;
  out.Append(kBegin);
  convert(out);
  out.Append(kEnd);
  return {out.ToString(), out.Capacity()};
}

void CheckBoundaries(TextView source, const std::vector<size_t>& boundaries, const std::vector<size_t>& from) {
  for (size_t k = 0; k < boundaries.size(); ++k) {
    const size_t at = boundaries[k];
    const bool lineStart = at == 0 || at == source.size() || (at >= 2 && source.substr(at - 2, 2) == u"\r\n");
    if (!lineStart || (k && at < boundaries[k - 1]) || at < std::min(from[k], source.size()))
      Fail("piece boundary is no line start at or after its target", source, Text(), automation::DecimalText(at));
  }
}

// Positions as text, for a failure report.
Text Positions(const std::vector<size_t>& positions) {
  Text text;
  for (size_t at : positions) text += automation::DecimalText(static_cast<int32_t>(at)) + u" ";
  return text;
}

// One of the seed conversion (two styles of markup) and the accurate one (VB6; VB.NET with plain
// escaping; either with line numbers), as `variant` says, in pieces on `workers` threads against
// one thread. Each input
// checks one: threads and colorizers per piece are what a check costs.
void CheckPieces(TextView source, int control, unsigned variant, const vindral::KeyWordTable& keyWords) {
  variant %= 4;
  const size_t workers = 2 + ((control >> 4) & 1);
  const std::vector<size_t> targets = PieceTargets(source.size(), control);
  const std::vector<size_t> lineStarts = vindral::LineStartsAtOrAfter(source, targets);
  CheckBoundaries(source, lineStarts, targets);
  const std::vector<size_t> stateless = vindral::StatelessLineStarts(source, lineStarts);
  CheckBoundaries(source, stateless, lineStarts);

  struct Style {
    vindral::Markup markup;
    TextView lineBreak;
  };
  const Style styles[] = {
      {{kBlue, kGreen, kEndTag, kLine, true}, kBreak},
      {{u"[K]\r\n", u"\r[C]", u"[/]\r", u"\r\n[L]\r\n", true}, u"[BR]"},
  };
  const Style& style = styles[variant % 2];
  // Long lines of accurate colouring cut too, where the cuts say a piece converts as one thread
  // converts it, with pieces of a few units so that the fuzzer's lines are long.
  const size_t cutUnits = 4 + (control & 15) * 3;
  std::vector<size_t> statelessUnique = stateless;
  statelessUnique.erase(std::unique(statelessUnique.begin(), statelessUnique.end()), statelessUnique.end());
  Built one, pieces;
  if (variant < 2) {
    one = Build([&](vindral::StringBuilder& out) {
      vindral::CodeWriter writer(out, style.lineBreak);
      vindral::LineColorizer(style.markup, keyWords).EscapeAndColorize(source, kTab, writer);
      writer.Finish();
    });
    // Long lines cut too, where markup free of CR and LF lets the seed colorizer's cuts apply.
    const bool cutInside = variant == 0;
    const std::vector<size_t> boundaries =
        cutInside ? vindral::SeedCutsInsideLongLines(source, lineStarts, keyWords, style.markup.separator,
                                                     cutUnits)
                  : lineStarts;
    pieces = Build([&](vindral::StringBuilder& out) {
      vindral::BuilderSink sink(out);
      vindral::EscapeAndColorizeInPieces(source, kTab, style.markup, keyWords, style.lineBreak, sink, boundaries,
                                         workers);
    });
  } else {
    vindral::ConversionOptions options;
    options.accurate = true;
    options.vbNet = variant == 3;
    options.plainEscaping = variant == 3;
    // Numbers count on from piece to piece.
    options.lineNumbers = control ? (control >> 7) & 1 : (source.size() >> 2) & 1;
    options.codeString = u"<s>";
    options.codeLineNumber = u"<n>";
    // The whole source on this thread, with `options` as they stand.
    const auto whole = [&] {
      return Build([&](vindral::StringBuilder& out) {
        vindral::CodeWriter writer(out, style.lineBreak);
        vindral::ConvertWithOptions(source, kTab, style.markup, options, keyWords, writer);
        writer.Finish();
      });
    };
    one = whole();
    // The baseline scans (the block lexer's and the escaper's) write what the widest ones write.
    options.widestVectors = false;
    const Built narrow = whole();
    options.widestVectors = true;
    if (narrow.text != one.text) Fail("baseline scans differ from the widest", source, one.text, narrow.text);
    // Every line escaped first and then colorized, by the plain lexer: the twin of the block lexer.
    options.directLines = false;
    const Built escapedFirst = whole();
    options.directLines = true;
    if (escapedFirst.text != one.text)
      Fail("lines escaped on the way out differ from lines escaped first", source, escapedFirst.text, one.text);
    // Lines searched in stretches of a few units on several workers, as the longest lines are.
    const size_t stretchUnits = (control >> 5) & 1 ? 1 + (control & 63) : vindral::kCutStretchUnits;
    const auto walked = vindral::CutsInsideLongLines(source, statelessUnique, keyWords, true, 1);
    const auto stretched =
        vindral::CutsInsideLongLines(source, statelessUnique, keyWords, true, 1, workers, stretchUnits);
    if (stretched != walked)
      Fail("stretches give other cuts than one walk", source, Positions(walked), Positions(stretched));
    pieces = Build([&](vindral::StringBuilder& out) {
      vindral::BuilderSink sink(out);
      // Numbered lines stay whole; the others are cut where they can be.
      const std::vector<size_t> boundaries =
          options.lineNumbers ? stateless
                              : vindral::CutsInsideLongLines(source, statelessUnique, keyWords, true, cutUnits,
                                                             workers, stretchUnits);
      vindral::ConvertWithOptionsInPieces(source, kTab, style.markup, options, keyWords, style.lineBreak, sink,
                                          boundaries, workers);
    });
  }
  if (pieces.text != one.text) Fail("pieces differ from one thread", source, one.text, pieces.text);
  if (pieces.capacity != one.capacity)
    Fail("pieces give another capacity", source, automation::DecimalText(one.capacity),
         automation::DecimalText(pieces.capacity));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text source(size / 2, u'\0');
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

  static const std::vector<automation::Ref<vindral::Convert>> converts = [] {
    std::vector<automation::Ref<vindral::Convert>> made;
    for (const Mode& mode : kModes) made.push_back(MakeConvert(mode));
    return made;
  }();
  const bool plainDecidable = source.find_first_of(u"\uE000\uE001\u00A0") == Text::npos;
  for (size_t m = 0; m < std::size(kModes); ++m) {
    const Mode& mode = kModes[m];
    const bool separator = mode.separator, lineBreak = mode.lineBreak;
    vindral::Convert& convert = *converts[m];
    auto input = automation::MakeRef<vindral::StringBuilder>();
    input->Append(source);
    convert.SetStringInput(input);
    convert.ConvertCode();
    const Text document = convert.StringOutput()->ToString();

    if (mode.model) {
      const Text expected = ModelDocument(source, mode.tab, separator, lineBreak);
      if (document != expected) Fail("conversion differs from the plain model", source, expected, document);

      // The colorizer's baseline scans against the widest ones the driver chose.
      vindral::StringBuilder escaped, baseline;
      convert.EscapeText(source, escaped);
      const vindral::Markup markup{kBlue, kGreen, kEndTag, kLine, separator};
      vindral::LineColorizer colorizer(markup, convert.KeyWords(), vindral::scan::Vectors::Baseline);
      {
        vindral::CodeWriter writer(baseline, lineBreak ? TextView(kBreak) : TextView());
        colorizer.Colorize(escaped.View(), writer);
        writer.Finish();
      }
      const Text narrow = kBegin + baseline.ToString() + kEnd;
      if (narrow != document) Fail("baseline colorizer differs", source, document, narrow);
    }

    if (mode.accurate) {
      const Delimiters& d = mode.plainEscaping ? kPrivate : kAngles;
      const Tags tags{Tag(d, u"begin"), Tag(d, u"end"), Tag(d, u"b"),
                      Tag(d, u"g"),     Tag(d, u"/b"),  Tag(d, u"l"),
                      lineBreak ? Tag(d, u"br") : Text(), Tag(d, u"s"), mode.lineNumbers ? Tag(d, u"n") : Text()};
      const Text expected =
          AccurateDocument(source, Tag(d, u"t"), tags, separator, mode.vbNet, mode.plainEscaping);
      if (document != expected) Fail("accurate colouring differs from the model", source, expected, document);
    }

    if (!mode.roundTrip || (mode.plainEscaping && !plainDecidable)) continue;
    const Text decoded = Decoded(document, mode.plainEscaping ? kPrivate : kAngles);
    if (decoded != source) Fail("round trip lost the source", source, source, decoded);
  }
  const int control = size % 2 ? data[size - 1] : 0;
  CheckPieces(source, control, size % 2 ? control >> 5 : source.size(), converts[0]->KeyWords());
  return 0;
}
