/*
 * The navigation panel: a white title strip, a bar of four segmented buttons, and four panes
 * (thumbnails, bookmarks, annotation list, layers) stacked in one rectangle below the bar, only
 * one of them shown. Rows of kButtons and of PaneAt correspond, so a command id leads to a row,
 * and the row gives both the pane and its title. The selected button decides the shown pane and is
 * written to the settings together with the width and the expanded flag. A splitter strip on the
 * right edge is dragged with a band inverted on the screen. Its release, like the expand button,
 * sends WM_QND_NAV_WIDTH_CHANGE, which resizes the panel and moves the PDF view's left edge, or
 * collapses the panel to the bar's width.
 */
#include "panels/NavPanelView.h"

#include <gdiplus.h>

#include "app/AppSettings.h"
#include "app/LanguageService.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "panels/LayerView.h"
#include "panels/NavAnnotListView.h"
#include "panels/NavCatalogView.h"
#include "panels/NavPageThumbnView.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"

IMPLEMENT_DYNCREATE(CQndEdt_NavPanelView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_NavPanelView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_COMMAND(ID_NAV_PAGES, &CQndEdt_NavPanelView::OnShowPages)
  ON_COMMAND(ID_NAV_CATALOG, &CQndEdt_NavPanelView::OnShowBookmarks)
  ON_COMMAND(ID_NAV_COMMENTS, &CQndEdt_NavPanelView::OnShowAnnotList)
  ON_COMMAND(ID_NAV_LAYERS, &CQndEdt_NavPanelView::OnShowLayers)
  ON_COMMAND(ID_PANEL_EXPAND, &CQndEdt_NavPanelView::OnToggleExpand)
  ON_MESSAGE(WM_QND_NAV_WIDTH_CHANGE, &CQndEdt_NavPanelView::OnWidthChange)
  ON_MESSAGE(WM_QND_GOTO_BOOKMARK, &CQndEdt_NavPanelView::OnGoToBookmark)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CNavPanelTitleWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// The folder word is spelled "Navagation" on disk.
const CQndEdt_NavPanelView::ButtonRow CQndEdt_NavPanelView::kButtons[4] = {
    {ID_NAV_PAGES, IDS_NAV_PAGES_TITLE, ID_NAV_PAGES, L"Navagation\\Thumbnails.pdf"},
    {ID_NAV_CATALOG, IDS_NAV_CATALOG_TITLE, ID_NAV_CATALOG, L"Navagation\\Outline.pdf"},
    {ID_NAV_COMMENTS, IDS_NAV_COMMENTS_TITLE, ID_NAV_COMMENTS, L"Navagation\\AnnotList.pdf"},
    {ID_NAV_LAYERS, ID_NAV_LAYERS, ID_NAV_LAYERS, L"Navagation\\Layer.pdf"},
};

namespace {

// Only the thumbnails pane is created visible; the others start hidden and are shown by ShowPane.
const DWORD kShownPane = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;  // 0x52000000
const DWORD kHiddenPane = WS_CHILD | WS_CLIPCHILDREN;              // 0x42000000
// Used when the settings hold no width or a width of zero, which OnDestroy writes for a collapsed
// panel.
const int kDefaultWidth = 280;

// The window's rectangle in the parent's client coordinates, or in screen coordinates when there
// is no parent.
CRect WindowRectIn(CWnd* wnd, CWnd* parent) {
  CRect r;
  wnd->GetWindowRect(&r);
  if (parent != nullptr) parent->ScreenToClient(&r);
  return r;
}

}  // namespace

// ---- buttons and their bar -------------------------------------------------------------------------

void CNavPanelButton::Measure(int* pWidth, int* pHeight, BOOL) {
  // The width is the icon plus padding on both sides and the height is the icon plus 8; for
  // example, a 20-wide icon with padding 22 measures 64. A button without an icon measures zero in
  // both directions.
  int w = 0, h = 0;
  GetIconSize(&w, &h);
  if (w == 0 && h == 0) {
    *pWidth = *pHeight = 0;
    return;
  }
  *pWidth = w + 2 * m_nPadding;
  *pHeight = h + 8;
}

// The kind selects the segment's shape: 1 is the first button (rounded on the left), 2 the last
// (rounded on the right), 3 a lone button (rounded all round), and anything else a plain
// rectangle. The +1 edges reach the rectangle's last column and row, which FillRect and the region
// stop short of.
void DrawSegmentBackground(HDC dc, const RECT& rect, int kind, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  int mid = rect.left + (rect.right - rect.left) / 2;
  auto roundRegion = [&](int l, int t, int r, int b) {
    HRGN region = ::CreateRoundRectRgn(l, t, r, b, 8, 8);
    ::FillRgn(dc, region, brush);
    ::DeleteObject(region);
  };
  auto fill = [&](int l, int t, int r, int b) {
    RECT box = {l, t, r, b};
    ::FillRect(dc, &box, brush);
  };
  switch (kind) {
    case 1:
      // Only the left half is rounded. The square fill from mid - 8 covers that region's
      // right-hand corners; for left 0 and right 64, the rounded part is 0..32 and the square part
      // 24..65.
      roundRegion(rect.left, rect.top, mid, rect.bottom + 1);
      fill(mid - 8, rect.top, rect.right + 1, rect.bottom);
      break;
    case 2:
      roundRegion(mid, rect.top, rect.right + 1, rect.bottom + 1);
      fill(rect.left, rect.top, mid + 8, rect.bottom);
      break;
    case 3:
      roundRegion(rect.left, rect.top, rect.right + 1, rect.bottom);
      break;
    default:
      ::FillRect(dc, &rect, brush);
      break;
  }
  ::DeleteObject(brush);
}

void CNavPanelButtonGroup::DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    CSkinWidget* button = GetAt(i);
    if (!button->IsChecked() && !button->IsHover()) continue;
    // With four buttons, index 0 gets kind 1, index 3 gets kind 2, and indices 1 and 2 get plain
    // rectangles.
    int kind = count == 1 ? 3 : i == 0 ? 1 : i == count - 1 ? 2 : 0;
    // A checked button takes the checked colour even while hovered. Backgrounds are drawn before
    // the base DrawAll, so the icons land on top of them.
    DrawSegmentBackground(pDC->GetSafeHdc(), button->GetRect(), kind, button->IsChecked() ? m_crChecked : m_crHover);
  }
  CSkinWidgetGroup::DrawAll(pGraphics, pDC, pDevice);
}

void CNavPanelTitleWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  CRect client;
  GetClientRect(&client);
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  ::FillRect(dc, &client, white);
  ::DeleteObject(white);
  if (!m_text.IsEmpty()) {
    // The title font is selected only when one was set; otherwise the DC's current font is used.
    HGDIOBJ old = m_pFont && m_pFont->m_hObject ? ::SelectObject(dc, m_pFont->m_hObject) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::DrawTextW(dc, m_text, m_text.GetLength(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK);
    if (old) ::SelectObject(dc, old);
  }
  ::EndPaint(m_hWnd, &ps);
}

// OnPaint fills the whole client area itself, so erasing would only paint it twice.
BOOL CNavPanelTitleWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- the panel ---------------------------------------------------------------------------------------

CQndEdt_NavPanelView::CQndEdt_NavPanelView() = default;

CQndEdt_NavPanelView::~CQndEdt_NavPanelView() { delete m_pGroup; }

int CQndEdt_NavPanelView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  m_tooltip.Create(this);
  m_tooltip.Activate(TRUE);
  m_pGroup = new CNavPanelButtonGroup(this);
  m_pGroup->SetSpacing(1);
  CString skins = CSkinImageCache::Instance()->GetSkinFolder();
  for (const ButtonRow& row : kButtons) {
    auto* button = new CNavPanelButton;
    // A zero tooltip id gives an empty tooltip.
    CString tooltip = row.tooltipId ? GetLangString("Quandor", row.tooltipId) : CString();
    button->SetIconSize(20, 20);
    button->SetPadding(22);
    // Buttons start with an empty rectangle; OnSize places them through the group's origin.
    button->Init(L"", tooltip, CRect(0, 0, 0, 0), this, this, skins + row.icon, static_cast<int>(row.command));
    m_pGroup->AddWidget(button, static_cast<int>(row.command));
  }
  m_pGroup->SetColors(0xFFA529, 0xD1CDC9);
  int selected = CAppSettings().GetInt(L"NavPanel", L"CurSelBtnID", ID_NAV_PAGES);
  m_pSelected = m_pGroup->FindById(selected);
  if (m_pSelected != nullptr) m_pSelected->SetChecked(TRUE);
  LOGFONTW lf = {};
  ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
  lf.lfWeight = 400;
  m_titleFont.CreateFontIndirect(&lf);
  m_title.SetTitleFont(&m_titleFont);
  m_title.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0);
  m_title.ShowWindow(SW_SHOW);
  // Panes delete themselves when their windows go; a failed creation has done so already.
  CRect none(0, 0, 0, 0);
  m_pThumbnails = new CQndEdt_NavPageThumbnView;
  m_pThumbnails->SetDocument(m_pDocument);
  if (!m_pThumbnails->Create(nullptr, nullptr, kShownPane, none, this, 0)) m_pThumbnails = nullptr;
  m_pBookmarks = new CQndEdt_NavCatalogView;
  m_pBookmarks->SetDocument(m_pDocument);
  if (!m_pBookmarks->Create(nullptr, nullptr, kHiddenPane, none, this, 0)) m_pBookmarks = nullptr;
  if (m_pBookmarks != nullptr) m_pBookmarks->SetViews(m_pPDFView, m_pRightPanel);
  m_pAnnotList = new CQndEdt_NavAnnotListView;
  m_pAnnotList->SetDocument(m_pDocument);
  if (!m_pAnnotList->Create(nullptr, nullptr, kHiddenPane, none, this, 0)) m_pAnnotList = nullptr;
  if (m_pAnnotList != nullptr) m_pAnnotList->SetViews(m_pPDFView, m_pRightPanel);
  m_pLayers = new CQndEdt_LayerView;
  m_pLayers->SetDocument(m_pDocument);
  if (!m_pLayers->Create(nullptr, nullptr, kHiddenPane, none, this, 0)) m_pLayers = nullptr;
  if (m_pLayers != nullptr) m_pLayers->SetRightPanel(m_pRightPanel);
  if (m_pThumbnails != nullptr) {
    m_pThumbnails->SetPDFView(m_pPDFView);
    m_pThumbnails->SetRightPanel(m_pRightPanel);
  }
  // A pane whose window could not be made leaves its button disabled: a click on it would only
  // blank the panel.
  for (int row = 0; row < 4 && m_pGroup != nullptr; ++row) {
    if (PaneAt(row) == nullptr && m_pGroup->GetAt(row) != nullptr) m_pGroup->GetAt(row)->Enable(FALSE);
  }
  // Shows the restored pane, hides the others and sets the title to match.
  if (m_pSelected != nullptr) ShowPaneByCommand(static_cast<UINT>(m_pSelected->GetId()));
  return 0;
}

