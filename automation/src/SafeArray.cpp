#include "automation/SafeArray.h"

#include <limits>
#include <utility>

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

SafeArray::SafeArray(const SafeArray& other) : bounds_(other.bounds_), fixed_(other.fixed_) {
  std::vector<std::pair<const SafeArray*, SafeArray*>> work{{&other, this}};
  while (!work.empty()) {
    auto [from, to] = work.back();
    work.pop_back();
    to->data_.reserve(from->data_.size());
    for (const Variant& element : from->data_) {
      if (!element.IsArray()) {
        to->data_.push_back(element);
        continue;
      }
      const SafeArray& inner = *element.RawArray();
      auto shell = std::make_shared<SafeArray>();
      shell->bounds_ = inner.bounds_;
      shell->fixed_ = inner.fixed_;
      SafeArray* target = shell.get();
      to->data_.emplace_back(std::move(shell));
      work.emplace_back(&inner, target);
    }
  }
}

SafeArray& SafeArray::operator=(const SafeArray& other) {
  if (this != &other) {
    SafeArray copy(other);
    std::swap(bounds_, copy.bounds_);
    std::swap(data_, copy.data_);
    std::swap(fixed_, copy.fixed_);
    locks = 0;
  }
  return *this;
}

namespace {

// Element lists of nested arrays wait here while an outer array is freed.
struct ArrayRelease {
  std::vector<std::vector<Variant>> waiting;
  bool draining = false;
};

bool HoldsArrays(const std::vector<Variant>& data) {
  for (const Variant& v : data)
    if (v.IsArray()) return true;
  return false;
}

}  // namespace

SafeArray::~SafeArray() {
  if (!HoldsArrays(data_)) return;
  thread_local ArrayRelease release;
  if (release.draining) {
    try {
      release.waiting.push_back(std::move(data_));
      return;
    } catch (...) {
      return;  // no room to queue: the elements go here, one level deeper
    }
  }
  release.draining = true;
  { std::vector<Variant> mine = std::move(data_); }
  while (!release.waiting.empty()) {
    std::vector<Variant> next = std::move(release.waiting.back());
    release.waiting.pop_back();
  }
  release.draining = false;
}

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
