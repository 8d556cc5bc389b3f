/*
 * Draws the document tabs in the owner window and turns mouse input into selecting, adding and
 * closing documents. Each tab is either a child frame or, with a null frame, the home page; at
 * most one tab is selected, and it is the document shown. Drawing computes each tab's close-button
 * rectangle, so the hit tests use the positions of the last paint. Closing goes through CloseTab,
 * which sends WM_CLOSE to the frame. Either FinishClose or OnFrameDestroyed then removes the tab,
 * and m_pClosing decides which of the two does it.
 */
#include "app/DocTabBar.h"

#include <gdiplus.h>

#include "app/ChildFrm.h"
#include "classlib/CDocument.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CMFCPopupMenu.h"
#include "document/QuandorView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"
#include "ui/SkinWidget.h"

namespace {

// The skin pictures are read from the module's folder, under Skins\TitleBar\Tabbar.
CString TabSkinFolder() { return AfxGetModuleFolder() + L"Skins\\TitleBar\\Tabbar\\"; }

void FillRoundRegion(HDC dc, const CRect& rc, COLORREF color) {
  // Corners are rounded with a 4 by 4 ellipse; the region and the brush are both freed after the
  // fill.
  HRGN region = ::CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, 4, 4);
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRgn(dc, region, brush);
  ::DeleteObject(brush);
  ::DeleteObject(region);
}

void DrawIcon(HDC dc, IQndCore_Bitmap* icon, int x, int y) {
  if (icon == nullptr) return;
  if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
    device->Attach(dc, 0, 0, 2);
    device->DrawBitmap(icon, x, y, 0);
    device->Release();
  }
}

}  // namespace

// Draws the selected tab's white shape: the top corners are rounded with a radius of 4 and the
// bottom edge is square. The outline is drawn first and the inside filled after.
void FillTabShape(Gdiplus::Graphics* pGraphics, const CRect& r) {
  if (pGraphics == nullptr) return;
  float left = static_cast<float>(r.left), right = static_cast<float>(r.right);
  // The bottom sits one pixel below the rectangle, so the selected tab joins whatever lies beneath
  // the bar.
  float top = static_cast<float>(r.top), bottom = static_cast<float>(r.bottom + 1);
  Gdiplus::GraphicsPath path;
  path.AddLine(left, bottom, left, top + 8);
  path.AddArc(left, top, 8.0f, 8.0f, 180.0f, 90.0f);
  path.AddLine(left + 8, top, right - 8, top);
  path.AddArc(right - 8, top, 8.0f, 8.0f, 270.0f, 90.0f);
  path.AddLine(right, top + 8, right, bottom);
  path.AddLine(right, bottom, left, bottom);
  Gdiplus::Pen pen(Gdiplus::Color(255, 255, 255, 255), 1.0f);
  pGraphics->DrawPath(&pen, &path);
  Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 255, 255));
  pGraphics->FillPath(&brush, &path);
}

CDocTabBar::CDocTabBar() = default;

// The bar owns its tabs and the add button. The close icon is shared by every tab through its
// closeIcon pointer, so only the bar releases it, and it does so once.
CDocTabBar::~CDocTabBar() {
  for (int i = 0; i < m_tabs.GetSize(); ++i) delete m_tabs[i];
  if (m_pCloseIcon != nullptr) m_pCloseIcon->Release();
  delete m_pAddButton;
}

// Must run before AddTab, because each tab copies the close icon pointer when it is created.
void CDocTabBar::Init() {
  CString folder = TabSkinFolder();
  m_pCloseIcon = RenderPdfIconToDib(folder + L"Tab_Close.pdf", 12, 12);
  // Without the close icon the add button is not created either; Layout then reserves 30 pixels in
  // its place, and the add-button hit test stays false.
  if (m_pCloseIcon == nullptr) {
    LogSkinFileError(folder + L"Tab_Close.pdf", L"icon");
    return;
  }
  m_pAddButton = new CSkinWidget;
  m_pAddButton->SetIconSize(28, 28);
  m_pAddButton->Init(nullptr, nullptr, CRect(0, 0, 0, 0), m_pOwner, m_pOwner, folder + L"Tab_AddBtn.pdf", -1);
}

// Stores the area that Layout divides among the tabs.
void CDocTabBar::SetArea(int x, int y, int width, int height) {
  m_nAreaX = x;
  m_nAreaY = y;
  m_nAreaWidth = width;
  m_nAreaHeight = height;
  m_bounds = GetArea();
}

CDocTab* CDocTabBar::GetSelectedTab() const {
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    if (m_tabs[i]->state == CDocTab::kSelected) return m_tabs[i];
  }
  return nullptr;
}

