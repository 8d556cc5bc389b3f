/*
 * Implements the pause's elapsed-time test against a replaceable tick source, and the progress
 * callback that forwards each update to the progress window, pumps one round of messages and
 * latches a cancel that the window reports.
 */
#include "document/SaveProgress.h"

#include <windows.h>

#include "ui/ProgressWnd.h"

void CTimeoutPause::Start(unsigned int intervalMs) {
  m_nInterval = intervalMs;
  m_nStart = Now();
}

unsigned int CTimeoutPause::Now() const {
  return m_pfnTicks ? m_pfnTicks() : static_cast<unsigned int>(::GetTickCount());
}

int CTimeoutPause::NeedToPause() { return Now() - m_nStart > m_nInterval ? 1 : 0; }

CPageSaveProgress::~CPageSaveProgress() = default;

void CPageSaveProgress::SetRange(float low, float high) {
  if (m_pWindow) m_pWindow->SetRange(static_cast<int>(low), static_cast<int>(high), 1);
}

int CPageSaveProgress::SetPos(float position) {
  // Without a window nothing is forwarded, and the result only repeats earlier cancels.
  if (m_pWindow == nullptr) return m_bCancelled;
  m_pWindow->SetPos(static_cast<int>(position));
  m_pWindow->PumpMessages(1);
  // The flag is never reset, so once set every later call returns nonzero.
  if (m_pWindow->IsCancelled()) m_bCancelled = 1;
  return m_bCancelled;
}
