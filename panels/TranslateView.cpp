/*
 * The translation pane has three parts. A header holds three lists (service, source language,
 * target language) with an arrow drawn between the last two, plus a row of skin buttons for copy,
 * lock and zoom. Below it a child view shows the translated text, which it wraps, scrolls and
 * paints itself, and it can show a short-lived rounded tip. New text arrives through
 * SetSourceText, which starts a 100 ms timer; OnTimer then has the result view translate it with
 * the codes the lists hold. A list change translates again at once. The copy commands go through
 * the page's view host and report through the tip, and zoom rebuilds the result view's font.
 */
#include "panels/TranslateView.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CMenu.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"
#include "qndcore/QndRender.h"
#include "qndcore/QndTextPage.h"
#include "resources/resource.h"
#include "services/TextSelectionBar.h"
#include "services/Translator.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"

namespace {

// The pane uses this one id for its delay before translating, and the result view uses it for the
// tip's one-second life; timers belong to a window, so the two never meet.
const UINT_PTR kTimer = 1;

// text is set only for the zoom button: it shows its caption with a drop arrow and no icon. Icon
// buttons take the language string as their second Init argument instead, hide their text, and
// load icon from the skin folder.
struct PaneButton {
  int id;
  bool text;
  const wchar_t* icon;
};
// Buttons are added to the group in this order, and OnLButtonUp and LayOut find them by id, not by
// position.
const PaneButton kPaneButtons[] = {
    {ID_TRANS_COPY_SOURCE, false, L"Translate\\Trans_rightpanel_copysrc.pdf"},
    {ID_TRANS_COPY_RESULT, false, L"Translate\\Trans_rightpanel_copyresult.pdf"},
    {ID_TRANS_COPY_ALL, false, L"Translate\\Trans_rightpanel_copyall.pdf"},
    {ID_TRANS_LOCK, false, L"Translate\\Trans_rightpanel_lock.pdf"},
    {ID_TRANS_ZOOM, true, nullptr},
};

// Entry i belongs to menu command ID_TRANS_ZOOM_FIRST + i, so 1.5f is command FIRST + 4. Index 2
// (1.0f) is the fallback in ZoomCommandOf. ZoomFactorOf indexes here directly, so
// ID_TRANS_ZOOM_LAST - ID_TRANS_ZOOM_FIRST must stay below 14.
const float kZoomFactors[] = {0.5f, 0.75f, 1.0f, 1.1f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.5f, 6.0f, 7.5f, 9.0f, 12.0f};

LOGFONTW CaptionFont() {
  NONCLIENTMETRICSW metrics;
  std::memset(&metrics, 0, sizeof(metrics));
  metrics.cbSize = 500;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0);
  return metrics.lfCaptionFont;
}

// The caption font's face at its height times the scale, with the weight.
void MakeCaptionFont(CFont& font, int weight, float scale, int* height) {
  LOGFONTW caption = CaptionFont();
  LOGFONTW lf = {};
  // A system caption height is usually negative, meaning character height, and scaling keeps the
  // sign: -12 at 1.5 gives -18. The cast truncates toward zero, so -13 at 1.1 gives -14.
  lf.lfHeight = static_cast<LONG>(caption.lfHeight * scale);
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpynW(lf.lfFaceName, caption.lfFaceName, LF_FACESIZE);
  // The old font is deleted first so the same CFont can be rebuilt on every zoom change without
  // leaking the previous GDI font.
  font.DeleteObject();
  font.CreateFontIndirect(&lf);
  if (height != nullptr) *height = lf.lfHeight;
}

}  // namespace

// ---- zoom button -----------------------------------------------------------------------------------

void CTranslateZoomButton::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  // The hover fill goes down before the base drawing so the caption lands on top of it.
  if (m_bHover) {
    HBRUSH fill = ::CreateSolidBrush(RGB(179, 214, 243));
    ::FillRect(pDC->GetSafeHdc(), &m_rect, fill);
    ::DeleteObject(fill);
  }
  CSkinWidget::Draw(pGraphics, pDC, pDevice);
}