int CDocTabBar::FindTab(CChildFrame* pFrame) const {
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    if (m_tabs[i]->window == pFrame) return i;
  }
  return -1;
}

void CDocTabBar::AddTab(CChildFrame* pFrame) {
  auto* tab = new CDocTab;
  tab->font = m_pFont;
  tab->closeIcon = m_pCloseIcon;
  tab->window = pFrame;
  tab->state = CDocTab::kSelected;
  if (pFrame != nullptr) {
    CDocument* doc = pFrame->GetActiveDocument();
    CString title = doc != nullptr ? doc->GetTitle() : CString();
    // Strips the extension from the tab text: "report.pdf" becomes "report". A title whose only
    // dot comes first, such as ".pdf", is kept whole.
    int dot = title.ReverseFind(L'.');
    tab->text = dot > 0 ? title.Left(dot) : title;
  } else {
    tab->text = GetLangString("Quandor", IDS_HOME);
  }
  m_tabs.Add(tab);
  // The new tab, last in the list, is selected. This loop skips it and demotes the tab that was
  // selected before.
  for (int i = 0; i < m_tabs.GetSize() - 1; ++i) {
    if (m_tabs[i]->state == CDocTab::kSelected) {
      m_tabs[i]->state = CDocTab::kNormal;
      break;
    }
  }
  Layout();
}

void CDocTabBar::Layout() {
  int n = m_tabs.GetSize();
  if (n == 0) return;
  int addWidth = 0, addHeight = 0;
  if (m_pAddButton != nullptr) m_pAddButton->Measure(&addWidth, &addHeight, FALSE);
  // Reserves room for the add button plus a gap of 2 pixels.
  int reserve = m_pAddButton != nullptr ? addWidth + 2 : 30;
  int available = m_nAreaWidth - reserve;
  // Shares the remaining width among n tabs with 2-pixel gaps between them. With an area 1000 wide
  // and a 28-pixel add button, 970 remain; for 4 tabs the width is (970 - 8 + 2) / 4 = 241.
  int width = (available - 2 * n + 2) / n;
  // Capped at the maximum width: with a cap of 200, the four tabs start at x, x+202, x+404 and
  // x+606.
  if (width > m_nMaxTabWidth) width = m_nMaxTabWidth;
  for (int i = 0; i < n; ++i) {
    int left = m_nAreaX + i * (width + 2);
    m_tabs[i]->rect = CRect(left, m_nAreaY, left + width, m_nAreaY + m_nTabHeight);
  }
  // The bounds end 2 pixels past the last tab, and the add button, centred vertically in the
  // area's height, follows them.
  m_bounds = CRect(m_nAreaX, m_nAreaY, m_tabs[n - 1]->rect.right + 2, m_nAreaY + m_nAreaHeight);
  if (m_pAddButton != nullptr) {
    int top = m_bounds.top + (m_bounds.Height() - addHeight) / 2;
    m_pAddButton->SetRect(CRect(m_bounds.right, top, m_bounds.right + addWidth, top + addHeight));
    m_bounds.right += addWidth;
  }
}

void CDocTabBar::Draw(CDC* pDC) {
  if (pDC == nullptr) return;
  for (int i = 0; i < m_tabs.GetSize(); ++i) DrawTab(pDC, m_tabs[i]);
  // The add button is drawn only while tabs exist, which matches IsOnAddButton.
  if (m_tabs.GetSize() > 0 && m_pAddButton != nullptr) {
    Gdiplus::Graphics graphics(pDC->m_hDC);
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    if (device != nullptr) device->Attach(pDC->m_hDC, 0, 0, 2);
    m_pAddButton->Draw(&graphics, pDC, device);
    if (device != nullptr) device->Release();
  }
}

