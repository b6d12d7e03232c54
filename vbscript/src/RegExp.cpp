#include "RegExp.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "RunLimits.h"
#include "automation/Error.h"

namespace vbscript {

using namespace automation;

namespace {

constexpr int32_t kRegExpSyntaxError = 5017;

// Read-only, zero-based lists: Matches and SubMatches.
template <class Tag>
class ValueList : public Dispatchable<ValueList<Tag>> {
 public:
  static constexpr const char16_t* kTypeName = Tag::kName;
  static const DispatchTable<ValueList>& Table() {
    static const DispatchTable<ValueList> table(
        {
            {u"Item", kInvokeMethod | kInvokePropertyGet, 1, 1,
             [](ValueList& l, uint32_t, Arguments a) { return l.Item(a[0]->ToLong()); }},
            {u"Count", kInvokeMethod | kInvokePropertyGet, 0, 0,
             [](ValueList& l, uint32_t, Arguments) { return Variant(static_cast<int32_t>(l.items_.size())); }},
        },
        u"Item");
    return table;
  }

  explicit ValueList(std::vector<Variant> items) : items_(std::move(items)) {}

  Variant Item(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) Raise(errors::InvalidProcedureCall);
    return items_[static_cast<size_t>(index)];
  }

  Ref<Enumerator> NewEnum() override {
    struct It : Enumerator {
      std::vector<Variant> items;
      size_t next = 0;
      bool Next(Variant& out) override {
        if (next >= items.size()) return false;
        out = items[next++];
        return true;
      }
    };
    auto* it = new It;
    it->items = items_;
    return Ref<Enumerator>(it);
  }

 private:
  std::vector<Variant> items_;
};

struct MatchesTag {
  static constexpr const char16_t* kName = u"IMatchCollection2";
};
struct SubMatchesTag {
  static constexpr const char16_t* kName = u"ISubMatches";
};
using MatchCollection = ValueList<MatchesTag>;
using SubMatches = ValueList<SubMatchesTag>;

class Match : public Dispatchable<Match> {
 public:
  static constexpr const char16_t* kTypeName = u"IMatch2";
  static const DispatchTable<Match>& Table() {
    static const DispatchTable<Match> table(
        {
            {u"Value", kInvokeMethod | kInvokePropertyGet, 0, 0,
             [](Match& m, uint32_t, Arguments) { return Variant(m.value_); }},
            {u"FirstIndex", kInvokeMethod | kInvokePropertyGet, 0, 0,
             [](Match& m, uint32_t, Arguments) { return Variant(m.firstIndex_); }},
            {u"Length", kInvokeMethod | kInvokePropertyGet, 0, 0,
             [](Match& m, uint32_t, Arguments) { return Variant(static_cast<int32_t>(m.value_.size())); }},
            // m.SubMatches(i) reads one group, as the collection's default Item would.
            {u"SubMatches", kInvokeMethod | kInvokePropertyGet, 0, 1,
             [](Match& m, uint32_t kind, Arguments a) {
               if (a.empty()) return Variant(m.subMatches_);
               return m.subMatches_->Invoke(kDispIdValue, kind, a);
             }},
        },
        u"Value");
    return table;
  }

  Match(Text value, int32_t firstIndex, Ref<Object> subMatches)
      : value_(std::move(value)), firstIndex_(firstIndex), subMatches_(std::move(subMatches)) {}

 private:
  Text value_;
  int32_t firstIndex_;
  Ref<Object> subMatches_;
};

}  // namespace

