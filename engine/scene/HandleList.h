#pragma once
// Handles taken before calling out (a call may destroy or add what the list names), with
// room in place for the usual few, so taking them allocates nothing.
#include <array>
#include <cstddef>
#include <vector>

#include "engine/scene/Object.h"

namespace bw {

template <class T, std::size_t N = 8>
class HandleList {
 public:
  void push_back(T* p) {
    if (size_ < N)
      few_[size_] = p;
    else
      more_.emplace_back(p);
    ++size_;
  }
  std::size_t size() const { return size_; }
  // Calls f with each one still alive.
  template <class F>
  void ForEachAlive(F&& f) const {
    for (std::size_t i = 0; i < size_; ++i)
      if (T* p = (i < N ? few_[i] : more_[i - N]).get()) f(*p);
  }

 private:
  std::array<Handle<T>, N> few_;
  std::vector<Handle<T>> more_;
  std::size_t size_ = 0;
};

}  // namespace bw