void CQndEdt_NavPanelView::OnDestroy() {
  CAppSettings settings;
  settings.WriteInt(L"NavPanel", L"IsExpand", m_bExpanded);
  CRect r;
  GetWindowRect(&r);
  // A collapsed panel stores width 0, so the next expansion falls back to kDefaultWidth.
  settings.WriteInt(L"NavPanel", L"Width", m_bExpanded ? r.Width() : 0);
  settings.WriteInt(L"NavPanel", L"CurSelBtnID", m_pSelected ? m_pSelected->GetId() : 0);
  if (::IsWindow(m_title.m_hWnd)) m_title.DestroyWindow();
  m_titleFont.DeleteObject();
  for (int row = 0; row < 4; ++row) {
    CWnd* pane = PaneAt(row);
    if (pane != nullptr && ::IsWindow(pane->m_hWnd)) pane->DestroyWindow();
  }
  // The panes deleted themselves with their windows, so the pointers must not be used again.
  m_pThumbnails = nullptr;
  m_pBookmarks = nullptr;
  m_pAnnotList = nullptr;
  m_pLayers = nullptr;
  if (::IsWindow(m_tooltip.m_hWnd)) m_tooltip.DestroyWindow();
  CView::OnDestroy();
}

// Row order matches kButtons: thumbnails, bookmarks, annotation list, layers.
CWnd* CQndEdt_NavPanelView::PaneAt(int row) const {
  switch (row) {
    case 0: return m_pThumbnails;
    case 1: return m_pBookmarks;
    case 2: return m_pAnnotList;
    case 3: return m_pLayers;
    default: return nullptr;
  }
}

int CQndEdt_NavPanelView::RowOfCommand(UINT command) const {
  for (int row = 0; row < 4; ++row)
    if (kButtons[row].command == command) return row;
  return -1;
}

