// Number formatting (FormatNumber, FormatPercent, FormatCurrency) with the locale's separators, and
// the URL-style Escape and Unescape.
#include <charconv>
#include <cmath>

#include "FunctionsSupport.h"

namespace vbscript::builtins {
namespace {

using automation::Raise;
namespace errors = automation::errors;

// OptionalLong hands this back for an argument left out, and a script may also pass -2 itself, so
// both reach the default by the same path.
constexpr int32_t kUseDefault = -2;

// The member defaults hold until StyleOf lays the locale's separators and the script's arguments
// over them.
struct NumberStyle {
  int digits = 2;
  bool leadingDigit = true;
  bool parentheses = false;
  bool grouping = true;
  char16_t decimal = u'.';
  char16_t group = u',';
};

// A tristate argument: -1 true, 0 false, -2 (or left out) the default.
bool Tristate(Arguments args, size_t i, bool fallback) {
  const int32_t value = OptionalLong(args, i, kUseDefault);
  if (value == kUseDefault) return fallback;
  // True arrives as -1 in a script, so a plain 1 is refused here.
  if (value != -1 && value != 0) Raise(errors::InvalidProcedureCall);
  return value == -1;
}

// Argument 0 is the value to format, so the style arguments start at 1. Digits of -1 mean the same
// as leaving them out and keep the default of 2.
NumberStyle StyleOf(const Context& context, Arguments args) {
  NumberStyle style;
  style.decimal = context.locale.decimal;
  style.group = context.locale.group;
  const int32_t digits = OptionalLong(args, 1, -1);
  if (digits < -1 || digits > 255) Raise(errors::InvalidProcedureCall);
  if (digits != -1) style.digits = digits;
  style.leadingDigit = Tristate(args, 2, true);
  style.parentheses = Tristate(args, 3, false);
  style.grouping = Tristate(args, 4, true);
  return style;
}

// Fixed-point digits of |value| rounded half away from zero at `digits` decimals; the value is read
// at 15 significant digits first so that decimal halves round as written.
Text FixedDigits(double magnitude, int digits) {
  // The longest result is 309 integer digits, a point and 300 decimals, 610 characters, so 700
  // leave room to spare.
  char buffer[700];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::general, 15).ptr;
  double decimal = 0;
  std::from_chars(buffer, end, decimal);
  // 10^22 is the largest power of ten a double holds exactly; a greater scale would bring its own
  // error into the rounding.
  const double scale = std::pow(10.0, std::min(digits, 22));
  double rounded = decimal;
  double scaled = decimal * scale;
  // From 2^52 on a double has no fractional bits, so there is no half left to round and the value
  // goes on as it is.
  if (scaled < 4503599627370496.0) {
    // The product needs the 15-digit pass too: 1.005 * 100 gives 100.49999999999999, which reads
    // back as 100.5, and floor(101.0) / 100 is 1.01 rather than 1.00.
    end = std::to_chars(buffer, buffer + sizeof buffer, scaled, std::chars_format::general, 15).ptr;
    std::from_chars(buffer, end, scaled);
    rounded = std::floor(scaled + 0.5) / scale;
  }
  end = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, std::min(digits, 300)).ptr;
  return Text(buffer, end);
}

// Takes bare digits without sign or fraction. A separator goes in wherever the digits still to
// come are a multiple of three: 1234567 gets one at i = 1 (six left) and at i = 4 (three left).
Text Grouped(TextView whole, char16_t group) {
  Text out;
  out.reserve(whole.size() + whole.size() / 3);
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i && (whole.size() - i) % 3 == 0) out += group;
    out += whole[i];
  }
  return out;
}

// Works on the magnitude and puts the sign back last, so the minus or the parentheses enclose
// prefix and suffix as well.
Text Formatted(double value, const NumberStyle& style, TextView prefix, TextView suffix) {
  if (!std::isfinite(value)) Raise(errors::Overflow);
  Text digits = FixedDigits(std::fabs(value), style.digits);
  // Without decimals there is no point and find gives npos; min turns that into the full length,
  // which leaves the fraction empty.
  const size_t point = std::min(digits.find(u'.'), digits.size());
  Text whole = digits.substr(0, point);
  Text fraction = digits.substr(point);
  // The fraction still starts with the point, so replacing its first character is enough to
  // localise it.
  if (!fraction.empty()) fraction[0] = style.decimal;
  // 0.5 becomes .50 here, but with no decimals the 0 has to stay or nothing would be left.
  if (whole == u"0" && !style.leadingDigit && !fraction.empty()) whole.clear();
  if (style.grouping) whole = Grouped(whole, style.group);
  // A value that rounds to zero loses its sign: -0.001 at two decimals gives 0.00. The test reads
  // `digits`, which still has the plain point.
  const bool negative = value < 0 && digits.find_first_not_of(u"0.") != Text::npos;
  Text body = Text(prefix) + whole + fraction + Text(suffix);
  if (!negative) return body;
  return style.parentheses ? u"(" + body + u")" : u"-" + body;
}

