/*
 * Holds the one recursive mutex that every CoreGuard locks, made on first call.
 */
#include "QndLock.h"

namespace qndcore {

std::recursive_mutex& CoreMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace qndcore
