/*
 * Hosts the task panel: a header group holding one collapse button, and six child views of which
 * ShowPanel keeps one visible. OnCreate builds the header and the children. OnSize lays the header
 * along the top and gives each child the rest of the client area. OnDraw paints the header, the
 * shown child's title and a left border into a memory DC. SetExpanded, Collapse and OnToggleExpand
 * resize the panel inside its parent and then move the document view's right edge beside it.
 * FollowPageContent hides or restores the panel as the image and annotation pages gain or lose
 * content.
 */
#include "panels/RightPanelView.h"

#include <gdiplus.h>

#include <algorithm>

#include "app/AppSettings.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "panels/AnnotPropertyView.h"
#include "panels/FindResultView.h"
#include "panels/ImagePropertyView.h"
#include "panels/TextFormatView.h"
#include "panels/PanelPictures.h"
#include "panels/PlaceSignView.h"
#include "panels/TranslateView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"

namespace {

// These are child indices; PanelTypeFromIndex maps each one to its type, which is the index plus
// one.
const int kTextIndex = 0;
const int kImageIndex = 1;
const int kAnnotIndex = 2;
const int kFindIndex = 3;
const int kSignIndex = 4;  // panel type 5
const int kTranslateIndex = 5;
// Title string ids in child-index order; GetPanelTitle reads them by m_nShown.
const UINT kTitles[CQndEdt_RightPanelView::kPanelCount] = {IDS_PANEL_TEXT, IDS_PANEL_IMAGE, IDS_PANEL_ANNOT,
                                                           IDS_PANEL_FIND, IDS_PANEL_SIGN,  IDS_PANEL_TRANSLATE};

// Returns the smaller of the two DPI scale factors, or 1 when there is no app. It scales the
// button size and the width of the collapsed strip.
float SmallerScale() {
  float x = 1.0f, y = 1.0f;
  if (CQuandorApp* app = QndGetApp()) app->GetDpiScale(&x, &y);
  return std::min(x, y);
}

// Returns the window's rectangle in the parent's client coordinates; with no parent it stays in
// screen coordinates.
CRect RectInParent(CWnd* wnd, CWnd* parent) {
  CRect r;
  wnd->GetWindowRect(&r);
  if (parent != nullptr) parent->ScreenToClient(&r);
  return r;
}

}  // namespace

// ---- collapse button -------------------------------------------------------------------------------

CPanelCollapseButton::~CPanelCollapseButton() {
  // Icons are rendered lazily in Draw, so either one may never have been made.
  if (m_pCollapseIcon != nullptr) m_pCollapseIcon->Release();
  if (m_pExpandIcon != nullptr) m_pExpandIcon->Release();
}

// The button is square, 12 pixels times the smaller DPI scale; at 150% that is 18.
void CPanelCollapseButton::Measure(int* pWidth, int* pHeight, BOOL) {
  *pWidth = *pHeight = static_cast<int>(12 * SmallerScale());
}

void CPanelCollapseButton::Draw(Gdiplus::Graphics*, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  HBRUSH fill = ::CreateSolidBrush(m_bHover ? 0xEFEBE7 : 0xFFFFFF);
  ::FillRect(pDC->GetSafeHdc(), &m_rect, fill);
  ::DeleteObject(fill);
  int n = static_cast<int>(12 * SmallerScale());
  // This is a reference to the member, so a rendered icon is stored back into the slot for the
  // current state. Each state renders its icon at most once.
  IQndCore_Bitmap*& icon = m_bExpanded ? m_pCollapseIcon : m_pExpandIcon;
  if (icon == nullptr) icon = RenderSkinIcon(m_bExpanded ? L"Panel\\right_collage.pdf" : L"Panel\\right_expand.pdf", n, n);
  if (icon != nullptr && pDevice != nullptr) pDevice->DrawBitmap(icon, m_rect.left, m_rect.top, 0);
}

// ---- the panel -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CQndEdt_RightPanelView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_RightPanelView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEWHEEL()
  ON_COMMAND(ID_PANEL_EXPAND, &CQndEdt_RightPanelView::OnToggleExpand)
