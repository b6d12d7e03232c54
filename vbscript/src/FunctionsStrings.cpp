// String functions: Len, Left, Mid, InStr, Replace, Split, Join, case mapping, characters.
#include <algorithm>
#include <vector>

#include "FunctionsSupport.h"
#include "TextSearch.h"
#include "automation/CodePage.h"
#include "automation/SafeArray.h"
#include "automation/TextCase.h"

namespace vbscript::builtins {
namespace {

using automation::Raise;
namespace errors = automation::errors;

// Serves both as "not found" and as a length that reaches to the end of the text.
constexpr size_t npos = TextView::npos;

// A text argument that may be Null: `null` tells, else `view` holds the text.
struct MaybeText {
  // `view` may point into `storage` or `holder`, so it must not be used after its MaybeText is
  // gone. While `null` is set the view stays empty and says nothing about the argument.
  bool null = false;
  TextView view;
  Text storage;
  Variant holder;
};

// Fills the caller's object in place, so the view keeps pointing at members that do not move.
// Callers have to test `null` before they use the view.
void Load(Arguments args, size_t i, MaybeText& out) {
  const Variant& v = ValueOf(args, i, out.holder);
  if (v.IsNull()) {
    out.null = true;
    return;
  }
  out.view = TextOf(v, out.storage);
}

// A text argument where Null is not allowed (94).
void LoadRequired(Arguments args, size_t i, MaybeText& out) {
  Load(args, i, out);
  if (out.null) Raise(errors::InvalidUseOfNull);
}

// Lengths pass through here before the cast to size_t, where a negative number would turn into a
// huge one.
int32_t NonNegative(int32_t value) {
  if (value < 0) Raise(errors::InvalidProcedureCall);
  return value;
}

// Script positions count from 1, so zero is refused as well.
int32_t Positive(int32_t value) {
  if (value < 1) Raise(errors::InvalidProcedureCall);
  return value;
}

// Positions are 0-based here and npos means no match; callers add 1 for the script. Replace and
// Split build their own TextSearch instead and reuse it for the whole loop.
size_t Find(TextView haystack, TextView needle, size_t from, bool text) {
  return TextSearch(haystack, needle, text).Next(from);
}

size_t FindLast(TextView haystack, TextView needle, bool text) {
  return TextSearch(haystack, needle, text).Last(haystack.size());
}

Variant LongResult(size_t value) { return Variant(static_cast<int32_t>(value)); }

Variant Len(Context&, Arguments args) {
  MaybeText s;
  Load(args, 0, s);
  if (s.null) return Variant::Null();
  return LongResult(s.view.size());
}

Variant Left(Context&, Arguments args) {
  // The length is checked before the text is loaded, so a negative one is an error even when the
  // text is Null.
  const size_t length = static_cast<size_t>(NonNegative(LongOf(args, 1)));
  MaybeText s;
  Load(args, 0, s);
  if (s.null) return Variant::Null();
  return Variant(s.view.substr(0, length));
}

Variant Right(Context&, Arguments args) {
  const size_t length = static_cast<size_t>(NonNegative(LongOf(args, 1)));
  MaybeText s;
  Load(args, 0, s);
  if (s.null) return Variant::Null();
  // Without min, a length beyond the text would wrap the subtraction below zero. With "abc" and 5
  // it starts at 0 and returns everything.
  return Variant(s.view.substr(s.view.size() - std::min(length, s.view.size())));
}

Variant Mid(Context&, Arguments args) {
  // A Null length is reported before a start that is no number.
  Variant lengthHolder;
  if (Given(args, 2) && ValueOf(args, 2, lengthHolder).IsNull()) Raise(errors::InvalidUseOfNull);
  const size_t start = static_cast<size_t>(Positive(LongOf(args, 1)));
  // A length left out becomes npos, which substr reads as up to the end.
  const size_t length = Given(args, 2) ? static_cast<size_t>(NonNegative(LongOf(args, 2))) : npos;
  MaybeText s;
  Load(args, 0, s);
  if (s.null) return Variant::Null();
  // A start past the end gives an empty text; substr would throw for one far enough out.
  if (start > s.view.size()) return Variant(Text());
  // Turns the 1-based start into an offset: Mid("hello", 2, 3) takes three characters from offset
  // 1, "ell".
  return Variant(s.view.substr(start - 1, length));
}

// InStr([start,] string1, string2[, compare]): a leading start is told apart by the argument count.
Variant InStr(Context&, Arguments args) {
  // With three arguments the first is the start, so compare can be given only as the fourth.
  const bool hasStart = args.size() >= 3;
  const size_t first = hasStart ? 1 : 0;
  size_t start = 1;
  // A start argument left blank keeps the 1 set above.
  if (hasStart && Given(args, 0)) start = static_cast<size_t>(Positive(LongOf(args, 0)));
  const bool text = TextCompareOf(args, first + 2);
  MaybeText haystack, needle;
  Load(args, first, haystack);
  Load(args, first + 1, needle);
  if (haystack.null || needle.null) return Variant::Null();
  // This comes before the empty-needle test, so searching an empty text gives 0 even for an empty
  // needle.
  if (haystack.view.empty() || start > haystack.view.size()) return LongResult(0);
  if (needle.view.empty()) return LongResult(start);
  // Searching begins at the 0-based start but the result counts from the whole text: InStr(3,
  // "abcabc", "a") searches from 2, finds 3 and returns 4.
  const size_t at = Find(haystack.view, needle.view, start - 1, text);
  return LongResult(at == npos ? 0 : at + 1);
}

// InStrRev(string1, string2[, start[, compare]]): the last match that ends at or before start.
Variant InStrRev(Context&, Arguments args) {
  int32_t start = OptionalLong(args, 2, -1);
  // -1 stands for the end of the text and is the only negative start allowed.
  if (start == 0 || start < -1) Raise(errors::InvalidProcedureCall);
  const bool text = TextCompareOf(args, 3);
  MaybeText haystack, needle;
  Load(args, 0, haystack);
  Load(args, 1, needle);
  // With a start given, a Null text is an error rather than a Null result.
  if ((haystack.null || needle.null) && Given(args, 2)) Raise(errors::InvalidUseOfNull);
  if (haystack.null || needle.null) return Variant::Null();
  const size_t size = haystack.view.size();
  if (size == 0) return LongResult(0);
  const size_t end = start == -1 ? size : static_cast<size_t>(start);
  // A start beyond the text finds nothing; it is not pulled back to the end.
  if (end > size) return LongResult(0);
  if (needle.view.empty()) return LongResult(end);
  // Cutting the text at `end` is what keeps a match from running past start. InStrRev("abcabc",
  // "bc", 5) searches "abcab" and returns 2.
  const size_t at = FindLast(haystack.view.substr(0, end), needle.view, text);
  return LongResult(at == npos ? 0 : at + 1);
}

// Replace(expression, find, replacewith[, start[, count[, compare]]]); the result begins at start.
Variant Replace(Context&, Arguments args) {
  const size_t start = static_cast<size_t>(Positive(OptionalLong(args, 3, 1)));
  const int32_t count = OptionalLong(args, 4, -1);
  // -1 means no limit on the number of replacements.
  if (count < -1) Raise(errors::InvalidProcedureCall);
  const bool text = TextCompareOf(args, 5);
  MaybeText expression, find, with;
  LoadRequired(args, 0, expression);
  LoadRequired(args, 1, find);
  LoadRequired(args, 2, with);
  if (start > expression.view.size()) return Variant(Text());
  // Text before start is dropped from the result: Replace("aab", "a", "x", 2) works on "ab" and
  // gives "xb".
  const TextView source = expression.view.substr(start - 1);
  // An empty search text must leave here, because the loop below moves on by its length and would
  // stand still.
  if (find.view.empty() || count == 0) return Variant(source);

  Text result;
  size_t done = 0, from = 0;
  TextSearch search(source, find.view, text);
  // `from` is the end of the last match in the source, so replacement text is not searched and
  // matches do not overlap: replacing "aa" in "aaa" by "b" gives "ba".
  for (size_t hit; (count < 0 || done < static_cast<size_t>(count)) && (hit = search.Next(from)) != npos;
       ++done) {
    // Room is reserved at the first hit, so a text without a match costs no buffer. A longer
    // replacement gets a quarter extra to grow into.
    if (done == 0) result.reserve(source.size() + (with.view.size() > find.view.size() ? source.size() / 4 : 0));
    result.append(source, from, hit - from).append(with.view);
    from = hit + find.view.size();
    // Counts the rest of the source as well, so an oversized result is stopped in the loop before
    // the tail is added.
    CheckTextLength(result.size() + (source.size() - from));
  }
  if (done == 0) return Variant(source);
  result.append(source.substr(from));
  return Variant(std::move(result));
}

// Split(expression[, delimiter[, count[, compare]]]) into an array of strings.
Variant Split(Context&, Arguments args) {
  const int32_t count = OptionalLong(args, 2, -1);
  if (count < -1) Raise(errors::InvalidProcedureCall);
  const bool text = TextCompareOf(args, 3);
  MaybeText expression, delimiter;
  LoadRequired(args, 0, expression);
  if (Given(args, 1)) {
    LoadRequired(args, 1, delimiter);
  } else {
    delimiter.view = u" ";
  }
  std::vector<Variant> parts;
  // Both cases give an array without elements, not one holding an empty string.
  if (expression.view.empty() || count == 0) return MakeArray(std::move(parts));
  const TextView source = expression.view, delim = delimiter.view;
  size_t from = 0;
  // An empty delimiter splits nothing, and the whole text becomes the single element.
  if (!delim.empty()) {
    TextSearch search(source, delim, text);
    // The + 1 keeps a place for the remainder, so a limit counts elements and not cuts:
    // Split("a,b,c", ",", 2) stops after "a" and leaves "b,c" whole.
    for (size_t hit; (count < 0 || parts.size() + 1 < static_cast<size_t>(count)) && (hit = search.Next(from)) != npos;) {
      parts.emplace_back(source.substr(from, hit - from));
      from = hit + delim.size();
    }
  }
  // Runs after each split, so a text that ends with the delimiter gets a final empty element.
  parts.emplace_back(source.substr(from));
  return MakeArray(std::move(parts));
}

// The elements of a one-dimensional array argument: 13 for no array, 5 for more dimensions.
const std::vector<Variant>& ListOf(Arguments args, size_t i, Variant& holder) {
  // The list returned may belong to `holder`, which has to outlive it. The array is opened only
  // once Null and non-arrays have been turned away.
  const Variant& v = ValueOf(args, i, holder);
  if (v.IsNull()) Raise(errors::InvalidUseOfNull);
  if (!v.IsArray()) Raise(errors::TypeMismatch);
  // Two or more dimensions raise TypeMismatch; an array that has no dimensions yet raises
  // InvalidProcedureCall on the next line.
  if (v.RawArray()->Dimensions() > 1) Raise(errors::TypeMismatch);
  if (v.RawArray()->Dimensions() != 1) Raise(errors::InvalidProcedureCall);
  return v.RawArray()->Data();
}

Variant Join(Context&, Arguments args) {
  Variant holder;
  const std::vector<Variant>& items = ListOf(args, 0, holder);
  MaybeText delimiter;
  if (Given(args, 1)) {
    LoadRequired(args, 1, delimiter);
  } else {
    delimiter.view = u" ";
  }
  Text result, storage;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) result.append(delimiter.view);
    // Tested per element, so one Null anywhere in the list fails the whole Join.
    if (items[i].IsNull()) Raise(errors::TypeMismatch);
    // `storage` is reused for each element; the text is appended to the result before the next
    // round can overwrite it.
    result.append(TextOf(items[i], storage));
    CheckTextLength(result.size());
  }
  return Variant(std::move(result));
}