// ---- tip -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTranslateTipWnd, CWnd)
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CTranslateTipWnd::CTranslateTipWnd() {
  LOGFONTW lf = {};
  ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
  ::lstrcpynW(lf.lfFaceName, CTextSelectionBar::FaceForCodePage(::GetACP()), LF_FACESIZE);
  // std::abs turns the usual negative character height into a positive cell height before scaling:
  // -12 becomes 18.
  lf.lfHeight = static_cast<LONG>(std::abs(lf.lfHeight) * 1.5);
  lf.lfWeight = FW_NORMAL;
  m_font.CreateFontIndirect(&lf);
}

void CTranslateTipWnd::OnDestroy() {
  m_font.DeleteObject();
  CWnd::OnDestroy();
}

// Nothing is erased because OnPaint fills the whole client through its buffer; erasing here would
// only add flicker.
BOOL CTranslateTipWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CTranslateTipWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The window is clipped to the same 21-pixel corners OnPaint draws, so the black fill outside
  // the rounded shape never shows. Zero sizes are skipped.
  if (cx > 0 && cy > 0) ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, cx, cy, 21, 21), TRUE);
}

void CTranslateTipWnd::OnPaint() {
  PaintSkinBuffered(this, [this](const CSkinPaint& p) {
    ::FillRect(p.memory, &p.client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    DrawRoundedRect(p.graphics, 0, 0, static_cast<float>(p.client.Width()), static_cast<float>(p.client.Height()), 21,
                    0xFF000000, 1.0f, false, true, 0xFF000000);
    HGDIOBJ old = ::SelectObject(p.memory, m_font.m_hObject);
    ::SetTextColor(p.memory, RGB(255, 255, 255));
    // The 40 and 10 offsets match the 80 and 20 pixels ShowTip adds to the text extent, which
    // centres the text in the tip.
    CRect r(40, 10, p.client.right, p.client.bottom);
    ::DrawTextW(p.memory, m_text, m_text.GetLength(), &r, DT_SINGLELINE | DT_NOCLIP);
    ::SelectObject(p.memory, old);
  });
}

// ---- result view -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTranslateResultView, CView)

BEGIN_MESSAGE_MAP(CTranslateResultView, CView)
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOUSEWHEEL()
  ON_WM_VSCROLL()
  ON_WM_TIMER()
  ON_COMMAND(ID_EDIT_UNDO, &CTranslateResultView::OnNothing)
  ON_COMMAND(ID_EDIT_REDO, &CTranslateResultView::OnNothing)
END_MESSAGE_MAP()

CTranslateResultView::CTranslateResultView() { MakeCaptionFont(m_font, FW_NORMAL, 1.0f, &m_nFontHeight); }

// OnDestroy's HideTip normally leaves m_pTip null, which makes this delete a no-op; it frees a tip
// only when it is still held.
CTranslateResultView::~CTranslateResultView() { delete m_pTip; }

void CTranslateResultView::OnDraw(CDC*) {}
// Undo and redo are mapped to this empty handler so that, while this view routes commands, they do
// nothing instead of reaching other handlers.
void CTranslateResultView::OnNothing() {}
BOOL CTranslateResultView::OnEraseBkgnd(CDC*) { return TRUE; }

void CTranslateResultView::OnDestroy() {
  HideTip();
  m_font.DeleteObject();
  CView::OnDestroy();
}

// The caller must then run UpdateScrollRange, because a new font changes the wrapped height;
// ApplyZoom does so.
void CTranslateResultView::SetTextFont(int weight, float scale) { MakeCaptionFont(m_font, weight, scale, &m_nFontHeight); }

void CTranslateResultView::Translate(int service, int from, int to, const CString& text) {
  // The text is cleared first, so a failed translation leaves the view empty rather than showing
  // the last result. If the window does not exist yet, UpdateScrollRange returns at once and
  // nothing is invalidated.
  m_text.Empty();
  CTranslator translator;
  CString result;
  if (translator.Translate(service, from, to, text, result)) m_text = result;
  UpdateScrollRange();
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

int CTranslateResultView::MeasureTextHeight(int width) {
  CClientDC dc(this);
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), m_font.m_hObject);
  // With DT_CALCRECT the width stays fixed and the bottom grows to fit the wrapped lines. The
  // width is held at 1 or more so a very narrow client still measures.
  CRect r(0, 0, std::max(width, 1), 0);
  ::DrawTextW(dc.GetSafeHdc(), m_text, m_text.GetLength(), &r, DT_WORDBREAK | DT_CALCRECT);
  ::SelectObject(dc.GetSafeHdc(), old);
  return r.Height();
}