void CDocTabBar::DrawTab(CDC* pDC, CDocTab* tab) {
  HDC dc = pDC->m_hDC;
  const CRect& r = tab->rect;
  CRect inner = r;
  inner.DeflateRect(2, 2);
  // Selected tabs get the white shape. A hovered tab has a dark border around a black inside, and
  // other tabs have the same border around dark grey; the inside is the tab shrunk by 2 on each
  // side.
  switch (tab->state) {
    case CDocTab::kSelected: {
      Gdiplus::Graphics graphics(dc);
      graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
      FillTabShape(&graphics, r);
      break;
    }
    case CDocTab::kHover:
      FillRoundRegion(dc, r, RGB(14, 14, 14));
      FillRoundRegion(dc, inner, RGB(0, 0, 0));
      break;
    default:
      FillRoundRegion(dc, r, RGB(14, 14, 14));
      FillRoundRegion(dc, inner, RGB(40, 40, 40));
      break;
  }
  // Text is inset 9 pixels from the left and 8 from the right.
  CRect text(r.left + 9, r.top + 1, r.right - 8, r.bottom);
  if (tab->closeIcon != nullptr) {
    int w = tab->closeIcon->GetWidth(), h = tab->closeIcon->GetHeight();
    int top = text.top + (text.Height() - h) / 2;
    // The close rectangle is recorded here, at the right end of the text area and centred
    // vertically; the close hit tests depend on it, and the text then stops one pixel short of it.
    tab->closeRect = CRect(text.right - w, top, text.right, top + h);
    DrawIcon(dc, tab->closeIcon, tab->closeRect.left, tab->closeRect.top);
    text.right = tab->closeRect.left - 1;
  }
  // The font is only swapped when the tab has a font with a handle, and it is restored only in
  // that case.
  HGDIOBJ oldFont = tab->font && tab->font->m_hObject ? ::SelectObject(dc, tab->font->m_hObject) : nullptr;
  COLORREF oldColor = ::SetTextColor(dc, tab->state == CDocTab::kSelected ? RGB(0, 0, 0) : RGB(255, 255, 255));
  int oldMode = ::SetBkMode(dc, TRANSPARENT);
  ::DrawTextW(dc, tab->text, tab->text.GetLength(), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  ::SetBkMode(dc, oldMode);
  ::SetTextColor(dc, oldColor);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  // A hovered close button gets a red box 4 pixels larger on each side, and the icon is redrawn on
  // top of it.
  if (tab->closeHover && tab->closeIcon != nullptr) {
    CRect hot = tab->closeRect;
    hot.InflateRect(4, 4);
    FillRoundRegion(dc, hot, RGB(255, 0, 0));
    DrawIcon(dc, tab->closeIcon, tab->closeRect.left, tab->closeRect.top);
  }
}

void CDocTabBar::SelectByWindow(CChildFrame* pFrame) {
  if (CDocTab* selected = GetSelectedTab()) selected->state = CDocTab::kNormal;
  int index = FindTab(pFrame);
  // A frame without a tab leaves no tab selected.
  if (index >= 0) m_tabs[index]->state = CDocTab::kSelected;
  Layout();
  if (m_pOwner != nullptr && m_pOwner->m_hWnd != nullptr) {
    m_pOwner->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    m_pOwner->UpdateWindow();
  }
}

void CDocTabBar::ClearSelection() {
  for (int i = 0; i < m_tabs.GetSize(); ++i) m_tabs[i]->state = CDocTab::kNormal;
}

// Only hits the add button while tabs exist, since it is drawn only then.
BOOL CDocTabBar::IsOnAddButton(CPoint point) const {
  return m_tabs.GetSize() > 0 && m_pAddButton != nullptr && m_pAddButton->HitTest(point);
}

// The point must lie in a tab and also in that tab's close rectangle.
BOOL CDocTabBar::IsOnCloseButton(CPoint point) const {
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    if (m_tabs[i]->rect.PtInRect(point) && m_tabs[i]->closeRect.PtInRect(point)) return TRUE;
  }
  return FALSE;
}

void CDocTabBar::RepaintOwner() {
  if (m_pOwner == nullptr || m_pOwner->m_hWnd == nullptr) return;
  // The non-client area is repainted first, then the client area, immediately.
  m_pOwner->SendMessage(WM_NCPAINT, 1, 0);
  m_pOwner->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  m_pOwner->UpdateWindow();
}

// ---- mouse ---------------------------------------------------------------------------------------------

void CDocTabBar::OnMouseMove(CPoint point) {
  // While the pointer is over the add button, or has just left it, only the button's hover changes
  // and the tabs are left untouched.
  if (m_pAddButton != nullptr) {
    if (IsOnAddButton(point)) {
      m_pAddButton->SetHover(TRUE);
      RepaintOwner();
      return;
    }
    if (m_pAddButton->IsHover()) {
      m_pAddButton->SetHover(FALSE);
      RepaintOwner();
      return;
    }
  }
  bool changed = false;
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    CDocTab* tab = m_tabs[i];
    if (!tab->rect.PtInRect(point)) continue;
    // Tracks hover over the close button separately from the tab's own hover state.
    int onClose = tab->closeRect.PtInRect(point) ? 1 : 0;
    if (onClose != tab->closeHover) changed = true;
    tab->closeHover = onClose;
    // A tab that is already hovered needs no state change, and the function returns here.
    if (tab->state == CDocTab::kHover) return;
    // Clears the previous hovered tab, so at most one tab is hovered at a time.
    for (int j = 0; j < m_tabs.GetSize(); ++j) {
      if (m_tabs[j]->state == CDocTab::kHover) {
        m_tabs[j]->state = CDocTab::kNormal;
        changed = true;
        break;
      }
    }
    // The selected tab never takes the hover look.
    if (tab->state == CDocTab::kNormal) {
      tab->state = CDocTab::kHover;
      changed = true;
    }
  }
  if (changed) RepaintOwner();
}