// Returns the elements that contain the value or, with include set to False, those that do not.
Variant Filter(Context&, Arguments args) {
  Variant holder;
  const std::vector<Variant>& items = ListOf(args, 0, holder);
  MaybeText value;
  LoadRequired(args, 1, value);
  Variant includeHolder;
  const bool include = Given(args, 2) ? ValueOf(args, 2, includeHolder).ToBool() : true;
  const bool text = TextCompareOf(args, 3);
  std::vector<Variant> kept;
  Text storage;
  for (const Variant& item : items) {
    TextView element = TextOf(item, storage);
    // Found and wanted have to agree. For "red" and "blue" with the value "r" and include False,
    // "red" is found and dropped, while "blue" is not found and kept.
    if ((Find(element, value.view, 0, text) != npos) == include) kept.emplace_back(element);
  }
  return MakeArray(std::move(kept));
}

// The values are bits: Both is Left | Right, so Trimmed can test each side on its own.
enum class Ends { Left = 1, Right = 2, Both = 3 };

Variant Trimmed(Arguments args, Ends ends) {
  MaybeText s;
  Load(args, 0, s);
  if (s.null) return Variant::Null();
  TextView v = s.view;
  if (static_cast<int>(ends) & static_cast<int>(Ends::Left)) {
    size_t first = v.find_first_not_of(u' ');
    // A text of spaces only gives npos, which is no valid count for remove_prefix; the full length
    // empties the view instead. Tabs and other blanks are not removed.
    v.remove_prefix(first == npos ? v.size() : first);
  }
  if (static_cast<int>(ends) & static_cast<int>(Ends::Right)) {
    size_t last = v.find_last_not_of(u' ');
    v = v.substr(0, last == npos ? 0 : last + 1);
  }
  return Variant(v);
}