void CTranslateResultView::UpdateScrollRange() {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // The 16 pixels are the two 8-pixel margins OnPaint removes with DeflateRect, so the text is
  // wrapped here at the same width it is drawn.
  int height = m_text.IsEmpty() ? 0 : MeasureTextHeight(client.Width() - 16);
  SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
  // The bar runs from 0 to the text height, with a page of the client height plus one: text 500
  // high in a 300-high client gives nMax 500 and nPage 301.
  if (height > client.Height()) {
    m_nScrollRange = height;
    m_nScrollPage = client.Height() + 1;
    m_nScrollPos = std::min(m_nScrollPos, m_nScrollRange);
    ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
    ::EnableScrollBar(m_hWnd, SB_VERT, ESB_ENABLE_BOTH);
  } else {
    // When the text fits, the range, page and position all drop to 0, so OnPaint draws from the
    // top and the wheel cannot move it; the bar is disabled, not hidden.
    m_nScrollRange = m_nScrollPage = m_nScrollPos = 0;
    ::EnableScrollBar(m_hWnd, SB_VERT, ESB_DISABLE_BOTH);
  }
  si.nMin = 0;
  si.nMax = m_nScrollRange;
  si.nPage = static_cast<UINT>(m_nScrollPage);
  si.nPos = m_nScrollPos;
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CTranslateResultView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  UpdateScrollRange();
}

void CTranslateResultView::OnPaint() {
  PaintSkinBuffered(this, [this](const CSkinPaint& p) {
    HGDIOBJ old = ::SelectObject(p.memory, m_font.m_hObject);
    CRect r = p.client;
    r.DeflateRect(8, 0);
    // Worked case: client 300 high, range 500, position 200. The top becomes -200 and the bottom
    // max(100, 600) = 600, which leaves room for every wrapped line after the shift.
    r.OffsetRect(0, -m_nScrollPos);
    r.bottom = std::max(r.bottom, r.top + m_nScrollRange + p.client.Height());
    ::DrawTextW(p.memory, m_text, m_text.GetLength(), &r, DT_WORDBREAK | DT_NOCLIP);
    ::SelectObject(p.memory, old);
  });
}

BOOL CTranslateResultView::OnMouseWheel(UINT, short zDelta, CPoint) {
  // Wheel deltas come in 120s, so one notch moves 120 pixels, upward for a positive delta. The
  // result is clamped to 0 through the range.
  m_nScrollPos = std::max(0, std::min(m_nScrollRange, m_nScrollPos - zDelta));
  ::SetScrollPos(m_hWnd, SB_VERT, m_nScrollPos, TRUE);
  Invalidate(FALSE);
  return TRUE;
}

void CTranslateResultView::OnVScroll(UINT nSBCode, UINT nPos, CWnd*) {
  // Only thumb dragging changes the position; arrow and page clicks just repaint at the current
  // position.
  if (nSBCode == SB_THUMBTRACK) {
    m_nScrollPos = static_cast<int>(nPos);
    ::SetScrollPos(m_hWnd, SB_VERT, m_nScrollPos, TRUE);
  }
  Invalidate(FALSE);
}

// After the first call m_pTip is null, so repeated calls return at once. The window is destroyed
// before its object is deleted.
void CTranslateResultView::HideTip() {
  if (m_pTip == nullptr) return;
  if (m_pTip->m_hWnd != nullptr) m_pTip->DestroyWindow();
  delete m_pTip;
  m_pTip = nullptr;
}

