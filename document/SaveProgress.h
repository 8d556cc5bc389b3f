// The pause and progress objects that a save hands to the core: the pause asks the core to yield
// once 50 ms have passed since it was started (and every time after that); the progress object
// forwards range and position to the save's progress window, lets it pump messages and remembers
// when the user cancelled.
#pragma once
#include "qndcore/QndCore.h"

class CProgressWnd;

class CTimeoutPause : public IQndCore_Pause {
 public:
  CTimeoutPause() = default;
  virtual ~CTimeoutPause() = default;

  void Start(unsigned int intervalMs);
  // 1 once more than the interval has passed since Start (unsigned tick arithmetic, so a wrap of
  // the tick counter changes nothing); the start is not renewed.
  int NeedToPause() override;
  // The tick source, replaceable for tests; GetTickCount by default.
  unsigned int (*m_pfnTicks)() = nullptr;

 private:
  unsigned int Now() const;

  unsigned int m_nInterval = 50;
  unsigned int m_nStart = 0;
};

class CPageSaveProgress : public IQndEdt_ProgressCallback {
 public:
  CPageSaveProgress() = default;
  ~CPageSaveProgress() override;

  int IsCancelled() override { return m_bCancelled; }
  void SetRange(float low, float high) override;
  // Positions are truncated to whole numbers; nonzero once the user cancelled.
  int SetPos(float position) override;
  void SetWindow(CProgressWnd* window) { m_pWindow = window; }

 private:
  int m_bCancelled = 0;
  CProgressWnd* m_pWindow = nullptr;
};
