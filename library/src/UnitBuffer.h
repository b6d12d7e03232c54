#pragma once
// A reusable scratch buffer of UTF-16 units with spare room past its capacity, so vector loops may
// read and write a little past the end of what they hold without a tail case. Every unit is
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

  char16_t* Data() noexcept { return data_.get(); }
  const char16_t* Data() const noexcept { return data_.get(); }
  size_t Capacity() const noexcept { return capacity_; }

  // Makes Capacity() at least `units`, keeping the first `keep` units; returns Data().
  char16_t* Grow(size_t units, size_t keep) {
    if (units <= capacity_) return data_.get();
    const size_t grown = std::max({units, capacity_ * 2, size_t{256}});
    auto fresh = std::make_unique<char16_t[]>(grown + kSlack);
    if (keep) std::memcpy(fresh.get(), data_.get(), keep * sizeof(char16_t));
    data_ = std::move(fresh);
    capacity_ = grown;
    return data_.get();
  }

 private:
  std::unique_ptr<char16_t[]> data_;
  size_t capacity_ = 0;
};

}  // namespace vindral
