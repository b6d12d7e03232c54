#include "automation/SafeArray.h"

#include <limits>

#include "automation/Error.h"

namespace automation {

namespace {

size_t ElementCount(const std::vector<SafeArray::Bound>& bounds) {
  size_t total = 1;
  for (const SafeArray::Bound& b : bounds) {
    if (b.count < 0) Raise(errors::SubscriptOutOfRange);
    if (b.count && total > (size_t{1} << 28) / static_cast<size_t>(b.count)) Raise(errors::OutOfMemory);
    total *= static_cast<size_t>(b.count);
  }
  return total;
}

}  // namespace

SafeArray::SafeArray(std::vector<Bound> bounds) : bounds_(std::move(bounds)) {
  data_.resize(ElementCount(bounds_));
}

std::shared_ptr<SafeArray> SafeArray::FromValues(std::vector<Variant> values) {
  auto array = std::make_shared<SafeArray>();
  array->bounds_ = {{0, static_cast<int32_t>(values.size())}};
  array->data_ = std::move(values);
  return array;
}

int32_t SafeArray::LowerBound(int32_t dim) const {
  if (dim < 1 || dim > Dimensions()) Raise(errors::SubscriptOutOfRange);
  return bounds_[static_cast<size_t>(dim - 1)].lower;
}

int32_t SafeArray::UpperBound(int32_t dim) const {
  if (dim < 1 || dim > Dimensions()) Raise(errors::SubscriptOutOfRange);
  const Bound& b = bounds_[static_cast<size_t>(dim - 1)];
  return static_cast<int32_t>(static_cast<int64_t>(b.lower) + b.count - 1);
}

Variant& SafeArray::At(std::span<const int32_t> indexes) {
  if (indexes.size() != bounds_.size()) Raise(errors::SubscriptOutOfRange);
  size_t offset = 0, stride = 1;
  for (size_t d = 0; d < bounds_.size(); ++d) {
    int64_t i = static_cast<int64_t>(indexes[d]) - bounds_[d].lower;
    if (i < 0 || i >= bounds_[d].count) Raise(errors::SubscriptOutOfRange);
    offset += static_cast<size_t>(i) * stride;
    stride *= static_cast<size_t>(bounds_[d].count);
  }
  return data_[offset];
}

void SafeArray::Redim(std::vector<Bound> bounds, bool preserve) {
  if (fixed_ || locks > 0) Raise(errors::ArrayFixedOrLocked);
  size_t total = ElementCount(bounds);
  if (!preserve || bounds_.empty()) {
    bounds_ = std::move(bounds);
    data_.clear();
    data_.resize(total);
    return;
  }
  if (bounds.size() != bounds_.size()) Raise(errors::SubscriptOutOfRange);
  for (size_t d = 0; d + 1 < bounds.size(); ++d)
    if (bounds[d].count != bounds_[d].count || bounds[d].lower != bounds_[d].lower)
      Raise(errors::SubscriptOutOfRange);
  // Elements are stored with the first index fastest, so the last dimension grows or shrinks at the end.
  data_.resize(total);
  bounds_ = std::move(bounds);
}

}  // namespace automation
