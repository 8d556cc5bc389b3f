// Core objects in tests: freed through their Release when the owner goes.
#pragma once

#include <memory>

namespace core_test {

struct Releaser {
  template <class T>
  void operator()(T* p) const {
    if (p) p->Release();
  }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser>;

}  // namespace core_test