END_MESSAGE_MAP()

CQndEdt_RightPanelView::CQndEdt_RightPanelView() = default;
// Only the header group is deleted here; the child views delete themselves with their windows.
CQndEdt_RightPanelView::~CQndEdt_RightPanelView() { delete m_pHeader; }

int CQndEdt_RightPanelView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  LOGFONTW lf = {};
  ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
  m_font.CreateFontIndirect(&lf);
  m_pHeader = new CSkinWidgetGroup(this, FALSE);
  auto* button = new CPanelCollapseButton;
  button->SetIconSize(12, 12);
  // ID_PANEL_EXPAND is both the button's id and the command the message map routes to
  // OnToggleExpand. UpdateHeaderButton finds the button by this id.
  button->Init(L"", GetLangString("Quandor", IDS_PANEL_COLLAPSE), CRect(0, 0, 0, 0), this, this, nullptr,
               ID_PANEL_EXPAND);
  m_pHeader->AddWidget(button, ID_PANEL_EXPAND);
  m_pText = new CQndEdt_TextFormatView;
  m_pText->SetDocument(m_pDocument);
  // Each child is created hidden and zero-sized; OnSize places the children and ShowPanel shows
  // one. A failed creation clears the pointer and fails the whole view with -1, except for the
  // signature list below, whose failure only leaves m_pSign null.
  if (!m_pText->Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0)) {
    m_pText = nullptr;
    return -1;
  }
  m_pImage = new CQndEdt_ImagePropertyView;
  m_pImage->SetDocument(m_pDocument);
  if (!m_pImage->Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0)) {
    m_pImage = nullptr;
    return -1;
  }
  m_pAnnotView = new CQndEdt_AnnotPropertyView;
  m_pAnnotView->SetDocument(m_pDocument);
  if (!m_pAnnotView->Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0)) {
    m_pAnnotView = nullptr;
    return -1;
  }
  m_pFind = new CQndEdt_FindResultView;
  m_pFind->SetDocument(m_pDocument);
  if (!m_pFind->Create(nullptr, nullptr, WS_CHILD | WS_VSCROLL | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0)) {
    m_pFind = nullptr;
    return -1;
  }
  m_pSign = new CQndEdt_PlaceSignView;
  m_pSign->SetDocument(m_pDocument);
  if (!m_pSign->Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0)) m_pSign = nullptr;
  // The translation page is the only child that is given no document.
  m_pTranslate = new CTranslateView;
  if (!m_pTranslate->Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0)) {
    m_pTranslate = nullptr;
    return -1;
  }
  return 0;
}

void CQndEdt_RightPanelView::AddSignatureFile(const wchar_t* path, int select) {
  if (m_pSign != nullptr) m_pSign->AddSignatureFile(path, select);
}

void CQndEdt_RightPanelView::OnDestroy() {
  m_font.DeleteObject();
  CView::OnDestroy();
}

// Maps a child index to its view. An index outside 0 to 5 gives null, and so does a child whose
// creation failed.
CWnd* CQndEdt_RightPanelView::ChildAt(int index) const {
  if (index == kTranslateIndex) return m_pTranslate;
  if (index == kSignIndex) return m_pSign;
  if (index == kImageIndex) return m_pImage;
  if (index == kAnnotIndex) return m_pAnnotView;
  if (index == kTextIndex) return m_pText;
  return index == kFindIndex ? m_pFind : nullptr;
}

void CQndEdt_RightPanelView::SetAnnotProperties(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int repaint) {
  if (m_pAnnotView != nullptr) m_pAnnotView->SetAnnotProperties(page, annot, repaint);
  // After the update, the panel may hide or come back depending on whether the annotation page now
  // has content.
  FollowPageContent(kAnnotIndex);
}

