/*
 * Lays out control bars: CBasePane reports its current window size to the frame. CMFCReBar
 * re-parents each added band to itself, keeps the bands in order in m_bands, and on every resize
 * stacks them from the top at the bar's full width, keeping each band's own height. Its
 * CalcFixedLayout reports the sum of those heights.
 */
#include "classlib/CMFCReBar.h"

#include "classlib/MessageMap.h"

IMPLEMENT_DYNAMIC(CBasePane, CWnd)

CBasePane::CBasePane() = default;
CBasePane::~CBasePane() = default;

CSize CBasePane::CalcFixedLayout(BOOL, BOOL) {
  CRect rc;
  if (m_hWnd != nullptr) GetWindowRect(&rc);
  // Without a window, the rectangle stays empty and the size is 0 by 0.
  return CSize(rc.Width(), rc.Height());
}

IMPLEMENT_DYNAMIC(CMFCReBar, CBasePane)

BEGIN_MESSAGE_MAP(CMFCReBar, CBasePane)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CMFCReBar::CMFCReBar() = default;
CMFCReBar::~CMFCReBar() = default;

BOOL CMFCReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  m_dwCtrlStyle = dwCtrlStyle;
  return CWnd::Create(nullptr, nullptr, dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CMFCReBar::AddBar(CWnd* pBar, LPCWSTR, CBitmap*, DWORD) {
  // Fails when either window does not exist yet, so the bar must be created before any band is
  // added.
  if (pBar == nullptr || pBar->m_hWnd == nullptr || m_hWnd == nullptr) return FALSE;
  if (::GetParent(pBar->m_hWnd) != m_hWnd) ::SetParent(pBar->m_hWnd, m_hWnd);
  // Adding the same window twice gives it two entries.
  m_bands.Add(pBar);
  CRect client;
  GetClientRect(&client);
  LayoutBands(client.Width());
  return TRUE;
}

CSize CMFCReBar::CalcFixedLayout(BOOL, BOOL) {
  int height = 0;
  for (int i = 0; i < m_bands.GetSize(); ++i) {
    CRect rc;
    // A band without a window adds 0 to the height.
    if (m_bands[i]->m_hWnd != nullptr) m_bands[i]->GetWindowRect(&rc);
    height += rc.Height();
  }
  return CSize(32767, height);
}

void CMFCReBar::OnSize(UINT nType, int cx, int cy) {
  CBasePane::OnSize(nType, cx, cy);
  LayoutBands(cx);
}

// Trace: bands 24 and 30 high on a 500-wide bar are placed at y 0 and y 24, each 500 wide. Bands
// without a window are skipped and take no space.
void CMFCReBar::LayoutBands(int cx) {
  int top = 0;
  for (int i = 0; i < m_bands.GetSize(); ++i) {
    CWnd* band = m_bands[i];
    if (band->m_hWnd == nullptr) continue;
    CRect rc;
    band->GetWindowRect(&rc);
    ::SetWindowPos(band->m_hWnd, nullptr, 0, top, cx, rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    top += rc.Height();
  }
}
