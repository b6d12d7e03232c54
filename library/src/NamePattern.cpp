#include "NamePattern.h"

#include "FileHelpers.h"
#include "automation/Error.h"

namespace vindral::files {

using automation::Text;
using automation::TextView;

namespace {

[[noreturn]] void RaiseInvalidPattern(TextView pattern) {
  automation::Raise(automation::errors::InvalidPatternString,
                    automation::StandardDescription(automation::errors::InvalidPatternString) + u": " +
                        Text(pattern));
}

}  // namespace

NamePattern::NamePattern(TextView pattern) {
  size_t pos = 0;
  while (pos < pattern.size()) {
    const char16_t unit = pattern[pos++];
    switch (unit) {
      case u'*':
        if (tokens_.empty() || tokens_.back().kind != Kind::AnyRun) tokens_.emplace_back(Kind::AnyRun);
        break;
      case u'?':
        tokens_.emplace_back(Kind::AnyOne);
        break;
      case u'#':
        tokens_.emplace_back(Kind::Digit);
        break;
      case u'[': {
        Token list = ParseList(pattern, pos);
        // "[]" lists nothing and stands for the empty text.
        if (!list.ranges.empty() || list.negated) tokens_.push_back(std::move(list));
        break;
      }
      default:
        tokens_.emplace_back(Kind::Literal, unit);
        break;
    }
  }
}

// Reads the list that starts after "[" at `pos`; leaves `pos` after its "]".
NamePattern::Token NamePattern::ParseList(TextView pattern, size_t& pos) {
  Token token(Kind::List);
  if (pos < pattern.size() && pattern[pos] == u'!') {
    token.negated = true;
    ++pos;
  }
  const size_t close = pattern.find(u']', pos);
  if (close == TextView::npos) RaiseInvalidPattern(pattern);
  const TextView items = pattern.substr(pos, close - pos);
  for (size_t i = 0; i < items.size(); ++i) {
    const char16_t first = items[i];
    if (i + 2 < items.size() && items[i + 1] == u'-') {
      const char16_t last = items[i + 2];
      if (last < first) RaiseInvalidPattern(pattern);
      token.ranges.emplace_back(first, last);
      i += 2;
    } else {
      token.ranges.emplace_back(first, first);
    }
  }
  pos = close + 1;
  return token;
}

bool NamePattern::MatchesOne(const Token& token, char16_t unit) {
  switch (token.kind) {
    case Kind::Literal:
      return unit == token.literal;
    case Kind::AnyOne:
      return true;
    case Kind::Digit:
      return unit >= u'0' && unit <= u'9';
    case Kind::List: {
      bool listed = false;
      for (const auto& [first, last] : token.ranges) listed = listed || (unit >= first && unit <= last);
      return listed != token.negated;
    }
    case Kind::AnyRun:
      break;
  }
  return false;
}

// Every token but "*" takes exactly one character, so retrying from the latest "*" suffices.
bool NamePattern::Matches(TextView name) const {
  size_t s = 0;
  size_t t = 0;
  size_t starToken = TextView::npos;
  size_t starName = 0;
  while (s < name.size() || t < tokens_.size()) {
    if (t < tokens_.size()) {
      if (tokens_[t].kind == Kind::AnyRun) {
        starToken = t++;
        starName = s;
        continue;
      }
      if (s < name.size() && MatchesOne(tokens_[t], name[s])) {
        ++s;
        ++t;
        continue;
      }
    }
    if (starToken == TextView::npos || starName >= name.size()) return false;
    s = ++starName;
    t = starToken + 1;
  }
  return true;
}

bool MatchesPattern(TextView name, TextView pattern) { return NamePattern(pattern).Matches(name); }

}  // namespace vindral::files