// An unknown row (-1) falls back to the first row's title.
CString CQndEdt_NavPanelView::TitleOfRow(int row) const {
  return GetLangString("Quandor", kButtons[row < 0 ? 0 : row].titleId);
}

void CQndEdt_NavPanelView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A zero-sized panel is not laid out.
  if (cx == 0 || cy == 0) return;
  CRect client;
  GetClientRect(&client);
  CString title = TitleOfRow(m_pSelected ? RowOfCommand(static_cast<UINT>(m_pSelected->GetId())) : 0);
  m_title.SetText(title);
  SIZE text = {0, 0};
  if (!title.IsEmpty()) {
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_titleFont.m_hObject);
    ::GetTextExtentPoint32W(dc, title, title.GetLength(), &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
  }
  // The title is the text's height plus 16 pixels tall and stops one pixel short of the splitter
  // strip.
  CRect titleRect(client.left, client.top, client.right - kSplitterWidth - 1, client.top + text.cy + 16);
  m_title.MoveWindow(&titleRect);
  m_pGroup->SetOrigin(CPoint(0, titleRect.bottom + 1), TRUE);
  CRect bounds = m_pGroup->GetBounds();
  // A bar narrower than the panel is centred; for example, a client width of 280 and a bar width
  // of 260 shift the bar right by 10.
  if (bounds.Width() < client.Width()) m_pGroup->Offset((client.Width() - bounds.Width()) / 2, 0);
  for (int i = 0; i < m_pGroup->GetCount(); ++i) {
    CSkinWidget* button = m_pGroup->GetAt(i);
    CRect r = button->GetRect();
    // The tooltip areas are set from each button's current rectangle, so they follow every layout.
    m_tooltip.AddTool(this, button->GetTooltip(), &r, static_cast<UINT_PTR>(button->GetId()));
  }
  m_rcSplitter = client;
  m_rcSplitter.left = client.right - kSplitterWidth;
  CRect paneRect = client;
  paneRect.right = client.right - kSplitterWidth;
  // All four panes share one rectangle: below the bar and left of the splitter. Hidden panes are
  // sized too, so a later ShowPane needs no layout.
  paneRect.top = m_pGroup->GetBounds().bottom + 1;
  for (int row = 0; row < 4; ++row)
    if (CWnd* pane = PaneAt(row)) pane->MoveWindow(&paneRect);
}

BOOL CQndEdt_NavPanelView::OnEraseBkgnd(CDC*) { return TRUE; }

void CQndEdt_NavPanelView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  CMemoryDC memory(pDC->GetSafeHdc(), client.Width(), client.Height());
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  ::FillRect(memory, &client, white);
  ::DeleteObject(white);
  ::SetBkMode(memory, TRANSPARENT);
  {
    // Graphics lives in this inner block so that it ends before the memory DC it draws on.
    Gdiplus::Graphics graphics(static_cast<HDC>(memory));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    // The core device is attached to the memory DC for the buttons' drawing and released after the
    // copy.
    if (device != nullptr) device->Attach(memory, 0, 0, 2);
    if (m_pGroup != nullptr) {
      CRect b = m_pGroup->GetBounds();
      HBRUSH fill = ::CreateSolidBrush(0xEDEDED);
      HPEN pen = ::CreatePen(PS_SOLID, 1, 0xEDEDED);
      HGDIOBJ oldBrush = ::SelectObject(memory, fill), oldPen = ::SelectObject(memory, pen);
      ::RoundRect(memory, b.left, b.top, b.right, b.bottom, 4, 4);
      ::SelectObject(memory, oldBrush);
      ::SelectObject(memory, oldPen);
      ::DeleteObject(fill);
      ::DeleteObject(pen);
      CDC dc;
      // The DC is wrapped in a CDC only for DrawAll; Detach keeps CDC's destructor from deleting
      // it.
      dc.Attach(memory);
      m_pGroup->DrawAll(&graphics, &dc, device);
      dc.Detach();
    }
    if (!m_rcSplitter.IsRectEmpty()) {
      Gdiplus::Pen pen(Gdiplus::Color(255, 223, 223, 223), 2.0f);
      // A 2-pixel line just inside the right edge marks the splitter.
      float x = static_cast<float>(client.right) - 2.0f;
      graphics.DrawLine(&pen, x, static_cast<float>(m_rcSplitter.top), x, static_cast<float>(m_rcSplitter.bottom));
    }
    memory.CopyTo(pDC->GetSafeHdc());
    if (device != nullptr) device->Release();
  }
}

