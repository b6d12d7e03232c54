#pragma once
// The run time's ordered collection: values addressed from 1, optionally by a text key.
#include <vector>

#include "automation/DispatchTable.h"

namespace automation {

class Collection : public Dispatchable<Collection> {
 public:
  static constexpr const char16_t* kTypeName = u"Collection";
  static const DispatchTable<Collection>& Table();

  // Add(item, [key], [before], [after]); 457 for a duplicate key, 5 for a bad position.
  void Add(Variant item, const Variant& key = Variant::Missing(), const Variant& before = Variant::Missing(),
           const Variant& after = Variant::Missing());
  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  // By position (from 1) or by key (case-insensitive); 5 when there is none.
  const Variant& Item(const Variant& indexOrKey) const;
  void Remove(const Variant& indexOrKey);

  Ref<Enumerator> NewEnum() override;

 private:
  size_t IndexOf(const Variant& indexOrKey) const;
  struct Entry {
    Variant value;
    Text key;
    bool hasKey = false;
  };
  std::vector<Entry> items_;
};

}  // namespace automation