double NumberOf(Arguments args) {
  Variant h;
  return ValueOf(args, 0, h).ToDouble();
}

Variant FormatNumber(Context& context, Arguments args) {
  // The style is read before the value, so a bad style argument is reported first.
  const NumberStyle style = StyleOf(context, args);
  return Variant(Formatted(NumberOf(args), style, u"", u""));
}

Variant FormatPercent(Context& context, Arguments args) {
  Variant holder;
  // Null is turned away before the style arguments are looked at.
  if (ValueOf(args, 0, holder).IsNull()) Raise(errors::TypeMismatch);
  const NumberStyle style = StyleOf(context, args);
  // The multiplication comes before the finiteness check in Formatted, so a huge value that leaves
  // the range of a double here raises Overflow.
  return Variant(Formatted(NumberOf(args) * 100, style, u"", u"%"));
}

Variant FormatCurrency(Context& context, Arguments args) {
  const NumberStyle style = StyleOf(context, args);
  return Variant(Formatted(NumberOf(args), style, context.locale.currencyPrefix, context.locale.currencySuffix));
}

bool KeptByEscape(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         Text(u"@*_+-./").find(c) != Text::npos;
}

// Writes the highest digit first and pads with zeros to `width`: 0x20AC at width 4 uses shifts 12,
// 8, 4 and 0.
void AppendHex(Text& out, uint32_t value, int width) {
  for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) out += u"0123456789ABCDEF"[(value >> shift) & 0xF];
}

Variant Escape(Context&, Arguments args) {
  Variant h;
  Text storage;
  const Variant& v = ValueOf(args, 0, h);
  // Null is an error here, whereas Unescape passes it through.
  if (v.IsNull()) Raise(errors::InvalidUseOfNull);
  const TextView text = TextOf(v, storage);
  Text out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (KeptByEscape(c)) {
      out += c;
    } else if (c < 256) {
      // Codes below 256 take the short form, so U+00E9 becomes %E9; wider ones such as U+20AC
      // become %u20AC.
      out += u'%';
      AppendHex(out, c, 2);
    } else {
      out += u"%u";
      AppendHex(out, c, 4);
    }
  }
  // One character can grow to six, so the result needs its own length check. Unescape only keeps
  // or shortens its text.
  CheckTextLength(out.size());
  return Variant(std::move(out));
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The value of `count` hex digits at `at`, or -1 when they are not all there.
int32_t HexAt(TextView text, size_t at, size_t count) {
  // Guards the reads below, also when `at` lies at the very end. With at most four digits asked
  // for, a real value stays within 0..0xFFFF and cannot be mistaken for -1.
  if (at + count > text.size()) return -1;
  int32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int digit = HexValue(text[at + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

Variant Unescape(Context&, Arguments args) {
  Variant h;
  Text storage;
  const Variant& v = ValueOf(args, 0, h);
  if (v.IsNull()) return v;
  const TextView text = TextOf(v, storage);
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%') {
      // After %u only the four-digit form is tried. A sequence that does not parse falls through,
      // and its % is copied like any other character.
      if (i + 1 < text.size() && text[i + 1] == u'u') {
        if (int32_t code = HexAt(text, i + 2, 4); code >= 0) {
          out += static_cast<char16_t>(code);
          // Five here and one from the loop step over the six characters of %uXXXX. Decoded text
          // is not scanned again, so %2541 yields %41.
          i += 5;
          continue;
        }
      } else if (int32_t code = HexAt(text, i + 1, 2); code >= 0) {
        out += static_cast<char16_t>(code);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return Variant(std::move(out));
}

// Each row gives the script name, the fewest and most arguments, and the function. The maximum has
// to cover the highest index read, which is 4 in StyleOf.
const FunctionDef kFunctions[] = {
    {u"FormatNumber", 1, 5, FormatNumber},
    {u"FormatPercent", 1, 5, FormatPercent},
    {u"FormatCurrency", 1, 5, FormatCurrency},
    {u"Escape", 1, 1, Escape},
    {u"Unescape", 1, 1, Unescape},
};

}  // namespace

std::span<const FunctionDef> FormatFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