void CTranslateResultView::ShowTip(const CString& text) {
  HideTip();
  m_pTip = new CTranslateTipWnd;
  m_pTip->SetText(text);
  CClientDC dc(this);
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), m_pTip->GetTipFont()->m_hObject);
  SIZE size = {0, 0};
  ::GetTextExtentPoint32W(dc.GetSafeHdc(), text, text.GetLength(), &size);
  ::SelectObject(dc.GetSafeHdc(), old);
  CRect client;
  GetClientRect(&client);
  // The tip is sized from the text measured in the tip's own font. Text 200 by 27 gives a 280 by
  // 47 window, and in a 400-wide client its left edge is 60, 40 pixels from the top.
  int w = size.cx + 80, h = size.cy + 20;
  CRect r(client.left + (client.Width() - w) / 2, 40, 0, 0);
  r.right = r.left + w;
  r.bottom = r.top + h;
  // If creation fails the object is freed and no timer starts, so OnTimer has nothing to hide.
  if (!m_pTip->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, r, this, 0)) {
    delete m_pTip;
    m_pTip = nullptr;
    return;
  }
  // A new tip restarts this timer under the same id, so each tip gets its full second.
  SetTimer(kTimer, 1000);
}

void CTranslateResultView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimer) return;
  KillTimer(kTimer);
  HideTip();
}

// ---- the pane --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTranslateView, CView)

BEGIN_MESSAGE_MAP(CTranslateView, CView)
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
  ON_MESSAGE(WM_MYCOMBO_SELCHANGE, &CTranslateView::OnListChanged)
  ON_COMMAND(ID_TRANS_COPY_SOURCE, &CTranslateView::OnCopySource)
  ON_COMMAND(ID_TRANS_COPY_RESULT, &CTranslateView::OnCopyResult)
  ON_COMMAND(ID_TRANS_COPY_ALL, &CTranslateView::OnCopyAll)
  ON_COMMAND(ID_TRANS_LOCK, &CTranslateView::OnLock)
  ON_COMMAND(ID_TRANS_ZOOM, &CTranslateView::OnZoom)
  ON_COMMAND(ID_TRANS_NOTHING, &CTranslateView::OnNothing)
END_MESSAGE_MAP()

CTranslateView::CTranslateView() { SetHeaderFont(FW_BOLD, 1.0f); }

CTranslateView::~CTranslateView() {
  delete m_pButtons;
  // The arrow bitmap is given back through its own Release, not deleted.
  if (m_pArrow != nullptr) m_pArrow->Release();
}

void CTranslateView::OnDraw(CDC*) {}
void CTranslateView::OnNothing() {}
BOOL CTranslateView::OnEraseBkgnd(CDC*) { return TRUE; }

void CTranslateView::SetHeaderFont(int weight, float scale) { MakeCaptionFont(m_headerFont, weight, scale, nullptr); }

UINT CTranslateView::ZoomCommandOf(float factor) {
  // The factor is compared within 0.001 because it is a float. An unknown factor checks the 100%
  // item.
  for (int i = 0; i < 14; ++i)
    if (std::fabs(kZoomFactors[i] - factor) < 0.001f) return ID_TRANS_ZOOM_FIRST + i;
  return ID_TRANS_ZOOM_FIRST + 2;
}

float CTranslateView::ZoomFactorOf(UINT command) {
  // A command outside the zoom range gives 1.0, so a stray command resets the zoom.
  if (command < ID_TRANS_ZOOM_FIRST || command > ID_TRANS_ZOOM_LAST) return 1.0f;
  return kZoomFactors[command - ID_TRANS_ZOOM_FIRST];
}

