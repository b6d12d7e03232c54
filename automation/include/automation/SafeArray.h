#pragma once
// Arrays of Variants with any number of dimensions and lower bounds, stored with the first index
// varying fastest (so ReDim Preserve of the last dimension keeps every element in place).
#include <cstdint>
#include <span>
#include <vector>

#include "automation/Variant.h"

namespace automation {

class SafeArray {
 public:
  struct Bound {
    int32_t lower;
    int32_t count;  // elements in this dimension, >= 0
  };

  SafeArray() = default;
  explicit SafeArray(std::vector<Bound> bounds);  // 7 on a size that cannot be held
  // Arrays nested in arrays are copied and freed level by level, not by a recursion as deep as
  // the nesting. A copy is not locked.
  SafeArray(const SafeArray& other);
  SafeArray& operator=(const SafeArray& other);
  ~SafeArray();
  // A one-dimensional array 0..n-1 of these values.
  static std::shared_ptr<SafeArray> FromValues(std::vector<Variant> values);

  int32_t Dimensions() const noexcept { return static_cast<int32_t>(bounds_.size()); }
  // Bounds of dimension `dim` (from 1); error 9 outside.
  int32_t LowerBound(int32_t dim = 1) const;
  int32_t UpperBound(int32_t dim = 1) const;
  const std::vector<Bound>& Bounds() const noexcept { return bounds_; }
  size_t Size() const noexcept { return data_.size(); }

  // Element at `indexes` (one per dimension); error 9 when out of range or the count is wrong.
  Variant& At(std::span<const int32_t> indexes);
  Variant& At(int32_t index) { return At(std::span<const int32_t>(&index, 1)); }

  // Changes the bounds; with `preserve` only the last dimension may change and elements are kept.
  void Redim(std::vector<Bound> bounds, bool preserve);
  // Fixed arrays (Dim a(3)) refuse ReDim with error 10.
  bool Fixed() const noexcept { return fixed_; }
  void SetFixed(bool fixed) noexcept { fixed_ = fixed; }
  // Locked while For Each runs over it: Erase and ReDim raise 10.
  int32_t locks = 0;

  std::vector<Variant>& Data() noexcept { return data_; }
  const std::vector<Variant>& Data() const noexcept { return data_; }

 private:
  std::vector<Bound> bounds_;
  std::vector<Variant> data_;
  bool fixed_ = false;
};

}  // namespace automation