class CompiledPattern {
 public:
  CompiledPattern(TextView pattern, bool ignoreCase, bool multiline) {
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY;
    if (ignoreCase) options |= PCRE2_CASELESS | PCRE2_UCP;
    if (multiline) options |= PCRE2_MULTILINE;
    int code = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &code, &offset,
                          nullptr);
    if (!code_) Raise(kRegExpSyntaxError);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (!data_) {
      pcre2_code_free(code_);
      Raise(errors::OutOfMemory);
    }
  }
  ~CompiledPattern() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  CompiledPattern(const CompiledPattern&) = delete;
  CompiledPattern& operator=(const CompiledPattern&) = delete;

  // Matches at or after `start`; false when there is none.
  bool MatchAt(TextView subject, size_t start) const {
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0, data_,
                         nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
      Raise(errors::OutOfStackSpace);
    if (rc < 0) Raise(errors::InvalidProcedureCall);
    return true;
  }
  const PCRE2_SIZE* Offsets() const { return pcre2_get_ovector_pointer(data_); }
  uint32_t Groups() const {
    uint32_t count = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

RegExp::RegExp() = default;
RegExp::~RegExp() = default;

void RegExp::SetPattern(Text pattern) {
  pattern_ = std::move(pattern);
  compiled_.reset();
}
void RegExp::SetIgnoreCase(bool value) {
  ignoreCase_ = value;
  compiled_.reset();
}
void RegExp::SetMultiline(bool value) {
  multiline_ = value;
  compiled_.reset();
}

const CompiledPattern& RegExp::Compiled() {
  if (!compiled_) compiled_ = std::make_unique<CompiledPattern>(pattern_, ignoreCase_, multiline_);
  return *compiled_;
}

std::vector<RegExp::Found> RegExp::FindAll(TextView subject, bool all) {
  const CompiledPattern& p = Compiled();
  const uint32_t groups = p.Groups();
  std::vector<Found> found;
  size_t start = 0;
  while (start <= subject.size() && p.MatchAt(subject, start)) {
    limits::CheckDeadline();
    const PCRE2_SIZE* ov = p.Offsets();
    Found f{ov[0], ov[1], {}};
    f.groups.reserve(groups);
    for (uint32_t g = 1; g <= groups; ++g)
      f.groups.emplace_back(ov[2 * g] == PCRE2_UNSET ? Text::npos : ov[2 * g], ov[2 * g + 1]);
    found.push_back(std::move(f));
    if (!all) break;
    // An empty match moves on by one character, as the scripting engines do.
    start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
  }
  return found;
}

bool RegExp::Test(TextView subject) { return Compiled().MatchAt(subject, 0); }

Text RegExp::Replace(TextView subject, TextView replacement) {
  std::vector<Found> found = FindAll(subject, global_);
  Text out;
  out.reserve(subject.size());
  size_t copied = 0;
  for (const Found& f : found) {
    out.append(subject.substr(copied, f.start - copied));
    for (size_t i = 0; i < replacement.size(); ++i) {
      char16_t c = replacement[i];
      if (c != u'$' || i + 1 == replacement.size()) {
        out.push_back(c);
        continue;
      }
      char16_t n = replacement[i + 1];
      if (n == u'$') {
        out.push_back(u'$');
        ++i;
      } else if (n == u'&') {
        out.append(subject.substr(f.start, f.end - f.start));
        ++i;
      } else if (n == u'`') {
        out.append(subject.substr(0, f.start));
        ++i;
      } else if (n == u'\'') {
        out.append(subject.substr(f.end));
        ++i;
      } else if (n >= u'0' && n <= u'9') {
        // $nn when that group exists, else $n, else the text stays as written.
        size_t group = n - u'0', used = 1;
        if (i + 2 < replacement.size() && replacement[i + 2] >= u'0' && replacement[i + 2] <= u'9') {
          size_t two = group * 10 + (replacement[i + 2] - u'0');
          if (two >= 1 && two <= f.groups.size()) group = two, used = 2;
        }
        if (group >= 1 && group <= f.groups.size()) {
          auto [s, e] = f.groups[group - 1];
          if (s != Text::npos) out.append(subject.substr(s, e - s));
          i += used;
        } else {
          out.push_back(c);
        }
      } else {
        out.push_back(c);
      }
    }
    copied = f.end;
  }
  out.append(subject.substr(copied));
  return out;
}

Ref<Object> RegExp::Execute(TextView subject) {
  std::vector<Variant> matches;
  for (const Found& f : FindAll(subject, global_)) {
    std::vector<Variant> subs;
    for (auto [s, e] : f.groups) subs.push_back(s == Text::npos ? Variant() : Variant(Text(subject.substr(s, e - s))));
    Ref<Object> subMatches(new SubMatches(std::move(subs)));
    matches.emplace_back(Ref<Object>(new Match(Text(subject.substr(f.start, f.end - f.start)),
                                               static_cast<int32_t>(f.start), std::move(subMatches))));
  }
  return Ref<Object>(new MatchCollection(std::move(matches)));
}

const DispatchTable<RegExp>& RegExp::Table() {
  constexpr uint32_t kGetLet = kInvokeMethod | kInvokePropertyGet | kInvokePropertyPut;
  static const DispatchTable<RegExp> table({
      {u"Pattern", kGetLet, 0, 0,
       [](RegExp& r, uint32_t kind, Arguments a) {
         if (IsPut(kind)) {
           r.SetPattern(PutValue(a).ToText());
           return Variant();
         }
         return Variant(r.Pattern());
       }},
      {u"IgnoreCase", kGetLet, 0, 0,
       [](RegExp& r, uint32_t kind, Arguments a) {
         if (IsPut(kind)) {
           r.SetIgnoreCase(PutValue(a).ToBool());
           return Variant();
         }
         return Variant(r.IgnoreCase());
       }},
      {u"Global", kGetLet, 0, 0,
       [](RegExp& r, uint32_t kind, Arguments a) {
         if (IsPut(kind)) {
           r.SetGlobal(PutValue(a).ToBool());
           return Variant();
         }
         return Variant(r.Global());
       }},
      {u"Multiline", kGetLet, 0, 0,
       [](RegExp& r, uint32_t kind, Arguments a) {
         if (IsPut(kind)) {
           r.SetMultiline(PutValue(a).ToBool());
           return Variant();
         }
         return Variant(r.Multiline());
       }},
      {u"Test", kInvokeMethod, 1, 1,
       [](RegExp& r, uint32_t, Arguments a) { return Variant(r.Test(a[0]->ToText())); }},
      {u"Replace", kInvokeMethod, 2, 2,
       [](RegExp& r, uint32_t, Arguments a) {
         // The replacement is taken as a number's text where it is a Boolean: True gives "-1".
         const Variant& with = *a[1];
         Text replacement = with.Type() == automation::VarType::Boolean ? Variant(with.ToInteger()).ToText() : with.ToText();
         return Variant(r.Replace(a[0]->ToText(), replacement));
       }},
      {u"Execute", kInvokeMethod, 1, 1,
       [](RegExp& r, uint32_t, Arguments a) { return Variant(r.Execute(a[0]->ToText())); }},
  });
  return table;
}

}  // namespace vbscript