int CTranslateView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  if (m_tooltip.Create(this)) m_tooltip.Activate(TRUE);
  CString skins = CSkinImageCache::Instance()->GetSkinFolder();
  m_pArrow = RenderPdfIconToDib(skins + L"Translate\\Trans_arrow.pdf", 48, 8);
  // m_bCreated is set only once the lists exist. OnSize, whose LayOut moves the lists, and
  // OnListChanged both wait for it.
  if (!m_lists.Create(this, &m_headerFont, 400)) return -1;
  m_bCreated = TRUE;
  m_pButtons = new CSkinWidgetGroup(this, FALSE);
  m_pButtons->SetSpacing(8);
  for (const PaneButton& b : kPaneButtons) {
    // Only the zoom button gets the subclass that paints a hover fill behind it.
    CSkinWidget* w = b.id == ID_TRANS_ZOOM ? new CTranslateZoomButton : new CSkinWidget;
    w->SetFont(&m_headerFont);
    w->SetPadding(2);
    w->SetTextColor(RGB(0, 0, 0));
    w->SetHoverTextColor(RGB(0, 0, 0));
    w->SetAutoDisable(FALSE);
    if (b.text) {
      w->SetIconSize(0, 0);
      w->SetDropArrow(TRUE);
      w->Init(GetLangString("Quandor", static_cast<UINT>(b.id)), L"", CRect(0, 0, 0, 0), this, this, nullptr, b.id);
    } else {
      w->SetIconSize(16, 16);
      w->SetShowText(FALSE);
      w->Init(L"", GetLangString("Quandor", static_cast<UINT>(b.id)), CRect(0, 0, 0, 0), this, this, skins + b.icon,
              b.id);
    }
    m_pButtons->AddWidget(w, b.id);
  }
  // A CView deletes itself when its window is destroyed, so the pane keeps only this pointer.
  // Later code checks it for null.
  m_pResult = new CTranslateResultView;
  if (!m_pResult->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL, CRect(0, 0, 0, 0), this,
                         0)) {
    m_pResult = nullptr;
    return -1;
  }
  return 0;
}

void CTranslateView::OnDestroy() {
  // The timer is stopped so a pending translation cannot fire on a pane being destroyed.
  KillTimer(kTimer);
  m_headerFont.DeleteObject();
  CView::OnDestroy();
}

void CTranslateView::LayOut(const CRect& client) {
  CClientDC dc(this);
  CRect rects[3];
  m_lists.Measure(&dc, &m_headerFont, 8, 8, rects);
  CMyComboBox* lists[3] = {&m_lists.service, &m_lists.source, &m_lists.target};
  for (int i = 0; i < 3; ++i) {
    CRect dropped = rects[i];
    // A combo box's window height includes its drop-down list, so these 400 extra pixels set how
    // tall the opened list can be.
    dropped.bottom += 400;
    lists[i]->MoveWindow(&dropped, TRUE);
  }
  m_header = client;
  m_header.bottom = rects[0].bottom + 60;
  if (m_pButtons != nullptr) {
    m_pButtons->SetOrigin(CPoint(client.left, rects[0].bottom + 12), TRUE);
    CRect group = m_pButtons->GetBounds();
    for (int i = 0; i < m_pButtons->GetCount(); ++i) {
      CSkinWidget* w = m_pButtons->GetAt(i);
      if (m_tooltip.m_hWnd != nullptr) {
        // Each tooltip is removed and added again under the button's command id because layout
        // moves the button's rectangle.
        m_tooltip.DelTool(this, static_cast<UINT_PTR>(w->GetId()));
        CRect r = w->GetRect();
        if (!w->GetTooltip().IsEmpty()) m_tooltip.AddTool(this, w->GetTooltip(), &r, static_cast<UINT_PTR>(w->GetId()));
      }
      // The text-only zoom button is shorter than the icon buttons, so it is centred in the row: a
      // group 24 high and a button 18 high gives top = group.top + 3.
      if (w->GetId() == ID_TRANS_ZOOM && w->GetRect().Height() < group.Height()) {
        CRect r = w->GetRect();
        int h = r.Height();
        r.top = group.top + (group.Height() - h) / 2;
        r.bottom = r.top + h;
        w->SetRect(r);
      }
    }
  }
  // The arrow sits in the gap between the source and target lists. A 50-pixel gap with a 48-pixel
  // bitmap moves its left edge in by 1.
  m_arrowRect = CRect(rects[1].right, rects[1].top, rects[2].left, rects[1].bottom);
  if (m_pArrow != nullptr) {
    int w = m_pArrow->GetWidth(), h = m_pArrow->GetHeight();
    if (w < m_arrowRect.Width()) m_arrowRect.left += (m_arrowRect.Width() - w) / 2;
    if (h < m_arrowRect.Height()) m_arrowRect.top += (m_arrowRect.Height() - h) / 2;
  }
  if (m_pResult != nullptr && m_pResult->m_hWnd != nullptr)
    m_pResult->MoveWindow(client.left, m_header.bottom + 1, client.Width(), client.bottom - m_header.bottom - 1, TRUE);
}

