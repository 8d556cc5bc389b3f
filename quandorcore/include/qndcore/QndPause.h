// The pause object that callers hand to long operations of the core (saving, rendering).
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// Implemented by the caller. The core asks it between steps of its work; a nonzero answer makes
// the operation return so that the caller can continue it later. The core never frees it.
// (Callers describe the answer both as int and as bool; the core declares int, nonzero = pause.)
class IQndCore_Pause {
 public:
  virtual int NeedToPause() = 0;

 protected:
  ~IQndCore_Pause() = default;
};