bool CQndEdt_RightPanelView::IsEmptyPage(int index) const {
  // Only the image and annotation pages can be empty; every other index reports false.
  if (index == kImageIndex) return m_pImage == nullptr || m_pImage->GetImage() == nullptr;
  if (index == kAnnotIndex) return m_pAnnotView == nullptr || !m_pAnnotView->HasControls();
  return false;
}

void CQndEdt_RightPanelView::FollowPageContent(int index) {
  if (m_hWnd == nullptr || m_pPDFView == nullptr) return;
  if (IsWindowVisible()) {
    // Nothing happens while another page is shown or while this page still has content.
    if (m_nShown != index || !IsEmptyPage(index)) return;
    m_pPDFView->ShowRightPanelPage(0, PanelTypeFromIndex(index));
    m_nWanted = index;  // shown again as soon as it has something to show
  } else if (m_nWanted == index && !IsEmptyPage(index)) {
    m_pPDFView->ShowRightPanelPage(1, PanelTypeFromIndex(index));
  }
}

void CQndEdt_RightPanelView::SetTextFormat(void* font, float size, int align, int italic, int bold, int underline,
                                           int strikeout, int script, int argb, float charSpacing, int charValue,
                                           float lineSpacing) {
  // Attributes are dropped when the text page is missing, has no window or is hidden; nothing
  // keeps them for later.
  if (m_pText == nullptr || m_pText->m_hWnd == nullptr || !m_pText->IsWindowVisible()) return;
  m_pText->SetTextFormat(static_cast<IQndCore_Font*>(font), size, align, italic, bold, underline, strikeout, script,
                         static_cast<unsigned int>(argb), charSpacing, charValue, lineSpacing);
}

void CQndEdt_RightPanelView::SetImageProperties(IQndEdt_ViewPage* page, void* image, int repaint) {
  if (m_pImage != nullptr) m_pImage->SetImageProperties(page, image, repaint);
  FollowPageContent(kImageIndex);
}

void CQndEdt_RightPanelView::SetTranslateText(void* page, const wchar_t* text) {
  // A null text is passed on as an empty string.
  if (m_pTranslate != nullptr) m_pTranslate->SetSourceText(static_cast<IQndEdt_ViewPage*>(page), text ? text : L"");
}

void CQndEdt_RightPanelView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A zero width or height leaves the last layout in place.
  if (cx == 0 || cy == 0) return;
  GetClientRect(&m_rcHeader);
  m_rcHeader.bottom = m_rcHeader.top + kHeaderHeight;
  if (m_pHeader != nullptr) m_pHeader->SetOrigin(CPoint(10, 2), TRUE);
  CRect child;
  GetClientRect(&child);
  // Children fill the client area below the header, 2 pixels in from the left edge and 1 pixel
  // below the header. With a 310 by 600 client area that is (2, 33) to (310, 600).
  child.left += 2;
  child.top = m_rcHeader.bottom + 1;
  for (int i = 0; i < kPanelCount; ++i)
    if (CWnd* c = ChildAt(i); c != nullptr && c->m_hWnd != nullptr) c->MoveWindow(&child, TRUE);
}

CString CQndEdt_RightPanelView::GetPanelTitle() const {
  // With no child shown yet (m_nShown -1) the title is empty, and OnDraw then skips it.
  if (m_nShown < 0 || m_nShown >= kPanelCount) return CString();
  return GetLangString("Quandor", kTitles[m_nShown]);
}

