/*
 * Builds the floating translation panel together with shared drawing, hover and list helpers. The
 * host gives it a tool and a page, then passes a text through SetSourceText, which clears the old
 * result and starts a 100 ms one-shot timer. The timer calls Translate with the codes held in
 * TranslationLists, and Translate writes the translator's result into the edit box. A change in
 * any list updates its code and translates again. Dragging moves the window and stores its
 * top-left corner as a page point with SaveAnchor; UpdatePosition maps that point back to the
 * device and FitIntoView keeps the panel inside the visible part of the page.
 */
#include "services/FloatTranslateWnd.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "annotations/IQndEdt_Tool.h"
#include "app/LanguageService.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_ViewHost.h"
#include "qndcore/QndCore.h"
#include "qndcore/QndRender.h"
#include "resources/resource.h"
#include "services/Translator.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"
#include "ui/SkinWidget.h"

namespace {

// Id of the one-shot timer that puts off translation after a new text.
const UINT_PTR kTranslateTimer = 1;

// One panel button: left chooses the left or right widget group, and icon is a path relative to
// the skin folder.
struct PanelButton {
  bool left;
  int id;
  const wchar_t* icon;
};
const PanelButton kButtons[] = {
    {true, ID_TRANS_INSERT, L"Translate\\Trans_insert.pdf"},
    {true, ID_TRANS_COPY, L"Translate\\Trans_copy.pdf"},
    {false, ID_TRANS_PIN, L"Translate\\Trans_nail.pdf"},
    {false, ID_TRANS_CLOSE, L"Translate\\Trans_close.pdf"},
};

// Empty when the list has no selection.
CString ListText(CComboBox& list) {
  CString text;
  int index = list.GetCurSel();
  if (index >= 0) list.GetLBText(index, text);
  return text;
}

// Selects the font only for the measure and then restores the DC's previous object.
CSize TextSize(CDC* dc, CFont* font, const CString& text) {
  HGDIOBJ old = ::SelectObject(dc->GetSafeHdc(), font->m_hObject);
  SIZE size = {0, 0};
  ::GetTextExtentPoint32W(dc->GetSafeHdc(), text, text.GetLength(), &size);
  ::SelectObject(dc->GetSafeHdc(), old);
  return CSize(size.cx, size.cy);
}

void FrameRect(HDC dc, const CRect& r, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FrameRect(dc, &r, brush);
  ::DeleteObject(brush);
}

}  // namespace

// ---- rounded rectangle -----------------------------------------------------------------------------

void RoundedRectRadii(float width, float height, float divisor, float* rx, float* ry) {
  *rx = width / divisor / 2;
  *ry = height / divisor / 2;
  // Example: width 200, height 40, divisor 4 give rx 25 and ry 5; they differ by more than 10, so
  // both become 5.
  if (std::fabs(*rx - *ry) > 10) *rx = *ry = std::min(*rx, *ry);
}

void DrawRoundedRect(Gdiplus::Graphics* graphics, float x, float y, float width, float height, float divisor,
                     DWORD outline, float penWidth, bool dashed, bool filled, DWORD fill) {
  // A zero divisor would divide by zero in RoundedRectRadii, so nothing is drawn.
  if (graphics == nullptr || divisor == 0) return;
  float rx = 0, ry = 0;
  RoundedRectRadii(width, height, divisor, &rx, &ry);
  graphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  Gdiplus::GraphicsPath path;
  // The outline goes clockwise from the top edge. Each arc's bounding box is 2*rx by 2*ry, and
  // each arc sweeps 90 degrees from 270, 0, 90 and 180 for the top-right, bottom-right,
  // bottom-left and top-left corners.
  path.AddLine(x + rx, y, x + width - rx, y);
  path.AddArc(x + width - 2 * rx, y, 2 * rx, 2 * ry, 270, 90);
  path.AddLine(x + width, y + ry, x + width, y + height - ry);
  path.AddArc(x + width - 2 * rx, y + height - 2 * ry, 2 * rx, 2 * ry, 0, 90);
  path.AddLine(x + width - rx, y + height, x + rx, y + height);
  path.AddArc(x, y + height - 2 * ry, 2 * rx, 2 * ry, 90, 90);
  path.AddLine(x, y + height - ry, x, y + ry);
  path.AddArc(x, y, 2 * rx, 2 * ry, 180, 90);
  Gdiplus::Pen pen(Gdiplus::Color(outline), penWidth);
  if (dashed) pen.SetDashStyle(Gdiplus::DashStyleDash);
  graphics->DrawPath(&pen, &path);
  if (filled) {
    // The alpha byte is the top byte of the ARGB value; an alpha of 0 reuses the outline colour.
    Gdiplus::SolidBrush brush(Gdiplus::Color((fill >> 24) == 0 ? outline : fill));
    graphics->FillPath(&brush, &path);
  }
}