BOOL CQndEdt_NavPanelView::PreTranslateMessage(MSG* pMsg) {
  // The tooltip control only sees the mouse messages relayed to it here.
  if ((pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP) &&
      ::IsWindow(m_tooltip.m_hWnd))
    m_tooltip.RelayEvent(pMsg);
  return CView::PreTranslateMessage(pMsg);
}

// ---- mouse -------------------------------------------------------------------------------------------

void CQndEdt_NavPanelView::DrawBand(const CRect& band, const CRect* previous) {
  // The band is drawn on the desktop DC in screen coordinates, so it can extend past the panel
  // while dragging.
  HDC desktop = ::GetDC(nullptr);
  // Frame thickness. The top and bottom strips span the full width, and the side strips fit
  // between them, so no pixel is inverted twice within one frame.
  SIZE size = {5, 5};
  HBRUSH brush = previous ? ::CreateSolidBrush(0x363636) : nullptr;
  // The band is drawn by inverting, so the previous one is undrawn by drawing it again.
  auto draw = [&](const CRect& r) {
    HBRUSH pattern = brush ? brush : static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    HGDIOBJ old = ::SelectObject(desktop, pattern);
    ::PatBlt(desktop, r.left, r.top, r.Width(), size.cy, PATINVERT);
    ::PatBlt(desktop, r.left, r.bottom - size.cy, r.Width(), size.cy, PATINVERT);
    ::PatBlt(desktop, r.left, r.top + size.cy, size.cx, r.Height() - 2 * size.cy, PATINVERT);
    ::PatBlt(desktop, r.right - size.cx, r.top + size.cy, size.cx, r.Height() - 2 * size.cy, PATINVERT);
    ::SelectObject(desktop, old);
  };
  if (previous != nullptr && !previous->IsRectEmpty()) draw(*previous);
  if (!band.IsRectEmpty()) draw(band);
  if (brush) ::DeleteObject(brush);
  ::ReleaseDC(nullptr, desktop);
}

void CQndEdt_NavPanelView::OnMouseMove(UINT nFlags, CPoint point) {
  // The default handling runs first, whatever follows.
  Default();
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    // Hover and leave tracking is requested once, until OnMouseLeave clears the flag.
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  // Hover enter and leave go to the buttons only when the widget under the cursor changes.
  CSkinWidget* under = m_pGroup ? m_pGroup->HitTest(point) : nullptr;
  if (under != m_pHovered) {
    if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
    m_pHovered = under;
    if (m_pHovered != nullptr) m_pHovered->OnMouseEnter();
  }
  if (m_rcSplitter.PtInRect(point)) ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
  if (!m_bDragging) return;
  CPoint p;
  ::GetCursorPos(&p);
  CPoint c = p;
  ScreenToClient(&c);
  // While dragging, the band does not follow the cursor left of the panel's client origin or right
  // of a visible right panel's left edge.
  if (c.x <= 0) return;
  if (m_pRightPanel != nullptr && m_pRightPanel->IsWindowVisible()) {
    CRect right;
    m_pRightPanel->GetWindowRect(&right);
    if (p.x > right.left) return;
  }
  // The band is 10 pixels wide and centred on the cursor; it keeps the vertical span it started
  // with.
  CRect band(p.x - 5, m_rcBand.top, p.x + 5, m_rcBand.bottom);
  CRect previous = m_rcBand;
  DrawBand(band, &previous);
  m_rcBand = band;
}

void CQndEdt_NavPanelView::OnMouseLeave() {
  m_bTracking = FALSE;
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = nullptr;
}

void CQndEdt_NavPanelView::OnLButtonDown(UINT, CPoint point) {
  CSkinWidget* under = m_pGroup ? m_pGroup->HitTest(point) : nullptr;
  if (under != nullptr) {
    // A press on the already selected button is ignored.
    if (under != m_pSelected) under->OnLButtonDown(point);
    return;
  }
  if (m_rcSplitter.PtInRect(point)) {
    m_bDragging = TRUE;
    m_ptPress = point;
    ::SetCapture(m_hWnd);
    CRect parent;
    GetParent()->GetWindowRect(&parent);
    // The first band spans the parent window's full height at the parent's right edge.
    m_rcBand = CRect(parent.right - 10, parent.top, parent.right, parent.bottom);
    DrawBand(m_rcBand, nullptr);
    return;
  }
  Default();
}

