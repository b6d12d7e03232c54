#include "Dictionary.h"

#include <functional>

#include "automation/Error.h"
#include "automation/SafeArray.h"
#include "automation/TextCase.h"

namespace vbscript {

using namespace automation;

namespace {

constexpr int32_t kElementNotFound = 32811;

}  // namespace

size_t Dictionary::KeyHash::operator()(const KeyForm& k) const {
  size_t h = std::hash<int>()(k.kind);
  h ^= std::hash<std::u16string>()(k.text) + 0x9e3779b9 + (h << 6) + (h >> 2);
  h ^= std::hash<double>()(k.number) + 0x9e3779b9 + (h << 6) + (h >> 2);
  h ^= std::hash<const void*>()(k.object) + 0x9e3779b9 + (h << 6) + (h >> 2);
  return h;
}

Dictionary::KeyForm Dictionary::FormOf(const Variant& key) const {
  KeyForm form{3, {}, 0, nullptr};
  switch (key.Type()) {
    case VarType::String:
      form.kind = 0;
      form.text = compareMode_ == 0 ? key.RawText() : ToLower(key.RawText());
      break;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Byte:
    case VarType::Date:
      form.kind = 1;
      form.number = key.ToDouble();
      break;
    case VarType::Object:
      form.kind = 2;
      form.object = key.RawObject();
      break;
    case VarType::Array:
      Raise(errors::TypeMismatch);
    default:
      form.number = static_cast<double>(static_cast<int>(key.Type())) * 3 + (key.Type() == VarType::Boolean && key.RawBool());
      break;
  }
  return form;
}

void Dictionary::VisitValues(const std::function<void(const Variant&)>& visit) const {
  for (const Entry& e : entries_) {
    visit(e.key);
    visit(e.item);
  }
}

void Dictionary::DropValues() noexcept {
  std::vector<Entry> old;
  old.swap(entries_);
  index_.clear();
}

size_t Dictionary::IndexOf(const Variant& key) const {
  auto it = index_.find(FormOf(key));
  return it == index_.end() ? Text::npos : it->second;
}

void Dictionary::Reindex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(FormOf(entries_[i].key), i);
}

void Dictionary::Add(const Variant& key, Variant item) {
  KeyForm form = FormOf(key);
  if (index_.count(form)) Raise(errors::KeyAlreadyAssociated);
  index_.emplace(std::move(form), entries_.size());
  entries_.push_back({key, std::move(item)});
}

bool Dictionary::Exists(const Variant& key) const { return IndexOf(key) != Text::npos; }

Variant Dictionary::Item(const Variant& key) {
  size_t i = IndexOf(key);
  if (i == Text::npos) {
    Add(key, Variant());
    return Variant();
  }
  return entries_[i].item;
}

void Dictionary::SetItem(const Variant& key, Variant item) {
  size_t i = IndexOf(key);
  if (i == Text::npos) {
    Add(key, std::move(item));
  } else {
    entries_[i].item = std::move(item);
  }
}

void Dictionary::ChangeKey(const Variant& oldKey, const Variant& newKey) {
  size_t i = IndexOf(oldKey);
  if (i == Text::npos) Raise(kElementNotFound);
  if (IndexOf(newKey) != Text::npos) Raise(errors::KeyAlreadyAssociated);
  index_.erase(FormOf(oldKey));
  entries_[i].key = newKey;
  index_.emplace(FormOf(newKey), i);
}

Variant Dictionary::Keys() const {
  std::vector<Variant> keys;
  keys.reserve(entries_.size());
  for (const Entry& e : entries_) keys.push_back(e.key);
  return Variant(SafeArray::FromValues(std::move(keys)));
}

Variant Dictionary::Items() const {
  std::vector<Variant> items;
  items.reserve(entries_.size());
  for (const Entry& e : entries_) items.push_back(e.item);
  return Variant(SafeArray::FromValues(std::move(items)));
}

void Dictionary::Remove(const Variant& key) {
  size_t i = IndexOf(key);
  if (i == Text::npos) Raise(kElementNotFound);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  Reindex();
}

void Dictionary::RemoveAll() {
  // Items may be objects whose release runs script code: clear the table first.
  std::vector<Entry> old;
  old.swap(entries_);
  index_.clear();
}

void Dictionary::SetCompareMode(int32_t mode) {
  if (mode < 0 || !entries_.empty()) Raise(errors::InvalidProcedureCall);
  compareMode_ = mode;
}

Ref<Enumerator> Dictionary::NewEnum() {
  struct Keys : Enumerator {
    std::vector<Variant> keys;
    size_t next = 0;
    bool Next(Variant& out) override {
      if (next >= keys.size()) return false;
      out = keys[next++];
      return true;
    }
  };
  auto* it = new Keys;
  for (const Entry& e : entries_) it->keys.push_back(e.key);
  return Ref<Enumerator>(it);
}

const DispatchTable<Dictionary>& Dictionary::Table() {
  static const DispatchTable<Dictionary> table(
      {
          {u"Add", kInvokeMethod, 2, 2,
           [](Dictionary& d, uint32_t, Arguments a) {
             d.Add(*a[0], *a[1]);
             return Variant();
           }},
          {u"Exists", kInvokeMethod | kInvokePropertyGet, 1, 1,
           [](Dictionary& d, uint32_t, Arguments a) { return Variant(d.Exists(*a[0])); }},
          {u"Item", kInvokeMethod | kInvokePropertyGet | kInvokePropertyPut | kInvokePropertyPutRef, 1, 1,
           [](Dictionary& d, uint32_t kind, Arguments a) {
             if (IsPut(kind)) {
               d.SetItem(*a[0], PutValue(a));
               return Variant();
             }
             return d.Item(*a[0]);
           }},
          {u"Key", kInvokePropertyPut, 1, 1,
           [](Dictionary& d, uint32_t, Arguments a) {
             d.ChangeKey(*a[0], PutValue(a));
             return Variant();
           }},
          {u"Keys", kInvokeMethod | kInvokePropertyGet, 0, 0,
           [](Dictionary& d, uint32_t, Arguments) { return d.Keys(); }},
          {u"Items", kInvokeMethod | kInvokePropertyGet, 0, 0,
           [](Dictionary& d, uint32_t, Arguments) { return d.Items(); }},
          {u"Remove", kInvokeMethod, 1, 1,
           [](Dictionary& d, uint32_t, Arguments a) {
             d.Remove(*a[0]);
             return Variant();
           }},
          {u"RemoveAll", kInvokeMethod, 0, 0,
           [](Dictionary& d, uint32_t, Arguments) {
             d.RemoveAll();
             return Variant();
           }},
          {u"Count", kInvokeMethod | kInvokePropertyGet, 0, 0,
           [](Dictionary& d, uint32_t, Arguments) { return Variant(d.Count()); }},
          {u"CompareMode", kInvokeMethod | kInvokePropertyGet | kInvokePropertyPut, 0, 0,
           [](Dictionary& d, uint32_t kind, Arguments a) {
             if (IsPut(kind)) {
               d.SetCompareMode(PutValue(a).ToLong());
               return Variant();
             }
             return Variant(d.CompareMode());
           }},
      },
      u"Item");
  return table;
}

}  // namespace vbscript