// ---- widget hover ----------------------------------------------------------------------------------

bool WidgetHover::Move(HWND window, CSkinWidget* under) {
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // Asked once until Leave clears tracking, because each request ends with its leave notice.
  if (!tracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE | TME_HOVER, window, 1};
    tracking = ::TrackMouseEvent(&tme);
  }
  // False when the same widget (or none) is still under the mouse, so the caller goes on to its
  // own handling, such as a drag.
  if (under == hovered) return false;
  if (hovered != nullptr) hovered->OnMouseLeave();
  hovered = under;
  if (under != nullptr) under->OnMouseEnter();
  return true;
}

// Clearing tracking makes the next Move ask for notices again.
void WidgetHover::Leave() {
  tracking = FALSE;
  if (hovered != nullptr) hovered->OnMouseLeave();
  hovered = nullptr;
}

// ---- the three lists -------------------------------------------------------------------------------

bool TranslationLists::Create(CWnd* parent, CFont* font, int dropHeight) {
  // Owner-drawn, fixed-height drop-down lists that keep their strings.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  CMyComboBox* lists[3] = {&service, &source, &target};
  const UINT ids[3] = {IDC_TRANS_ENGINE, IDC_TRANS_SOURCE, IDC_TRANS_TARGET};
  for (int i = 0; i < 3; ++i) {
    // For a combo box the height of the create rectangle sets how far the list drops down.
    if (!lists[i]->Create(style, CRect(0, 0, 120, dropHeight), parent, ids[i])) return false;
    lists[i]->InitSubclass();
    lists[i]->SetDroppedWidth(300);
    if (font != nullptr) lists[i]->SetFont(font, TRUE);
  }
  FillTranslationEngineList(&service);
  FillTranslationLanguageList(&source);
  FillTranslationLanguageList(&target);
  WORD ui = GetUILanguageId();
  // With interface language 6 the service and the target are chosen by fixed index, so those
  // entries must sit at those positions in the order the fill functions use.
  if (ui == 6) {
    service.SetCurSel(1);
    serviceCode = kTranslateBaidu;
  } else {
    service.SetCurSel(0);
    serviceCode = kTranslateGoogle;
  }
  source.SetCurSel(0);
  sourceCode = 0;
  if (ui == 6) {
    target.SetCurSel(5);
    targetCode = 6;
  } else {
    // Interface language 0 looks for code 10 and any other language looks for its own id. When no
    // entry matches, the target stays unselected and targetCode keeps its value, -1 on a new
    // object.
    int wanted = ui == 0 ? 10 : ui;
    for (int i = 0; i < target.GetCount(); ++i) {
      int code = static_cast<int>(target.GetItemData(i));
      if (code > 0 && code == wanted) {
        target.SetCurSel(i);
        targetCode = code;
        break;
      }
    }
  }
  return true;
}

void TranslationLists::Measure(CDC* dc, CFont* font, int x, int y, CRect rects[3]) const {
  // const_cast because reading the selection needs non-const combo boxes; nothing is changed.
  CMyComboBox* lists[3] = {const_cast<CMyComboBox*>(&service), const_cast<CMyComboBox*>(&source),
                           const_cast<CMyComboBox*>(&target)};
  CSize sizes[3];
  for (int i = 0; i < 3; ++i) sizes[i] = TextSize(dc, font, ListText(*lists[i]));
  // Example: service text 60x16 gives a rectangle 92x24, and source text 80 wide gives one 112
  // wide. The source is then moved to x+116 and the target to x+276, leaving a 48-pixel gap after
  // the source that LayOut uses for the arrow.
  for (int i = 0; i < 3; ++i) rects[i] = CRect(x, y, x + sizes[i].cx + 32, y + sizes[i].cy + 8);
  rects[1].OffsetRect(rects[0].Width() + 24, 0);
  rects[2].OffsetRect(rects[0].Width() + rects[1].Width() + 72, 0);
}