void CQndEdt_NavPanelView::OnLButtonUp(UINT, CPoint point) {
  CSkinWidget* under = m_pGroup ? m_pGroup->HitTest(point) : nullptr;
  if (under != nullptr && under != m_pSelected && !under->IsDisabled()) {
    // m_pSelected is set before the button's own handler runs, so that ShowPane, which reads
    // m_pSelected for the title and the setting, sees the new button.
    under->SetChecked(TRUE);
    CSkinWidget* previous = m_pSelected;
    m_pSelected = under;
    under->OnLButtonUp(point);
    if (previous != nullptr) previous->SetChecked(FALSE);
  } else if (m_bDragging) {
    m_bDragging = FALSE;
    ::ReleaseCapture();
    CRect none, previous = m_rcBand;
    DrawBand(none, &previous);
    m_rcBand.SetRectEmpty();
    // The width change is the horizontal distance from press to release in client coordinates; for
    // example, a press at 275 and a release at 335 widen the panel by 60.
    SendMessage(WM_QND_NAV_WIDTH_CHANGE, 0, point.x - m_ptPress.x);
  }
  Default();
}

// ---- panes -------------------------------------------------------------------------------------------

void CQndEdt_NavPanelView::ShowPane(CWnd* pane) {
  // A null pane hides all of them. The title and the saved button change only when a button is
  // selected.
  for (int row = 0; row < 4; ++row) {
    CWnd* p = PaneAt(row);
    if (p == nullptr) continue;
    if (p != pane) {
      p->ShowWindow(SW_HIDE);
      continue;
    }
    p->ShowWindow(SW_SHOW);
    if (m_pSelected != nullptr) {
      m_title.SetText(TitleOfRow(row));
      m_title.Invalidate(TRUE);
      CAppSettings().WriteInt(L"NavPanel", L"CurSelBtnID", m_pSelected->GetId());
    }
  }
}

void CQndEdt_NavPanelView::ShowPaneByCommand(UINT command) {
  int row = RowOfCommand(command);
  if (row >= 0) ShowPane(PaneAt(row));
}

void CQndEdt_NavPanelView::OnShowPages() { ShowPane(m_pThumbnails); }
void CQndEdt_NavPanelView::OnShowBookmarks() { ShowPane(m_pBookmarks); }
void CQndEdt_NavPanelView::OnShowAnnotList() { ShowPane(m_pAnnotList); }
void CQndEdt_NavPanelView::OnShowLayers() { ShowPane(m_pLayers); }

// The layers pane is not reset here.
void CQndEdt_NavPanelView::ResetPanes() {
  if (m_pThumbnails != nullptr) m_pThumbnails->Reload();
  if (m_pBookmarks != nullptr) m_pBookmarks->Reload();
  if (m_pAnnotList != nullptr) m_pAnnotList->Reset();
}

// Annotation events concern only the annotation list pane, which is skipped if its window was not
// created.
void CQndEdt_NavPanelView::OnAnnotAdded(int pageIndex, IQndCore_Annot* annot) {
  if (m_pAnnotList != nullptr) m_pAnnotList->AddAnnot(pageIndex, annot);
}
void CQndEdt_NavPanelView::OnAnnotRemoved(int pageIndex, IQndCore_Annot* annot) {
  if (m_pAnnotList != nullptr) m_pAnnotList->RemoveAnnot(pageIndex, annot);
}
void CQndEdt_NavPanelView::OnAnnotChanged(int pageIndex, IQndCore_Annot* annot) {
  if (m_pAnnotList != nullptr) m_pAnnotList->RefreshLayout(pageIndex, annot);
}

// ---- width and expansion -----------------------------------------------------------------------------

