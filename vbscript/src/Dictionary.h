#pragma once
// Scripting.Dictionary: keys and items in insertion order, keys compared by value (text keys by
// code or, with CompareMode 1, ignoring case).
#include <unordered_map>
#include <vector>

#include "CycleRegistry.h"
#include "automation/DispatchTable.h"

namespace vbscript {

using automation::Text;
using automation::Variant;

class Dictionary : public automation::Dispatchable<Dictionary>, public Collectible {
 public:
  static constexpr const char16_t* kTypeName = u"Dictionary";
  static const automation::DispatchTable<Dictionary>& Table();

  void Add(const Variant& key, Variant item);      // 457 when the key exists
  bool Exists(const Variant& key) const;
  Variant Item(const Variant& key);                // a missing key is added with an Empty item
  void SetItem(const Variant& key, Variant item);  // adds or replaces
  void ChangeKey(const Variant& oldKey, const Variant& newKey);  // 32811 when absent, 457 when taken
  Variant Keys() const;                            // an array 0..Count-1
  Variant Items() const;
  void Remove(const Variant& key);                 // 32811 when absent
  void RemoveAll();
  int32_t Count() const noexcept { return static_cast<int32_t>(entries_.size()); }
  int32_t CompareMode() const noexcept { return compareMode_; }
  void SetCompareMode(int32_t mode);               // only while empty (else 5)

  automation::Ref<automation::Enumerator> NewEnum() override;

  automation::Object& AsObject() noexcept override { return *this; }
  void VisitValues(const std::function<void(const Variant&)>& visit) const override;
  void DropValues() noexcept override;

 private:
  // The form of a key that equal keys share.
  struct KeyForm {
    int kind;  // 0 text, 1 number, 2 object, 3 other (Empty, Null, Boolean)
    Text text;
    double number = 0;
    const void* object = nullptr;
    bool operator==(const KeyForm& o) const {
      return kind == o.kind && text == o.text && number == o.number && object == o.object;
    }
  };
  struct KeyHash {
    size_t operator()(const KeyForm& k) const;
  };
  KeyForm FormOf(const Variant& key) const;
  size_t IndexOf(const Variant& key) const;  // npos when absent
  void Reindex();

  struct Entry {
    Variant key;
    Variant item;
  };
  std::vector<Entry> entries_;
  std::unordered_map<KeyForm, size_t, KeyHash> index_;
  int32_t compareMode_ = 0;
};

}  // namespace vbscript