void CTranslateView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // Layout is skipped for zero sizes and before OnCreate has made the lists and buttons.
  if (cx > 0 && cy > 0 && m_bCreated) LayOut(CRect(0, 0, cx, cy));
}

CSize CTranslateView::GetMinSize() {
  float sx = 1.0f, sy = 1.0f;
  if (CQuandorApp* app = QndGetApp()) app->GetDpiScale(&sx, &sy);
  // The margin scales with DPI: 4 pixels at 100%, 6 at 150%. Before the window exists the result
  // is a zero size.
  int m = static_cast<int>(4 * std::min(sx, sy));
  if (m_hWnd == nullptr) return CSize(0, 0);
  CClientDC dc(this);
  CRect rects[3];
  m_lists.Measure(&dc, &m_headerFont, 8, 8, rects);
  return CSize(rects[2].right + 2 * m, rects[2].Height() - 8 + m);
}

void CTranslateView::OnPaint() {
  PaintSkinBuffered(this, [this](const CSkinPaint& p) {
    if (m_pArrow != nullptr && p.device != nullptr) p.device->DrawBitmap(m_pArrow, m_arrowRect.left, m_arrowRect.top, 0);
    if (m_pButtons != nullptr) {
      // The button row's band is stretched to the full client width and filled before the buttons
      // draw on it.
      CRect band = m_pButtons->GetBounds();
      band.left = p.client.left;
      band.right = p.client.right;
      HBRUSH fill = ::CreateSolidBrush(RGB(134, 174, 206));
      ::FillRect(p.memory, &band, fill);
      ::DeleteObject(fill);
      m_pButtons->DrawAll(p.graphics, p.dc, p.device);
    }
  });
}

void CTranslateView::OnLButtonDown(UINT, CPoint point) {
  if (CSkinWidget* w = m_pButtons ? m_pButtons->HitTest(point) : nullptr) w->OnLButtonDown(point);
}

void CTranslateView::OnLButtonUp(UINT, CPoint point) {
  CSkinWidget* w = m_pButtons ? m_pButtons->HitTest(point) : nullptr;
  if (w != nullptr) {
    // The lock button shows whether the translation is locked.
    if (w->GetId() == ID_TRANS_LOCK) w->SetChecked(!w->IsChecked());
    w->OnLButtonUp(point);
  }
  Default();
}

void CTranslateView::OnMouseMove(UINT, CPoint point) {
  Default();
  // m_hover gets null when the cursor is off every button, which ends the hover on the last one.
  m_hover.Move(m_hWnd, m_pButtons ? m_pButtons->HitTest(point) : nullptr);
}

void CTranslateView::OnMouseLeave() { m_hover.Leave(); }

void CTranslateView::SetSourceText(IQndEdt_ViewPage* page, const CString& text) {
  // While locked, both the page and the text are kept. Otherwise each call restarts the 100 ms
  // timer, so a selection changed three times within 100 ms is translated once, with its last
  // text.
  if (m_bLocked) return;
  m_pPage = page;
  m_source = text;
  if (m_hWnd != nullptr) SetTimer(kTimer, 100);
}

void CTranslateView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimer) return;
  KillTimer(kTimer);
  if (m_pResult != nullptr && !m_source.IsEmpty())
    m_pResult->Translate(m_lists.serviceCode, m_lists.sourceCode, m_lists.targetCode, m_source);
}

