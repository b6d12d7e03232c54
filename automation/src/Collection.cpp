#include "automation/Collection.h"

#include "automation/TextCase.h"

namespace automation {

namespace {

class CollectionEnumerator : public Enumerator {
 public:
  explicit CollectionEnumerator(std::vector<Variant> items) : items_(std::move(items)) {}
  bool Next(Variant& out) override {
    if (next_ >= items_.size()) return false;
    out = items_[next_++];
    return true;
  }

 private:
  std::vector<Variant> items_;
  size_t next_ = 0;
};

}  // namespace

const DispatchTable<Collection>& Collection::Table() {
  static const DispatchTable<Collection> table(
      {
          {u"Add", kInvokeMethod, 1, 4,
           [](Collection& c, uint32_t, Arguments a) {
             auto arg = [&](size_t i) -> const Variant& {
               static const Variant missing = Variant::Missing();
               return i < a.size() ? *a[i] : missing;
             };
             c.Add(*a[0], arg(1), arg(2), arg(3));
             return Variant();
           }},
          {u"Count", kInvokeMethod | kInvokePropertyGet, 0, 0,
           [](Collection& c, uint32_t, Arguments) { return Variant(c.Count()); }},
          {u"Item", kInvokeMethod | kInvokePropertyGet, 1, 1,
           [](Collection& c, uint32_t, Arguments a) { return c.Item(*a[0]); }},
          {u"Remove", kInvokeMethod, 1, 1,
           [](Collection& c, uint32_t, Arguments a) {
             c.Remove(*a[0]);
             return Variant();
           }},
      },
      u"Item");
  return table;
}

size_t Collection::IndexOf(const Variant& indexOrKey) const {
  Variant key = indexOrKey.Dereferenced();
  if (key.IsString()) {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].hasKey && EqualsNoCase(items_[i].key, key.RawText())) return i;
    Raise(errors::InvalidProcedureCall);
  }
  int32_t index = key.ToLong();
  if (index < 1 || index > Count()) Raise(errors::SubscriptOutOfRange);
  return static_cast<size_t>(index - 1);
}

void Collection::Add(Variant item, const Variant& key, const Variant& before, const Variant& after) {
  Entry entry{std::move(item), {}, false};
  if (!key.IsMissing()) {
    entry.key = key.ToText();
    entry.hasKey = true;
    for (const Entry& e : items_)
      if (e.hasKey && EqualsNoCase(e.key, entry.key)) Raise(errors::KeyAlreadyAssociated);
  }
  if (!before.IsMissing() && !after.IsMissing()) Raise(errors::InvalidProcedureCall);
  size_t at = items_.size();
  if (!before.IsMissing()) at = IndexOf(before);
  if (!after.IsMissing()) at = IndexOf(after) + 1;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

const Variant& Collection::Item(const Variant& indexOrKey) const { return items_[IndexOf(indexOrKey)].value; }

void Collection::Remove(const Variant& indexOrKey) {
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(IndexOf(indexOrKey)));
}

Ref<Enumerator> Collection::NewEnum() {
  std::vector<Variant> snapshot;
  snapshot.reserve(items_.size());
  for (const Entry& e : items_) snapshot.push_back(e.value);
  return Ref<Enumerator>(new CollectionEnumerator(std::move(snapshot)));
}

}  // namespace automation