// Called when the pointer leaves; it drops the hovered tab and the add button's hover, and
// repaints only if something changed.
void CDocTabBar::OnMouseLeave() {
  bool changed = false;
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    if (m_tabs[i]->state == CDocTab::kHover) {
      m_tabs[i]->state = CDocTab::kNormal;
      changed = true;
      break;
    }
  }
  if (m_pAddButton != nullptr && m_pAddButton->IsHover()) {
    m_pAddButton->SetHover(FALSE);
    changed = true;
  }
  if (changed) RepaintOwner();
}

void CDocTabBar::FinishClose(CDocTab* tab, bool shown) {
  // The marked tab is always the shown document's: closing another tab leaves the shown one as it
  // is (marking the closed tab's neighbour would mark a document that is not shown); closing the
  // shown one shows its neighbour, which the system's own choice of the next frame may not be.
  CDocTab* neighbour = nullptr;
  if (shown) {
    if (CMainFrame* main = QndGetMainFrame()) main->SetPaneCommandTarget(main);
    // The neighbour is found before the tab is removed, while its index is still valid.
    int index = FindTabIndex(tab);
    neighbour = index >= 0 ? Neighbour(index) : nullptr;
  }
  RemoveTab(tab);
  if (neighbour != nullptr) {
    SelectByWindow(neighbour->window);
    ShowFrameOf(neighbour);
  }
  Layout();
}

CDocTab* CDocTabBar::Neighbour(int index) const {
  // The tab on the left is preferred and the one on the right comes second. Of tabs A, B and C,
  // closing B shows A and closing A shows B; a lone tab has no neighbour.
  if (index > 0) return m_tabs[index - 1];
  return index + 1 < m_tabs.GetSize() ? m_tabs[index + 1] : nullptr;
}

int CDocTabBar::FindTabIndex(const CDocTab* tab) const {
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    if (m_tabs[i] == tab) return i;
  }
  return -1;
}

// Deletes the tab even when it is not in the list.
void CDocTabBar::RemoveTab(CDocTab* tab) {
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    if (m_tabs[i] == tab) {
      m_tabs.RemoveAt(i);
      break;
    }
  }
  delete tab;
}

// Returns true when the tab may go. A tab without a live window, such as the home tab, needs no
// message and always may.
bool CDocTabBar::CloseTab(CDocTab* tab) {
  // While WM_CLOSE runs, OnFrameDestroyed recognises this tab and leaves its removal to the
  // caller.
  m_pClosing = tab;
  if (tab->window != nullptr && tab->window->m_hWnd != nullptr) tab->window->SendMessage(WM_CLOSE);
  m_pClosing = nullptr;
  // A close still pending after the message means the frame refused to close; the mark is cleared
  // so that a later attempt starts fresh.
  if (!tab->closePending) return true;
  tab->closePending = 0;
  return false;
}

// Shows a live frame and hides the home page; the home tab, which has no frame, hides the document
// frames instead.
void CDocTabBar::ShowFrameOf(CDocTab* tab) {
  CMainFrame* main = QndGetMainFrame();
  if (tab->window != nullptr && tab->window->m_hWnd != nullptr) {
    tab->window->ShowWindow(SW_SHOW);
    if (main != nullptr) {
      main->ActivateChild(tab->window);
      main->ShowHomePage(0);
    }
  } else if (main != nullptr) {
    main->HideDocumentFrames();
  }
}