// ---- the panel -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFloatTranslateWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_TIMER()
  ON_COMMAND(ID_TRANS_INSERT, &CFloatTranslateWnd::OnInsert)
  ON_COMMAND(ID_TRANS_COPY, &CFloatTranslateWnd::OnCopy)
  ON_COMMAND(ID_TRANS_PIN, &CFloatTranslateWnd::OnPin)
  ON_COMMAND(ID_TRANS_CLOSE, &CFloatTranslateWnd::OnClose)
  ON_MESSAGE(WM_MYCOMBO_SELCHANGE, &CFloatTranslateWnd::OnListChanged)
END_MESSAGE_MAP()

CFloatTranslateWnd::CFloatTranslateWnd() { m_anchor.x = m_anchor.y = 0; }

// Releases the arrow only when OnDestroy has not already done so and set it to null.
CFloatTranslateWnd::~CFloatTranslateWnd() {
  delete m_pLeft;
  delete m_pRight;
  if (m_pArrow != nullptr) m_pArrow->Release();
}

int CFloatTranslateWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  NONCLIENTMETRICSW metrics;
  std::memset(&metrics, 0, sizeof(metrics));
  metrics.cbSize = 500;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0);
  LOGFONTW lf = {};
  // The caption font's height and face at normal weight, used by the lists, the edit box and the
  // button tooltips.
  lf.lfHeight = metrics.lfCaptionFont.lfHeight;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpynW(lf.lfFaceName, metrics.lfCaptionFont.lfFaceName, LF_FACESIZE);
  m_font.CreateFontIndirect(&lf);

  CString skins = CSkinImageCache::Instance()->GetSkinFolder();
  m_pArrow = RenderPdfIconToDib(skins + L"Translate\\Trans_arrow.pdf", 48, 8);
  // Lists are created before the size is measured, because Measure reads their selected texts.
  if (!m_lists.Create(this, &m_font, 550)) return -1;
  if (!m_result.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL,
                       CRect(0, 0, 0, 0), this, 1114))
    return -1;
  m_result.SetFont(&m_font, TRUE);

  m_pLeft = new CSkinWidgetGroup(this, FALSE);
  m_pRight = new CSkinWidgetGroup(this, FALSE);
  m_pLeft->SetSpacing(4);
  m_pRight->SetSpacing(4);
  for (const PanelButton& b : kButtons) {
    auto* w = new CSkinWidget;
    w->SetIconSize(16, 16);
    w->SetFont(&m_font);
    w->SetPadding(2);
    w->SetShowText(FALSE);
    // Button text is hidden, and the language string for the button id goes in as the widget's
    // second text.
    w->Init(L"", GetLangString("Quandor", static_cast<UINT>(b.id)), CRect(0, 0, 0, 0), this, this, skins + b.icon, b.id);
    (b.left ? m_pLeft : m_pRight)->AddWidget(w, b.id);
  }

  // Sized to the content; the host moves the panel into place.
  CClientDC dc(this);
  CRect rects[3];
  m_lists.Measure(&dc, &m_font, 0, 0, rects);
  m_pLeft->SetOrigin(CPoint(0, 0), TRUE);
  m_pRight->SetOrigin(CPoint(0, 0), TRUE);
  // Width is the target list's right edge + 48 + left group + 24 + right group + 32; height is
  // fixed at 400.
  int width = rects[2].right + 48 + m_pLeft->GetBounds().Width() + 24 + m_pRight->GetBounds().Width() + 32;
  SetWindowPos(nullptr, 0, 0, width, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  // Set after the lists exist and select their first entries, so OnListChanged ignores the notices
  // raised while creating them.
  m_bCreated = TRUE;
  LayOut(CRect(0, 0, width, 400));
  return 0;
}

