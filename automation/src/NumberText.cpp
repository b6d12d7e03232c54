// Text forms of numbers, independent of the process locale.
#include <charconv>
#include <cmath>
#include <string>

#include "automation/Variant.h"

namespace automation {

namespace {

// Rewrites to_chars' general form the way the run time writes numbers: "E+20", "E-05".
Text GeneralForm(const char* begin, const char* end) {
  Text out;
  out.reserve(static_cast<size_t>(end - begin) + 2);
  for (const char* p = begin; p != end; ++p) {
    if (*p == 'e') {
      out.push_back(u'E');
      ++p;
      char sign = (p != end && (*p == '+' || *p == '-')) ? *p++ : '+';
      out.push_back(static_cast<char16_t>(sign));
      std::string digits(p, end);
      if (digits.size() < 2) digits.insert(digits.begin(), 2 - digits.size(), '0');
      for (char c : digits) out.push_back(static_cast<char16_t>(c));
      break;
    }
    out.push_back(static_cast<char16_t>(*p));
  }
  return out;
}

template <class F>
Text FloatText(F value, int digits) {
  if (value == 0) return u"0";
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  return GeneralForm(buf, r.ptr);
}

}  // namespace

Text DoubleText(double value) { return FloatText(value, 15); }
Text SingleText(float value) { return FloatText(value, 7); }

Text CurrencyText(int64_t scaled) {
  bool negative = scaled < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  Text out = DecimalText(static_cast<int64_t>(magnitude / 10000));
  if (negative) out.insert(out.begin(), u'-');
  uint64_t fraction = magnitude % 10000;
  if (fraction) {
    Text f = DecimalText(static_cast<int64_t>(fraction));
    f.insert(f.begin(), 4 - f.size(), u'0');
    while (!f.empty() && f.back() == u'0') f.pop_back();
    out += u'.';
    out += f;
  }
  return out;
}

bool ParseNumber(TextView text, double& out) {
  size_t i = 0, n = text.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == u'\r' || c == u'\n'; };
  while (i < n && blank(text[i])) ++i;
  while (n > i && blank(text[n - 1])) --n;
  if (i == n) return false;
  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') {
    negative = text[i] == u'-';
    ++i;
    while (i < n && blank(text[i])) ++i;
  }
  if (i + 1 < n && text[i] == u'&') {
    int base = 0;
    char16_t kind = text[i + 1] | 32;
    if (kind == u'h') base = 16;
    if (kind == u'o') base = 8;
    if (!base) return false;
    i += 2;
    if (i == n) return false;
    uint64_t value = 0;
    for (; i < n; ++i) {
      char16_t c = text[i];
      int d;
      if (c >= u'0' && c <= u'9') d = c - u'0';
      else if (base == 16 && (c | 32) >= u'a' && (c | 32) <= u'f') d = (c | 32) - u'a' + 10;
      else return false;
      if (d >= base) return false;
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      if (value > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal and octal texts denote 16- or 32-bit patterns.
    double v = value <= 0xFFFF ? static_cast<double>(static_cast<int16_t>(value))
                               : static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    out = negative ? -v : v;
    return true;
  }
  // Plain decimal: digits (with thousands separators), optional fraction and exponent.
  std::string ascii;
  ascii.reserve(n - i);
  bool digits = false, point = false;
  for (; i < n; ++i) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      digits = true;
      ascii.push_back(static_cast<char>(c));
    } else if (c == u',' && !point && digits) {
      continue;
    } else if (c == u'.' && !point) {
      point = true;
      ascii.push_back('.');
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < n && ((text[i] | 32) == u'e' || (text[i] | 32) == u'd')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < n && (text[j] == u'+' || text[j] == u'-')) exp.push_back(static_cast<char>(text[j++]));
    size_t start = j;
    while (j < n && text[j] >= u'0' && text[j] <= u'9') exp.push_back(static_cast<char>(text[j++]));
    if (j == start) return false;
    ascii += exp;
    i = j;
  }
  if (i != n) return false;
  double value = 0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; only too large is out of range.
    value = ascii.find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

}  // namespace automation