Variant Trim(Context&, Arguments args) { return Trimmed(args, Ends::Both); }
Variant LTrim(Context&, Arguments args) { return Trimmed(args, Ends::Left); }
Variant RTrim(Context&, Arguments args) { return Trimmed(args, Ends::Right); }

Variant UCase(Context&, Arguments args) {
  MaybeText s;
  Load(args, 0, s);
  if (s.null) return Variant::Null();
  return Variant(automation::ToUpper(s.view));
}

Variant LCase(Context&, Arguments args) {
  MaybeText s;
  Load(args, 0, s);
  if (s.null) return Variant::Null();
  return Variant(automation::ToLower(s.view));
}

Variant Space(Context&, Arguments args) {
  const size_t count = static_cast<size_t>(NonNegative(LongOf(args, 0)));
  // Checked before the text is built, so an excessive count fails without the allocation.
  CheckTextLength(count);
  return Variant(Text(count, u' '));
}

// The character of an ANSI code (0..255), as Chr gives it.
char16_t AnsiCharacter(int32_t code) {
  // Goes through uint8_t because char may be signed and codes from 128 up must keep their bits.
  const char byte = static_cast<char>(static_cast<uint8_t>(code));
  Text decoded = automation::DecodeAnsi(std::string_view(&byte, 1));
  return decoded.empty() ? u'?' : decoded[0];
}