void CFloatTranslateWnd::OnDestroy() {
  // Stops a pending translation from firing on a destroyed window, and drops the capture of a drag
  // in progress.
  KillTimer(kTranslateTimer);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (m_pArrow != nullptr) {
    m_pArrow->Release();
    m_pArrow = nullptr;
  }
  m_font.DeleteObject();
  CWnd::OnDestroy();
}

BOOL CFloatTranslateWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CFloatTranslateWnd::LayOut(const CRect& client) {
  // Returns until the lists exist, because WM_SIZE can arrive during creation before they do.
  if (m_lists.service.m_hWnd == nullptr) return;
  CRect inner = client;
  inner.DeflateRect(12, 8);
  CClientDC dc(this);
  CRect rects[3];
  m_lists.Measure(&dc, &m_font, inner.left, inner.top, rects);
  CMyComboBox* lists[3] = {&m_lists.service, &m_lists.source, &m_lists.target};
  for (int i = 0; i < 3; ++i) {
    CRect dropped = rects[i];
    // The list's rectangle is extended to 550 pixels tall so it can drop down that far.
    dropped.bottom = dropped.top + 550;
    lists[i]->MoveWindow(&dropped, TRUE);
  }
  m_header = inner;
  // The separator line sits 16 pixels below the lists; OnPaint draws it along this bottom edge.
  m_header.bottom = rects[2].bottom + 16;
  if (m_pRight != nullptr && m_pLeft != nullptr) {
    m_pRight->SetOrigin(inner.TopLeft(), TRUE);
    int right = inner.right - m_pRight->GetBounds().Width() - 8 - inner.left;
    m_pRight->Offset(right, 0);
    m_pLeft->SetOrigin(inner.TopLeft(), TRUE);
    m_pLeft->Offset(right - m_pRight->GetBounds().Width() - 24, 0);
  }
  if (m_result.m_hWnd != nullptr)
    m_result.MoveWindow(inner.left, m_header.bottom + 24, inner.Width(), inner.bottom - 24 - (m_header.bottom + 24), TRUE);
  // The arrow goes in the gap between the source and target lists, centred on each axis where the
  // bitmap is smaller than the gap.
  m_arrowRect = CRect(rects[1].right, rects[2].top, rects[2].left, rects[2].bottom);
  if (m_pArrow != nullptr) {
    int w = m_pArrow->GetWidth(), h = m_pArrow->GetHeight();
    if (w < m_arrowRect.Width()) m_arrowRect.left += (m_arrowRect.Width() - w) / 2;
    if (h < m_arrowRect.Height()) m_arrowRect.top += (m_arrowRect.Height() - h) / 2;
  }
}

void CFloatTranslateWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // Zero sizes, such as when minimised, are skipped.
  if (cx > 0 && cy > 0) LayOut(CRect(0, 0, cx, cy));
}

void CFloatTranslateWnd::OnPaint() {
  // Drawn into a buffer: a grey border, the header separator, and a frame 2 pixels outside the
  // result box, then the buttons and the arrow.
  PaintSkinBuffered(this, [this](const CSkinPaint& p) {
    FrameRect(p.memory, p.client, RGB(182, 182, 182));
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(182, 182, 182));
    HGDIOBJ old = ::SelectObject(p.memory, pen);
    ::MoveToEx(p.memory, m_header.left, m_header.bottom, nullptr);
    ::LineTo(p.memory, m_header.right, m_header.bottom);
    ::SelectObject(p.memory, old);
    ::DeleteObject(pen);
    if (m_result.m_hWnd != nullptr) {
      CRect box;
      m_result.GetWindowRect(&box);
      ScreenToClient(&box);
      box.InflateRect(2, 2);
      FrameRect(p.memory, box, RGB(182, 182, 182));
    }
    if (m_pLeft != nullptr) m_pLeft->DrawAll(p.graphics, p.dc, p.device);
    if (m_pRight != nullptr) m_pRight->DrawAll(p.graphics, p.dc, p.device);
    // The arrow needs the render device; without one it is left out.
    if (m_pArrow != nullptr && p.device != nullptr) p.device->DrawBitmap(m_pArrow, m_arrowRect.left, m_arrowRect.top, 0);
  });
}

