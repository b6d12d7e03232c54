#pragma once
// The RegExp object (New RegExp, CreateObject("VBScript.RegExp")) with its Matches, Match and
// SubMatches collections. Patterns use the JavaScript-like syntax of VBScript, matched by PCRE2
// on UTF-16 text.
#include <memory>
#include <vector>

#include "automation/DispatchTable.h"

namespace vbscript {

using automation::Text;
using automation::TextView;

class CompiledPattern;

class RegExp : public automation::Dispatchable<RegExp> {
 public:
  static constexpr const char16_t* kTypeName = u"IRegExp2";
  static const automation::DispatchTable<RegExp>& Table();

  RegExp();
  ~RegExp() override;

  const Text& Pattern() const noexcept { return pattern_; }
  void SetPattern(Text pattern);
  bool IgnoreCase() const noexcept { return ignoreCase_; }
  void SetIgnoreCase(bool value);
  bool Global() const noexcept { return global_; }
  void SetGlobal(bool value) noexcept { global_ = value; }
  bool Multiline() const noexcept { return multiline_; }
  void SetMultiline(bool value);

  bool Test(TextView subject);
  // Replaces the first match (all with Global) by `replacement`, where $1..$99, $&, $`, $' and $$
  // stand for the groups, the match, the text before and after it, and "$".
  Text Replace(TextView subject, TextView replacement);
  automation::Ref<automation::Object> Execute(TextView subject);

 private:
  struct Found {
    size_t start, end;
    std::vector<std::pair<size_t, size_t>> groups;  // npos start for an unmatched group
  };
  const CompiledPattern& Compiled();
  // Every match from the start (only the first without Global).
  std::vector<Found> FindAll(TextView subject, bool all);

  Text pattern_;
  bool ignoreCase_ = false;
  bool global_ = false;
  bool multiline_ = false;
  std::unique_ptr<CompiledPattern> compiled_;  // dropped whenever pattern or flags change
};

}  // namespace vbscript
