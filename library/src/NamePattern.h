#pragma once
// A compiled folder-listing pattern: *, ?, #, [list], [!list] and ranges, by character code.
#include <utility>
#include <vector>

#include "automation/Text.h"

namespace vindral::files {

class NamePattern {
 public:
  // Raises 93 for an unclosed "[" or a descending range.
  explicit NamePattern(automation::TextView pattern);
  // Whether the whole of `name` matches.
  bool Matches(automation::TextView name) const;

 private:
  enum class Kind { Literal, AnyOne, Digit, AnyRun, List };
  struct Token {
    explicit Token(Kind k, char16_t unit = 0) : kind(k), literal(unit) {}
    Kind kind;
    char16_t literal;
    bool negated = false;
    std::vector<std::pair<char16_t, char16_t>> ranges;
  };

  static Token ParseList(automation::TextView pattern, size_t& pos);
  static bool MatchesOne(const Token& token, char16_t unit);

  std::vector<Token> tokens_;
};

}  // namespace vindral::files