CSkinWidget* CFloatTranslateWnd::ButtonAt(CPoint point) const {
  // The left group is tested first; the right group only when the left has no hit.
  CSkinWidget* w = m_pLeft ? m_pLeft->HitTest(point) : nullptr;
  if (w == nullptr && m_pRight != nullptr) w = m_pRight->HitTest(point);
  return w;
}

CSkinWidget* CFloatTranslateWnd::FindButton(int id) const {
  CSkinWidget* w = m_pLeft ? m_pLeft->FindById(id) : nullptr;
  if (w == nullptr && m_pRight != nullptr) w = m_pRight->FindById(id);
  return w;
}

void CFloatTranslateWnd::OnLButtonDown(UINT, CPoint point) {
  if (CSkinWidget* w = ButtonAt(point)) {
    w->OnLButtonDown(point);
    return;
  }
  // A press outside the buttons starts a drag: the window rectangle is stored in parent client
  // coordinates and the mouse position in screen coordinates, so later moves need only a
  // difference.
  m_bDragging = TRUE;
  ::SetCapture(m_hWnd);
  GetWindowRect(&m_dragStartRect);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&m_dragStartRect);
  ::GetCursorPos(&m_dragStartMouse);
  Default();
}

void CFloatTranslateWnd::OnLButtonUp(UINT, CPoint point) {
  // The drag ends and the capture is dropped before a button sees the release.
  m_bDragging = FALSE;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_dragStartRect.SetRectEmpty();
  if (CSkinWidget* w = ButtonAt(point)) {
    w->OnLButtonUp(point);
  } else {
    Default();
  }
}

void CFloatTranslateWnd::OnMouseMove(UINT, CPoint point) {
  // A message that changes the hovered button does no drag step.
  if (m_hover.Move(m_hWnd, ButtonAt(point))) {
    Default();
    return;
  }
  if (m_bDragging && !m_dragStartRect.IsRectEmpty()) {
    CPoint now;
    ::GetCursorPos(&now);
    CRect r = m_dragStartRect;
    // Moves by how far the mouse has gone since the press. Example: start at (100,50) and mouse
    // now 30 right and 10 down gives (130,60).
    r.OffsetRect(now.x - m_dragStartMouse.x, now.y - m_dragStartMouse.y);
    MoveWindow(&r, TRUE);
    // Keeps the page-space anchor current so UpdatePosition does not snap the panel back.
    SaveAnchor();
  }
}

void CFloatTranslateWnd::OnMouseLeave() { m_hover.Leave(); }

void CFloatTranslateWnd::SetSourceText(const CString& text) {
  if (m_result.m_hWnd != nullptr) m_result.SetWindowText(L"");
  m_source = text;
  // SetTimer with an id that already runs replaces that timer, so texts arriving less than 100 ms
  // apart lead to one translation, of the last text.
  SetTimer(kTranslateTimer, 100);
}

void CFloatTranslateWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTranslateTimer) return;
  // Killed at once so the timer fires only one time.
  KillTimer(kTranslateTimer);
  if (!m_source.IsEmpty()) Translate(m_source);
}

void CFloatTranslateWnd::Translate(const CString& text) {
  m_source = text;
  CString result;
  CTranslator translator;
  // Runs synchronously on the calling thread; on failure the box keeps whatever it held, empty
  // after SetSourceText.
  if (translator.Translate(m_lists.serviceCode, m_lists.sourceCode, m_lists.targetCode, text, result) &&
      m_result.m_hWnd != nullptr)
    m_result.SetWindowText(result);
}

CString CFloatTranslateWnd::GetResultText() const {
  CString text;
  if (m_result.m_hWnd != nullptr) m_result.GetWindowText(text);
  return text;
}

