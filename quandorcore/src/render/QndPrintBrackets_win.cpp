// The brackets a printing caller puts around its documents and pages on a Windows device. The
// caller starts and ends the printer's own documents and pages (StartDoc, StartPage); the device
// keeps each page's drawing state to itself: BeginPage saves the device context's state and
// EndPage restores it, dropping whatever clip or saved state the page left behind (a render that
// was cancelled half-way, say), so that the next page starts as the first did.
#include "render/QndWindowsDevice_win.h"

namespace qndcore {

int WindowsDevice::BeginDoc() {
  if (!m_dc) return 0;
  m_inDoc = true;
  return 1;
}

int WindowsDevice::EndDoc() {
  if (!m_dc) return 0;
  if (m_pageLevel >= 0) EndPage();
  m_inDoc = false;
  return 1;
}

int WindowsDevice::BeginPage() {
  if (!m_dc) return 0;
  // A page begun twice keeps its first state.
  if (m_pageLevel >= 0) return 1;
  int level = static_cast<int>(m_saved.size());
  if (!SaveState()) return 0;
  m_pageLevel = level;
  return 1;
}

int WindowsDevice::EndPage() {
  if (!m_dc) return 0;
  if (m_pageLevel < 0) return 1;
  // Back to the page's own saved state (RestoreDC drops every state saved after it).
  int id = m_saved[static_cast<size_t>(m_pageLevel)];
  m_saved.resize(static_cast<size_t>(m_pageLevel));
  m_pageLevel = -1;
  return ::RestoreDC(m_dc, id) ? 1 : 0;
}

}  // namespace qndcore
