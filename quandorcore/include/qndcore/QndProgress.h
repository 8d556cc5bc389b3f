// The progress callback the editor hands to long operations of the core (saving).
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// Implemented by the caller; the core never frees it. The core sets the range once, then reports
// positions inside it; a nonzero answer of SetPos, or IsCancelled answering nonzero, stops the
// operation, which then fails.
class IQndEdt_ProgressCallback {
 public:
  virtual int IsCancelled() = 0;
  virtual void SetRange(float low, float high) = 0;
  virtual int SetPos(float position) = 0;
  virtual ~IQndEdt_ProgressCallback() {}
};