LRESULT CFloatTranslateWnd::OnListChanged(WPARAM wParam, LPARAM) {
  if (!m_bCreated) return 0;
  // wParam names the list that changed; any other id returns without translating.
  switch (wParam) {
    case IDC_TRANS_ENGINE: {
      int i = m_lists.service.GetCurSel();
      if (i >= 0) m_lists.serviceCode = static_cast<int>(m_lists.service.GetItemData(i));
      break;
    }
    case IDC_TRANS_SOURCE: {
      int i = m_lists.source.GetCurSel();
      if (i >= 0) m_lists.sourceCode = static_cast<int>(m_lists.source.GetItemData(i));
      break;
    }
    case IDC_TRANS_TARGET: {
      int i = m_lists.target.GetCurSel();
      if (i > 0) m_lists.targetCode = static_cast<int>(m_lists.target.GetItemData(i));
      break;
    }
    default: return 0;
  }
  // Translates again only with a source text, a positive service code, a source code of 0 or more
  // and a positive target code.
  if (!m_source.IsEmpty() && m_lists.serviceCode > 0 && m_lists.sourceCode >= 0 && m_lists.targetCode > 0)
    Translate(m_source);
  return 0;
}

void CFloatTranslateWnd::OnInsert() {}

void CFloatTranslateWnd::OnCopy() {
  CString text = GetResultText();
  // Copies through the page's view host; nothing happens without a page or with an empty result.
  IQndEdt_ViewHost* host = m_pPage != nullptr ? m_pPage->GetViewHost() : nullptr;
  if (!text.IsEmpty() && host != nullptr) host->CopyTextToClipboard(text);
}

void CFloatTranslateWnd::OnPin() { m_bPinned = !m_bPinned; }

// Only hides the window; its lists, text and anchor remain for the next show.
void CFloatTranslateWnd::OnClose() { ShowWindow(SW_HIDE); }

void CFloatTranslateWnd::SaveAnchor() {
  if (m_pPage == nullptr || m_hWnd == nullptr) return;
  CRect r;
  GetWindowRect(&r);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
  CFloatPoint at;
  // The top-left corner in parent client coordinates becomes a page point, so zoom and scroll
  // changes can be followed.
  m_pPage->DeviceToPagePoint(r.TopLeft(), &at);
  m_anchor = at;
}

void CFloatTranslateWnd::UpdatePosition() {
  // Skipped during a drag, so a scroll or redraw does not fight the mouse.
  if (m_bDragging || m_pPage == nullptr || m_hWnd == nullptr) return;
  POINT p = {0, 0};
  m_pPage->PageToDevicePoint(m_anchor, &p);
  CRect now;
  GetWindowRect(&now);
  // Keeps the current size and only moves the corner to the anchor's device point.
  CRect r(p.x, p.y, p.x + now.Width(), p.y + now.Height());
  FitIntoView(r);
  MoveWindow(&r, TRUE);
}

void CFloatTranslateWnd::FitIntoView(CRect& r) {
  if (m_pPage == nullptr) return;
  CRect page, client, v;
  m_pPage->GetPageRectEx(&page, 1);
  if (CWnd* parent = GetParent()) parent->GetClientRect(&client);
  // The usable area is the part of the page that the parent's client area shows.
  v.IntersectRect(page, client);
  int h0 = r.Height();
  // Too wide shrinks to the area's width when the area is not empty; too tall shrinks to its
  // height. Then the rectangle is shifted inside on each side.
  if (r.Width() > v.Width() && !v.IsRectEmpty()) {
    r.left = v.left;
    r.right = v.right;
  }
  if (r.Height() > v.Height()) {
    r.top = v.top;
    r.bottom = v.bottom;
  }
  if (r.left < v.left) r.OffsetRect(v.left - r.left, 0);
  if (r.right > v.right) r.OffsetRect(v.right - r.right, 0);
  if (r.top < v.top) r.OffsetRect(0, v.top - r.top);
  if (r.bottom > v.bottom) r.OffsetRect(0, v.bottom - r.bottom);
  // When the height was cut to the area, the old height h0 is given back where the page allows.
  // Example: area 0..300, h0 400, page top -200: since 300-400 = -100 is not above the page top,
  // the panel becomes -100..300, bottom-aligned.
  if (r.top == v.top && r.bottom == v.bottom) {
    if (r.bottom - h0 >= page.top) {
      r.top = r.bottom - h0;
    } else if (page.bottom >= r.bottom) {
      r.bottom = r.top + h0;
    }
  }
}