Variant String(Context&, Arguments args) {
  Variant countHolder, charHolder;
  // Two holders are needed because both references are in use at once. A Null in either gives Null
  // before the count is checked.
  const Variant& countArg = ValueOf(args, 0, countHolder);
  const Variant& charArg = ValueOf(args, 1, charHolder);
  if (countArg.IsNull() || charArg.IsNull()) return Variant::Null();
  const size_t count = static_cast<size_t>(NonNegative(countArg.ToLong()));
  char16_t c;
  // A string supplies its first character and the rest is ignored; an empty one is an error even
  // for a count of 0. Other values are codes: 321 becomes 65, and adding 256 after the remainder
  // turns -1 into 255.
  if (charArg.IsString()) {
    if (charArg.RawText().empty()) Raise(errors::InvalidProcedureCall);
    c = charArg.RawText()[0];
  } else {
    // Codes beyond a byte wrap around, as the language documents.
    c = AnsiCharacter(((charArg.ToLong() % 256) + 256) % 256);
  }
  CheckTextLength(count);
  return Variant(Text(count, c));
}

Variant StrComp(Context&, Arguments args) {
  const bool text = TextCompareOf(args, 2);
  MaybeText a, b;
  Load(args, 0, a);
  Load(args, 1, b);
  if (a.null || b.null) return Variant::Null();
  int order = text ? automation::CompareNoCase(a.view, b.view) : automation::CompareBinary(a.view, b.view);
  // The comparison may return any magnitude, so only its sign is passed on.
  return Variant(static_cast<int16_t>(order < 0 ? -1 : (order > 0 ? 1 : 0)));
}