LRESULT CTranslateView::OnListChanged(WPARAM wParam, LPARAM) {
  if (!m_bCreated) return 0;
  // The service list accepts its first item, but the two language lists change their code only for
  // index 1 or above. A translation follows only with a nonzero service and target code and a
  // source code of 0 or more.
  if (wParam == IDC_TRANS_ENGINE) {
    int i = m_lists.service.GetCurSel();
    if (i >= 0) m_lists.serviceCode = static_cast<int>(m_lists.service.GetItemData(i));
  } else if (wParam == IDC_TRANS_SOURCE) {
    int i = m_lists.source.GetCurSel();
    if (i > 0) m_lists.sourceCode = static_cast<int>(m_lists.source.GetItemData(i));
  } else if (wParam == IDC_TRANS_TARGET) {
    int i = m_lists.target.GetCurSel();
    if (i > 0) m_lists.targetCode = static_cast<int>(m_lists.target.GetItemData(i));
  } else {
    return 0;
  }
  if (!m_source.IsEmpty() && m_lists.serviceCode > 0 && m_lists.sourceCode >= 0 && m_lists.targetCode > 0 &&
      m_pResult != nullptr)
    m_pResult->Translate(m_lists.serviceCode, m_lists.sourceCode, m_lists.targetCode, m_source);
  return 0;
}

// The selection is read from the page again, not from m_source. The result is empty when there is
// no page, no text page or no selection.
CString CTranslateView::SelectionText() const {
  IQndCore_TextPage* text = m_pPage != nullptr ? m_pPage->GetTextPage() : nullptr;
  if (text == nullptr) return CString();
  int first = -1, last = -1;
  m_pPage->GetTextSelection(&first, &last);
  if (first < 0 || last < 0) return CString();
  const wchar_t* range = text->GetRangeText(first, last);
  return CString(range != nullptr ? range : L"");
}

void CTranslateView::Copy(const CString& text, UINT tip) {
  // Copying needs the page's view host, so nothing is copied before the first SetSourceText. A
  // successful copy shows the tip on the result view.
  IQndEdt_ViewHost* host = m_pPage != nullptr ? m_pPage->GetViewHost() : nullptr;
  if (text.IsEmpty() || host == nullptr) return;
  host->CopyTextToClipboard(text);
  if (m_pResult != nullptr) m_pResult->ShowTip(GetLangString("Quandor", tip));
}

void CTranslateView::OnCopySource() { Copy(SelectionText(), IDS_TRANS_SOURCE_COPIED); }

void CTranslateView::OnCopyResult() { Copy(m_pResult ? m_pResult->GetText() : CString(), IDS_TRANS_RESULT_COPIED); }

void CTranslateView::OnCopyAll() {
  CString translated = m_pResult ? m_pResult->GetText() : CString();
  if (translated.IsEmpty()) return;
  CString source = SelectionText();
  // The source and the translation are joined with CRLF; with no selection, only the translation
  // is copied.
  Copy(source.IsEmpty() ? translated : source + L"\r\n" + translated, IDS_TRANS_ALL_COPIED);
}

// SetSourceText reads this flag and ignores new text while it is set.
void CTranslateView::OnLock() { m_bLocked = !m_bLocked; }

void CTranslateView::ApplyZoom(UINT command) {
  // The factor is stored even without a result view, because OnZoom uses it to check the current
  // menu item.
  m_fZoom = ZoomFactorOf(command);
  if (m_pResult == nullptr) return;
  m_pResult->SetTextFont(FW_NORMAL, m_fZoom);
  m_pResult->UpdateScrollRange();
  m_pResult->Invalidate(FALSE);
}

void CTranslateView::OnZoom() {
  CMenu menu;
  if (!menu.LoadMenu(IDR_TRANSLATE_ZOOM_MENU)) return;
  // The menu's strings are replaced with the language's own before the menu is shown.
  TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu.m_hMenu, IDR_TRANSLATE_ZOOM_MENU);
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  ::CheckMenuItem(popup->m_hMenu, ZoomCommandOf(m_fZoom), MF_BYCOMMAND | MF_CHECKED);
  CSkinWidget* button = FindButton(ID_TRANS_ZOOM);
  CRect r = button ? button->GetRect() : CRect(0, 0, 0, 0);
  ClientToScreen(&r);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead of
  // posting WM_COMMAND. The menu opens centred below the zoom button.
  UINT chosen = static_cast<UINT>(::TrackPopupMenu(popup->m_hMenu, TPM_CENTERALIGN | TPM_RETURNCMD | TPM_LEFTBUTTON,
                                                   r.left, r.bottom, 0, m_hWnd, nullptr));
  if (chosen != 0) ApplyZoom(chosen);
}
