// Fuzzes RegExp patterns: the input's first byte holds the flags (1 IgnoreCase, 2 Global,
// 4 Multiline), the second the pattern's length in UTF-16 units, the rest little-endian units, the
// pattern first and then the subject (lone surrogates included).
//
//   build-clang/fuzz/regexp_fuzz build-clang/fuzz-corpus/regexp fuzz/corpus/regexp
//
// A bad pattern or a match that exhausts the matcher fails with a numbered error only; Test,
// Replace and Execute agree on whether there is a match; replacing each match by itself gives the
// subject back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "RegExp.h"
#include "automation/Error.h"
#include "automation/Object.h"
#include "automation/Ref.h"
#include "automation/Text.h"
#include "automation/Variant.h"

namespace {

using automation::Text;
using automation::TextView;

[[noreturn]] void Fail(const char* what) {
  std::cerr << what << "\n";
  std::abort();
}

int32_t CountOf(automation::Object& matches) {
  return automation::GetProperty(matches, u"Count").ToLong();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Text units((size - 2) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 + 2 * i] | data[3 + 2 * i] << 8);
  const size_t patternLength = std::min<size_t>(data[1], units.size());
  const Text pattern = units.substr(0, patternLength);
  const Text subject = units.substr(patternLength);

  auto regExp = automation::MakeRef<vbscript::RegExp>();
  try {
    regExp->SetPattern(pattern);
    regExp->SetIgnoreCase(data[0] & 1);
    regExp->SetGlobal(data[0] & 2);
    regExp->SetMultiline(data[0] & 4);
    const bool found = regExp->Test(subject);
    if (regExp->Replace(subject, u"$&") != subject) Fail("replacing the matches by themselves changed the subject");
    const bool marked = regExp->Replace(subject, u"\uFFFF$&").size() > subject.size();
    if (marked != found) Fail("Test and Replace disagree");
    const automation::Ref<automation::Object> matches = regExp->Execute(subject);
    const int32_t count = CountOf(*matches);
    if ((count > 0) != found || (!regExp->Global() && count > 1)) Fail("Test and Execute disagree");
  } catch (const automation::Error& e) {
    if (e.Number() == 0) Fail("an error without a number");
  }
  return 0;
}