Variant StrReverse(Context&, Arguments args) {
  MaybeText s;
  LoadRequired(args, 0, s);
  return Variant(Text(s.view.rbegin(), s.view.rend()));
}

// Shared by Asc and AscW: Null and empty text are both errors, with different numbers, as there is
// no character to report.
char16_t FirstCharacter(Arguments args) {
  MaybeText s;
  LoadRequired(args, 0, s);
  if (s.view.empty()) Raise(errors::InvalidProcedureCall);
  return s.view[0];
}

Variant Asc(Context&, Arguments args) {
  const char16_t c = FirstCharacter(args);
  // Only a result of exactly one byte is taken as the code. The uint8_t cast keeps bytes from 128
  // up positive.
  std::string encoded = automation::EncodeAnsi(TextView(&c, 1));
  // A character the code page lacks reads as "?".
  const int16_t code = encoded.size() == 1 ? static_cast<uint8_t>(encoded[0]) : u'?';
  return Variant(code);
}

// The result is a signed Integer, so characters from U+8000 on come out negative: U+FFFF gives -1.
Variant AscW(Context&, Arguments args) { return Variant(static_cast<int16_t>(FirstCharacter(args))); }

Variant Chr(Context&, Arguments args) {
  const int32_t code = LongOf(args, 0);
  // Codes outside a byte are refused here, while String wraps them.
  if (code < 0 || code > 255) Raise(errors::InvalidProcedureCall);
  const char16_t c = AnsiCharacter(code);
  return Variant(Text(1, c));
}

Variant ChrW(Context&, Arguments args) {
  const int32_t code = LongOf(args, 0);
  // Takes both the signed codes that AscW returns and their unsigned forms: -1 and 65535 are
  // masked to the same character, U+FFFF.
  if (code < -32768 || code > 65535) Raise(errors::InvalidProcedureCall);
  return Variant(Text(1, static_cast<char16_t>(code & 0xFFFF)));
}

// The maximum has to cover the highest argument index a function reads, such as 5 for compare in
// Replace, hence 6.
const FunctionDef kFunctions[] = {
    {u"Len", 1, 1, Len},
    {u"Left", 2, 2, Left},
    {u"Right", 2, 2, Right},
    {u"Mid", 2, 3, Mid},
    {u"InStr", 2, 4, InStr},
    {u"InStrRev", 2, 4, InStrRev},
    {u"Replace", 3, 6, Replace},
    {u"Split", 1, 4, Split},
    {u"Join", 1, 2, Join},
    {u"Filter", 2, 4, Filter},
    {u"Trim", 1, 1, Trim},
    {u"LTrim", 1, 1, LTrim},
    {u"RTrim", 1, 1, RTrim},
    {u"UCase", 1, 1, UCase},
    {u"LCase", 1, 1, LCase},
    {u"Space", 1, 1, Space},
    {u"String", 2, 2, String},
    {u"StrComp", 2, 3, StrComp},
    {u"StrReverse", 1, 1, StrReverse},
    {u"Asc", 1, 1, Asc},
    {u"AscW", 1, 1, AscW},
    {u"Chr", 1, 1, Chr},
    {u"ChrW", 1, 1, ChrW},
};

}  // namespace

// The span refers to the static table, which lasts as long as the program.
std::span<const FunctionDef> StringFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
