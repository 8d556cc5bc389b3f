// Progress of a compression run as the caller's progress function sees it.
#pragma once

#include "densor.h"

class IPDE_CompressCallback {
 public:
  virtual ~IPDE_CompressCallback();
  virtual void OnPageDone(int page_index) = 0;
};

// Page i of n reports trunc((i + 1) / n * scale + 0.5) + offset; the pipeline uses scale 60 and
// offset 10, so the pages move the bar from 10 to 70.
class CPDE_CompressPDFCalls : public IPDE_CompressCallback {
 public:
  CPDE_CompressPDFCalls(CompressProgressProc progress, int page_count, int scale, int offset)
      : m_Progress(progress), m_PageCount(page_count), m_Scale(scale), m_Offset(offset) {}

  void OnPageDone(int page_index) override;
  // Calls the progress function with the value when there is one.
  void Report(int percent) const {
    if (m_Progress)
      m_Progress(percent);
  }

 private:
  CompressProgressProc m_Progress;
  int m_PageCount;
  int m_Scale;
  int m_Offset;
};
