#pragma once
// A reusable scratch buffer of UTF-16 units with spare room past its capacity, and a little in front
// of it, so vector loops may read and write a little past the end of what they hold without a tail
// case. Every unit is
// initialised (zero until written), so such reads never see indeterminate values.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace vindral {

class UnitBuffer {
 public:
  // Units past capacity() that stay readable and writable.
  static constexpr size_t kSlack = 96;
  // Units in front of Data() that stay readable.
  static constexpr size_t kFront = 8;

  char16_t* Data() noexcept { return data_ ? data_.get() + kFront : nullptr; }
  const char16_t* Data() const noexcept { return data_ ? data_.get() + kFront : nullptr; }
  size_t Capacity() const noexcept { return capacity_; }

  // Makes Capacity() at least `units`, keeping the first `keep` units; returns Data().
  char16_t* Grow(size_t units, size_t keep) {
    if (units <= capacity_) return Data();
    const size_t grown = std::max({units, capacity_ * 2, size_t{256}});
    auto fresh = std::make_unique<char16_t[]>(kFront + grown + kSlack);
    if (keep) std::memcpy(fresh.get() + kFront, Data(), keep * sizeof(char16_t));
    data_ = std::move(fresh);
    capacity_ = grown;
    return Data();
  }

 private:
  std::unique_ptr<char16_t[]> data_;
  size_t capacity_ = 0;
};

}  // namespace vindral