void CQndEdt_RightPanelView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // Everything is drawn into an off-screen bitmap and copied to the window in one step at the end.
  CMemoryDC memory(pDC->GetSafeHdc(), client.Width(), client.Height());
  ::SetBkMode(memory, TRANSPARENT);
  {
    Gdiplus::Graphics graphics(static_cast<HDC>(memory));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    // The device draws widget bitmaps into the memory DC and is released after the copy. It may be
    // null, and then the collapse button skips its icon.
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    if (device != nullptr) device->Attach(memory, 0, 0, 2);
    ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The temporary CDC wraps the memory DC for the widget API. It is detached before leaving
    // scope so its destructor does not delete the DC.
    CDC dc;
    dc.Attach(memory);
    // The header widgets are not drawn while the child at index 5 (translation) is shown.
    if (m_nShown != 5 && m_pHeader != nullptr) m_pHeader->DrawAll(&graphics, &dc, device);
    dc.Detach();
    CString title = GetPanelTitle();
    // The title appears only while the panel is expanded.
    if (m_bExpanded && !m_rcHeader.IsRectEmpty() && !title.IsEmpty()) {
      HGDIOBJ old = ::SelectObject(memory, m_font.m_hObject);
      CRect header = m_rcHeader;
      ::DrawTextW(memory, title, title.GetLength(), &header, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      ::SelectObject(memory, old);
    }
    // A 2-pixel light grey line runs down the left edge of the client area.
    HPEN pen = ::CreatePen(PS_SOLID, 2, 0xDFDFDF);
    HGDIOBJ oldPen = ::SelectObject(memory, pen);
    ::MoveToEx(memory, client.left, client.top, nullptr);
    ::LineTo(memory, client.left, client.bottom);
    ::SelectObject(memory, oldPen);
    ::DeleteObject(pen);
    memory.CopyTo(pDC->GetSafeHdc());
    if (device != nullptr) device->Release();
  }
}

void CQndEdt_RightPanelView::ShowPanel(int index) {
  // Showing the current child again, or an index outside 0 to 5, does nothing. Otherwise each
  // child with a window is shown or hidden, so only the chosen one stays visible.
  if (index == m_nShown || index < 0 || index >= kPanelCount) return;
  int old = m_nShown;
  m_nShown = index;
  for (int i = 0; i < kPanelCount; ++i)
    if (CWnd* c = ChildAt(i); c != nullptr && c->m_hWnd != nullptr) c->ShowWindow(i == m_nShown ? SW_SHOW : SW_HIDE);
  // The header is repainted so the new child's title appears.
  if (m_hWnd != nullptr) InvalidateRect(&m_rcHeader, TRUE);
  // The search is stopped after the switch, and only when the find results were the page being
  // left.
  if (old == kFindIndex) StopFind();
}

void CQndEdt_RightPanelView::UpdateHeaderButton(int expanded) {
  auto* button = m_pHeader ? static_cast<CPanelCollapseButton*>(m_pHeader->FindById(ID_PANEL_EXPAND)) : nullptr;
  // Nothing is repainted when the button already shows the requested state.
  if (button == nullptr || button->m_bExpanded == expanded) return;
  button->m_bExpanded = expanded;
  CRect r = button->GetRect();
  if (m_hWnd != nullptr) InvalidateRect(&r, TRUE);
}

void CQndEdt_RightPanelView::FollowWithDocumentView() {
  CWnd* parent = GetParent();
  // Both rectangles are taken in the parent's coordinates, so the document view needs a window and
  // the panel needs a parent.
  if (m_pPDFView == nullptr || m_pPDFView->m_hWnd == nullptr || parent == nullptr) return;
  CRect view = RectInParent(m_pPDFView, parent), mine = RectInParent(this, parent);
  // The view's right edge is put one pixel left of the panel; with the panel's left at 900, the
  // view ends at 899.
  view.right = mine.left - 1;
  m_pPDFView->MoveBesidePanel(view);
}

void CQndEdt_RightPanelView::SetExpanded(int force) {
  CWnd* parent = GetParent();
  if (m_hWnd == nullptr || parent == nullptr) return;
  CRect r;
  parent->GetClientRect(&r);
  // The stored flag is only read: the panel starts collapsed unless the user's settings say else.
  int stored = CAppSettings().GetInt(L"RightPanel", L"IsExpand", 0);
  // Expanded takes the rightmost 310 pixels of the parent's client area. Collapsed takes the
  // rightmost 32 times the smaller DPI scale, which is 48 at 150%.
  if (stored || force) {
    r.left = r.Width() - kExpandedWidth;
    m_bExpanded = 1;
    MoveWindow(&r, TRUE);
    // Only the expanded branch shows the window; the collapsed branch only moves it.
    ShowWindow(SW_SHOW);
  } else {
    m_bExpanded = 0;
    r.left = static_cast<int>(r.right - 32 * SmallerScale());
    MoveWindow(&r, TRUE);
  }
  // The button is updated first, then the document view follows the panel's new left edge.
  UpdateHeaderButton(m_bExpanded);
  FollowWithDocumentView();
}