void CQndEdt_NavPanelView::SetExpanded(int expand) {
  // The value is normalised to 0 or 1, so any non-zero request compares equal to an expanded
  // panel.
  expand = expand ? 1 : 0;
  if (expand == m_bExpanded) return;
  if (m_hWnd != nullptr) {
    ShowWindow(expand ? SW_SHOW : SW_HIDE);
    CWnd* parent = GetParent();
    CRect mine = WindowRectIn(this, parent);
    // A panel that was never sized gets the saved width (or the default), starting at the parent's
    // left edge.
    if (expand && mine.IsRectEmpty() && parent != nullptr) {
      int width = CAppSettings().GetInt(L"NavPanel", L"Width", kDefaultWidth);
      if (width == 0) width = kDefaultWidth;
      CRect r;
      parent->GetClientRect(&r);
      r.right = r.left + width;
      MoveWindow(&r);
      mine = WindowRectIn(this, parent);
    }
    if (m_pPDFView != nullptr && m_pPDFView->m_hWnd != nullptr) {
      CRect view = WindowRectIn(m_pPDFView, parent);
      // The PDF view starts one pixel right of the panel, or at the parent's left edge when
      // collapsing.
      view.left = expand ? mine.right + 1 : 0;
      m_pPDFView->MoveWindow(&view);
    }
  }
  m_bExpanded = expand;
  // Written even before the window exists, so the setting follows the request.
  CAppSettings().WriteInt(L"NavPanel", L"IsExpand", expand);
}

void CQndEdt_NavPanelView::OnToggleExpand() {
  if (!m_bExpanded) {
    SetExpanded(1);
    return;
  }
  CRect client;
  GetClientRect(&client);
  // Shrinks the panel by its excess over the bar. For example, a client 280 wide and a bar 260
  // wide send -20; when window and client widths agree, OnWidthChange then sees a width of 260 ≤
  // 260 and collapses.
  SendMessage(WM_QND_NAV_WIDTH_CHANGE, 0, m_pGroup->GetBounds().Width() - client.Width());
}

LRESULT CQndEdt_NavPanelView::OnWidthChange(WPARAM, LPARAM lParam) {
  // Nothing moves when there is no neighbouring view to move.
  if (m_pPDFView == nullptr && m_pRightPanel == nullptr) return 0;
  CWnd* parent = GetParent();
  CRect r = WindowRectIn(this, parent);
  // lParam is a signed pixel delta applied to the right edge.
  r.right += static_cast<int>(lParam);
  int barWidth = m_pGroup->GetBounds().Width();
  // A panel no wider than the bar snaps to the bar's width and collapses: no button checked, no
  // pane title, no splitter strip.
  if (r.Width() <= barWidth) {
    r.right = r.left + barWidth;
    m_bExpanded = 0;
    if (m_pSelected != nullptr) m_pSelected->SetChecked(FALSE);
    m_pSelected = nullptr;
    m_rcSplitter.SetRectEmpty();
  }
  CAppSettings().WriteInt(L"NavPanel", L"Width", r.Width());
  CRect parentClient;
  parent->GetClientRect(&parentClient);
  r.top = parentClient.top;
  r.bottom = parentClient.bottom;
  bool squeezed = false;
  if (m_pRightPanel != nullptr && m_pRightPanel->m_hWnd != nullptr && m_pRightPanel->IsWindowVisible()) {
    CRect right = WindowRectIn(m_pRightPanel, parent);
    // A visible right panel caps the panel's right edge, unless that panel starts inside the bar's
    // width.
    if (r.right > right.left && right.left >= barWidth) {
      r.right = right.left;
      squeezed = true;
    }
  }
  MoveWindow(&r);
  if (m_pPDFView != nullptr && m_pPDFView->m_hWnd != nullptr) {
    CRect view = WindowRectIn(m_pPDFView, parent);
    view.top = parentClient.top;
    view.bottom = parentClient.bottom;
    // When squeezed against the right panel, the PDF view is given zero width (left equals right);
    // otherwise it starts at the panel's right edge.
    view.left = squeezed ? view.right : r.right;
    m_pPDFView->MoveWindow(&view);
  }
  Invalidate(FALSE);
  return 0;
}

LRESULT CQndEdt_NavPanelView::OnGoToBookmark(WPARAM, LPARAM lParam) {
  // lParam carries the bookmark. Its destination is resolved against the core document, and the
  // PDF view is moved there.
  auto* bookmark = reinterpret_cast<IQndCore_Bookmark*>(lParam);
  if (bookmark == nullptr || m_pDocument == nullptr) return 0;
  IQndCore_Document* core = m_pDocument->GetCoreDocument();
  if (core == nullptr) return 0;
  QndCore_Destination d;
  if (bookmark->GetDestination(&d, core) && m_pPDFView != nullptr)
    m_pPDFView->GoToPageView(d.page, d.kind, d.left, d.top, d.zoom, 0);
  return 0;
}