void CDocTabBar::OnLButton(CPoint point, int up) {
  // Any left click ends the right-click menu's claim on its tab.
  m_nContextTab = -1;
  CMainFrame* main = QndGetMainFrame();
  if (!up && IsOnAddButton(point)) {
    HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_NEW_FILE_MENU));
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    CWnd* mainWnd = AfxGetMainWnd();
    if (popup != nullptr && mainWnd != nullptr) {
      // The positions are deleted from the highest down, so each deletion leaves the lower
      // positions where they were. DestroyMenu below frees the popup together with its menu.
      TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu, IDR_NEW_FILE_MENU);
      // Without the separator and the three Office creators.
      for (int position : {6, 5, 4, 3}) ::DeleteMenu(popup, static_cast<UINT>(position), MF_BYPOSITION);
      CRect rc = m_pAddButton->GetRect();
      mainWnd->ClientToScreen(&rc);
      CMFCPopupMenu::TrackPopupMenu(popup, TPM_HORPOSANIMATION, rc.left, rc.bottom - 40, mainWnd->m_hWnd);
    }
    if (menu != nullptr) ::DestroyMenu(menu);
    return;
  }
  // A close happens on button up, over the close rectangle of the first tab whose rectangle
  // contains the point.
  if (up) {
    CDocTab* tab = nullptr;
    int index = -1;
    for (int i = 0; i < m_tabs.GetSize() && tab == nullptr; ++i) {
      if (m_tabs[i]->closeRect.PtInRect(point)) {
        tab = m_tabs[i];
        index = i;
      }
    }
    if (tab == nullptr) return;
    // Whether the tab was shown is read before closing, because the close changes the tab's state.
    bool shown = tab->state == CDocTab::kSelected;
    if (!CloseTab(tab)) {
      // Cancelled: the document stays, active again.
      if (main != nullptr && tab->window != nullptr && main->m_hWndMDIClient != nullptr) {
        ::SendMessageW(main->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(tab->window->m_hWnd), 0);
        if (CQuandorView* view = main->GetCurrentView()) ::SetActiveWindow(view->m_hWnd);
      }
      return;
    }
    FinishClose(tab, shown);
    return;
  }
  // A press on a close button selects nothing; its release does the closing.
  if (IsOnCloseButton(point)) return;
  // Pressing a tab that is not selected selects it and shows its frame; pressing the selected tab
  // does nothing.
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    CDocTab* tab = m_tabs[i];
    if (!tab->rect.PtInRect(point) || tab->state == CDocTab::kSelected) continue;
    if (CDocTab* selected = GetSelectedTab()) selected->state = CDocTab::kNormal;
    tab->state = CDocTab::kSelected;
    RepaintOwner();
    ShowFrameOf(tab);
    return;
  }
}

// Remembers the tab under the pointer for the commands of the tab menu, then shows that menu.
void CDocTabBar::OnRButtonDown(CPoint point) {
  int index = -1;
  for (int i = 0; i < m_tabs.GetSize() && index < 0; ++i) {
    if (m_tabs[i]->rect.PtInRect(point)) index = i;
  }
  if (index < 0) return;
  m_nContextTab = index;
  CWnd* mainWnd = AfxGetMainWnd();
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TAB_MENU));
  HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
  if (popup != nullptr && mainWnd != nullptr) {
    TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu, IDR_TAB_MENU);
    CPoint at = point;
    mainWnd->ClientToScreen(&at);
    CMFCPopupMenu::TrackPopupMenu(popup, TPM_HORPOSANIMATION, at.x, at.y - 40, mainWnd->m_hWnd);
  }
  if (menu != nullptr) ::DestroyMenu(menu);
}

void CDocTabBar::CloseContextTab() {
  // The index is checked again because tabs may have come or gone since the menu opened.
  if (m_nContextTab < 0 || m_nContextTab >= m_tabs.GetSize()) return;
  CDocTab* tab = m_tabs[m_nContextTab];
  CMainFrame* main = QndGetMainFrame();
  bool shown = tab->state == CDocTab::kSelected;
  if (!CloseTab(tab)) return;
  FinishClose(tab, shown);
  m_nContextTab = -1;
  // When the last tab has gone, the home page is shown.
  if (m_tabs.GetSize() == 0 && main != nullptr) main->ShowHomePage(1);
  RepaintOwner();
}

// Reuses the context-tab route, so closing the selected tab behaves like choosing "close" from its
// menu.
void CDocTabBar::CloseSelectedTab() {
  CDocTab* selected = GetSelectedTab();
  m_nContextTab = selected != nullptr ? FindTabIndex(selected) : -1;
  CloseContextTab();
}

void CDocTabBar::OnFrameDestroyed(CChildFrame* pFrame) {
  int index = FindTab(pFrame);
  if (index < 0) return;
  CDocTab* tab = m_tabs[index];
  // Clears the pending mark in both cases, so CloseTab reads this close as done.
  tab->closePending = 0;
  // The bar's own closing removes the tab itself; any other ending of the frame removes it here.
  if (tab == m_pClosing) return;
  m_tabs.RemoveAt(index);
  delete tab;
  Layout();
  if (m_tabs.GetSize() == 0) {
    if (CMainFrame* main = QndGetMainFrame()) main->ShowHomePage(1);
  }
  RepaintOwner();
}