void CQndEdt_RightPanelView::Collapse() {
  CWnd* parent = GetParent();
  // A hidden panel is left untouched, so collapsing never shows it.
  if (m_hWnd == nullptr || parent == nullptr || !IsWindowVisible()) return;
  CRect r;
  parent->GetClientRect(&r);
  r.left = static_cast<int>(r.right - 32 * SmallerScale());
  m_bExpanded = 0;
  MoveWindow(&r, TRUE);
  FollowWithDocumentView();
  UpdateHeaderButton(0);
}

void CQndEdt_RightPanelView::OnToggleExpand() {
  if (m_bExpanded) {
    Collapse();
  } else {
    // Expanding passes force 1, so the stored setting cannot keep the panel collapsed.
    SetExpanded(1);
  }
}

void CQndEdt_RightPanelView::OnMouseMove(UINT, CPoint point) {
  // Leave and enter notices go only when the widget under the cursor changes; moving within one
  // widget sends none.
  CSkinWidget* under = m_pHeader ? m_pHeader->HitTest(point) : nullptr;
  if (under != m_pHovered) {
    if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
    m_pHovered = under;
    if (under != nullptr) under->OnMouseEnter();
  }
  Default();
}

void CQndEdt_RightPanelView::OnLButtonDown(UINT, CPoint point) {
  // The press goes to the header widget under the cursor, if any; the default handling runs either
  // way.
  if (CSkinWidget* under = m_pHeader ? m_pHeader->HitTest(point) : nullptr) under->OnLButtonDown(point);
  Default();
}

void CQndEdt_RightPanelView::OnLButtonUp(UINT, CPoint point) {
  CSkinWidget* under = m_pHeader ? m_pHeader->HitTest(point) : nullptr;
  // A release outside every widget is ignored and keeps the hover state.
  if (under == nullptr) return;
  under->OnLButtonUp(point);
  // After the widget handles the release, the hover is cleared; the next mouse move sets it again.
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = nullptr;
}

void CQndEdt_RightPanelView::OnRButtonDown(UINT, CPoint) {}
void CQndEdt_RightPanelView::OnRButtonUp(UINT, CPoint) {}
// Wheel messages are reported as handled, so they go no further.
BOOL CQndEdt_RightPanelView::OnMouseWheel(UINT, short, CPoint) { return TRUE; }

void CQndEdt_RightPanelView::ShowPageRect(int page, const CFloatRect& rect) {
  if (m_pPDFView != nullptr) m_pPDFView->ShowPageRect(page, rect);
}

void CQndEdt_RightPanelView::StartFind(const wchar_t* text) {
  // Order: the find page is shown first, then the panel expands, and the search starts last.
  ShowPanel(kFindIndex);
  SetExpanded(1);
  if (m_pFind != nullptr) m_pFind->StartSearch(text);
}

void CQndEdt_RightPanelView::StopFind() {
  if (m_pFind != nullptr) m_pFind->StopSearch();
}

void ForwardTaskPanelKey(CQuandorDoc* document, UINT nChar, UINT nRepCnt, UINT nFlags) {
  CQndEdt_PDFView* view = document ? document->GetPDFView() : nullptr;
  if (view == nullptr) return;
  // F11 and Esc are sent on as key-down messages, with the repeat count and flags packed into
  // lParam.
  if (nChar == VK_F11 || nChar == VK_ESCAPE) view->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
  // Ctrl+P is detected from the control key's current state (high bit set while the key is down)
  // and becomes the print command.
  if (nChar == 'P' && (::GetKeyState(VK_CONTROL) & 0x8000)) view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
}
