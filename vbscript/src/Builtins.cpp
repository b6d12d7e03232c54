// Name lookup over the tables of every area, sorted once and searched without allocating.
#include <algorithm>
#include <vector>

#include "FunctionsSupport.h"

namespace vbscript::builtins {
namespace {

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Built-in names are ASCII, so folding ASCII letters is enough to order and find them.
int CompareNames(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

template <class Def>
const Def* Search(const std::vector<const Def*>& sorted, std::u16string_view name) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                             [](const Def* d, std::u16string_view n) { return CompareNames(d->name, n) < 0; });
  return it != sorted.end() && CompareNames((*it)->name, name) == 0 ? *it : nullptr;
}

template <class Def>
void SortByName(std::vector<const Def*>& defs) {
  std::sort(defs.begin(), defs.end(), [](const Def* a, const Def* b) { return CompareNames(a->name, b->name) < 0; });
}

const std::vector<const FunctionDef*>& SortedFunctions() {
  static const std::vector<const FunctionDef*> sorted = [] {
    std::vector<const FunctionDef*> all;
    for (auto table : {StringFunctions(), ConversionFunctions(), MathFunctions(), InspectionFunctions(),
                       DateFunctions(), FormatFunctions(), ByteFunctions(), UserInterfaceFunctions()})
      for (const FunctionDef& def : table) all.push_back(&def);
    SortByName(all);
    return all;
  }();
  return sorted;
}

const std::vector<const ConstantDef*>& SortedConstants() {
  static const std::vector<const ConstantDef*> sorted = [] {
    std::vector<const ConstantDef*> all;
    for (const ConstantDef& def : ConstantTable()) all.push_back(&def);
    SortByName(all);
    return all;
  }();
  return sorted;
}

}  // namespace

const FunctionDef* FindFunction(std::u16string_view name) { return Search(SortedFunctions(), name); }

const ConstantDef* FindConstant(std::u16string_view name) { return Search(SortedConstants(), name); }

}  // namespace vbscript::builtins
