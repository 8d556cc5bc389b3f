/*
 * Runs a text search over the document's pages on a worker thread and shows each match as a
 * framed, word-wrapped snippet in a scrolling list; clicking a box shows that match's area on its
 * page through the parent panel. The worker posts every result as its own message and ends with a
 * marker message, so results join the list on the window's thread. Each StartSearch bumps a search
 * number that results carry, and AddResult drops any result whose number is stale or that arrives
 * after a stop. Only the results from m_nFirstVisible to m_nLastVisible are drawn and hit-tested;
 * AddResult and ScrollBy keep that range current.
 */
#include "panels/FindResultView.h"

#include <algorithm>

#include "app/QuandorApp.h"
#include "classlib/CWinThread.h"
#include "classlib/MessageMap.h"
#include "document/QuandorDoc.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "ui/MemoryDC.h"

namespace {

// Vertical gap in pixels between wrapped lines of a snippet; counted in textHeight only between
// lines.
const int kLineGap = 12;
const COLORREF kHighlightText = 0x007DFF;
const COLORREF kFrame = 0x9E9E9E;
const COLORREF kFrameHover = 0x9E9E00;

// Width in pixels of the first count characters in the font selected into dc, measured with
// DT_CALCRECT without drawing.
int TextWidth(HDC dc, const wchar_t* text, int count, UINT extra = 0) {
  RECT r = {0, 0, 0, 0};
  ::DrawTextW(dc, text, count, &r, DT_CALCRECT | DT_NOPREFIX | extra);
  return r.right - r.left;
}

int TextHeight(HDC dc, const wchar_t* text, int count) {
  RECT r = {0, 0, 0, 0};
  ::DrawTextW(dc, text, count, &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  return r.bottom - r.top;
}

// Characters after which a snippet line may wrap: space and ASCII punctuation plus their
// full-width or ideographic forms.
bool IsBreak(wchar_t c) {
  return c == L' ' || c == L',' || c == L'.' || c == L'?' || c == L':' || c == L'!' || c == L';' || c == 0xFF0C ||
         c == 0x3002 || c == 0xFF1F || c == 0xFF01 || c == 0xFF1A;
}

}  // namespace

// ---- one result ------------------------------------------------------------------------------------

void CFindResultItem::LayoutText(HDC dc, int wrapWidth, const CString& text) {
  // Layout runs once per result; later calls, even with another width, keep the first lines.
  if (!lines.empty()) return;
  CString lower = snippet, needle = text;
  lower.MakeLower();
  needle.MakeLower();
  std::vector<CTextRange> ranges;
  int length = snippet.GetLength(), n = needle.GetLength();
  // Matches are found case-insensitively and do not overlap, since each search resumes after the
  // previous match; ranges hold inclusive first and last indices into the snippet.
  for (int at = n > 0 ? lower.Find(needle) : -1; at >= 0; at = lower.Find(needle, at + n)) ranges.push_back({at, at + n - 1});
  const wchar_t* s = snippet;
  std::vector<std::pair<int, int>> spans;
  // A snippet that fits in wrapWidth stays on one line without measuring it again character by
  // character.
  if (TextWidth(dc, s, length) <= wrapWidth) {
    spans.push_back({0, length - 1});
  } else {
    int start = 0;
    for (int i = start; i < length; ++i) {
      // Grows the line one character at a time until it reaches wrapWidth; the line then ends at
      // the last break character before that point, and the break stays at the line's end. With
      // "ab cd", if "ab c" reaches the width at i = 3, then b = 2, the line is {0, 2} and the next
      // one starts at 3.
      if (TextWidth(dc, s + start, i - start + 1) < wrapWidth) continue;
      int b = i - 1;
      while (b > start && !IsBreak(s[b])) --b;
      if (b > start) {
        spans.push_back({start, b});
        start = b + 1;
      } else {
        // No break character: cut between characters (one character at least per line).
        int end = std::max(start, i - 1);
        spans.push_back({start, end});
        start = end + 1;
      }
      // Setting i to start - 1 makes the loop's increment resume measuring at the new line's first
      // character.
      i = start - 1;
    }
    // Whatever stays below the width after the last cut becomes the final line.
    if (start < length) spans.push_back({start, length - 1});
  }
  for (const auto& span : spans) {
    CFindResultLine line;
    line.first = span.first;
    line.last = span.second;
    for (const CTextRange& r : ranges) {
      if (r.last < line.first || r.first > line.last) continue;
      // Match ranges are clipped to the line and made relative to its first character: range {5,
      // 8} on line {3, 6} becomes {2, 3}.
      line.ranges.push_back({std::max(r.first, line.first) - line.first, std::min(r.last, line.last) - line.first});
    }
    lines.push_back(line);
  }
  textHeight = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    textHeight += TextHeight(dc, s + lines[k].first, lines[k].last - lines[k].first + 1);
    if (k + 1 < lines.size()) textHeight += kLineGap;
  }
}

// Draws one line and returns its bottom edge, which Draw uses to place the next line.
int CFindResultItem::DrawLine(HDC dc, const CFindResultLine& line, int x, int y) const {
  const wchar_t* s = static_cast<const wchar_t*>(snippet) + line.first;
  int count = line.last - line.first + 1;
  RECT r = {x, y, x, y};
  ::DrawTextW(dc, s, count, &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  ::SetTextColor(dc, 0);
  ::DrawTextW(dc, s, count, &r, DT_NOPREFIX | DT_SINGLELINE);
  ::SetTextColor(dc, kHighlightText);
  // Each match is drawn again in the highlight colour over the black text, starting at the width
  // of the text before it; the wide right edge keeps the redrawn run from being clipped.
  for (const CTextRange& range : line.ranges) {
    if (range.first < 0 || range.last < range.first) continue;
    int left = x + (range.first > 0 ? TextWidth(dc, s, range.first, DT_SINGLELINE) : 0);
    RECT over = {left, y, r.right + 1000, r.bottom};
    ::DrawTextW(dc, s + range.first, range.last - range.first + 1, &over, DT_NOPREFIX | DT_SINGLELINE);
  }
  ::SetTextColor(dc, 0);
  return r.bottom;
}

void CFindResultItem::Draw(HDC dc, int dy, bool hover) const {
  CRect box = rect;
  box.OffsetRect(0, dy);
  int x = box.left + 8, y = box.top;
  // When the box is taller than the text, as after the minimum height is applied, the lines are
  // centred vertically.
  if (box.Height() > textHeight) y += (box.Height() - textHeight) / 2;
  for (const CFindResultLine& line : lines) y = DrawLine(dc, line, x, y) + kLineGap;
  HPEN pen = ::CreatePen(PS_SOLID, 1, hover ? kFrameHover : kFrame);
  HGDIOBJ old = ::SelectObject(dc, pen);
  // Five points close the rectangle, so the frame is drawn in one Polyline call with the hover or
  // plain colour.
  POINT corners[5] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom},
                      {box.left, box.top}};
  ::Polyline(dc, corners, 5);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

// Joins the match's rectangles, starting from the first, for as long as each one continues the
// same line; needs at least one rectangle, which OnLButtonUp checks.
CFloatRect CFindResultItem::CombinedRect() const {
  CFloatRect all = rects.front();
  for (size_t k = 1; k < rects.size(); ++k) {
    const CFloatRect& r = rects[k];
    // A rectangle on a lower line, or one that does not continue the line to the right, ends it.
    if (all.bottom > r.top + (r.top - r.bottom) / 2 || all.right > r.left) break;
    all.left = std::min(all.left, r.left);
    all.bottom = std::min(all.bottom, r.bottom);
    all.right = std::max(all.right, r.right);
    all.top = std::max(all.top, r.top);
  }
  return all;
}

// ---- the view --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CQndEdt_FindResultView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_FindResultView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_VSCROLL()
  ON_MESSAGE(WM_QND_FIND_RESULT, &CQndEdt_FindResultView::OnSearchResult)
END_MESSAGE_MAP()

CQndEdt_FindResultView::~CQndEdt_FindResultView() {
  // Stops the worker and frees all results even when the window was never created or OnDestroy did
  // not run.
  StopSearch();
}

int CQndEdt_FindResultView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = 500;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 504, &metrics, 0);
  float sx = 1.0f, sy = 1.0f;
  if (CQuandorApp* app = QndGetApp()) app->GetDpiScale(&sx, &sy);
  LOGFONTW lf = metrics.lfCaptionFont;
  // The caption font height is scaled by the smaller of the two DPI factors so the text keeps its
  // proportions.
  lf.lfHeight = static_cast<LONG>(lf.lfHeight * std::min(sx, sy));
  m_font.CreateFontIndirect(&lf);
  return 0;
}

void CQndEdt_FindResultView::OnDestroy() {
  StopSearch();
  m_font.DeleteObject();
  CView::OnDestroy();
}

BOOL CQndEdt_FindResultView::OnEraseBkgnd(CDC*) { return TRUE; }
void CQndEdt_FindResultView::OnRButtonDown(UINT, CPoint) {}
void CQndEdt_FindResultView::OnRButtonUp(UINT, CPoint) {}

// A search counts as running while its thread is alive or until the end marker for the current
// search number has reached m_nDelivered.
bool CQndEdt_FindResultView::IsSearching() const {
  if (m_pWorker == nullptr) return false;
  return ::WaitForSingleObject(m_pWorker->m_hThread, 0) == WAIT_TIMEOUT || m_nDelivered != m_nSearch;
}

void CQndEdt_FindResultView::StartSearch(const wchar_t* text) {
  // The previous worker must have ended before the text, the search number and the results are
  // replaced.
  StopSearch();
  m_bStop = 0;
  ClearResults();
  // Repainting and resetting the scroll position need a window; a search can start before one
  // exists.
  if (m_hWnd != nullptr) {
    Invalidate(FALSE);
    ::SetScrollPos(m_hWnd, SB_VERT, 0, TRUE);
  }
  m_strText = text ? text : L"";
  m_strText.Trim();
  ::InterlockedIncrement(&m_nSearch);
  // The thread is created suspended so that m_bAutoDelete can be cleared before it can run and
  // end.
  m_pWorker = AfxBeginThread(&CQndEdt_FindResultView::SearchWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (m_pWorker != nullptr) {
    // The object outlives its thread so that StopSearch can wait on the handle.
    m_pWorker->m_bAutoDelete = FALSE;
    m_pWorker->ResumeThread();
  }
}

void CQndEdt_FindResultView::StopSearch() {
  // The flag makes the worker's page loop and SearchPage's match loop end early.
  m_bStop = 1;
  if (m_pWorker != nullptr) {
    ::WaitForSingleObject(m_pWorker->m_hThread, INFINITE);
    delete m_pWorker;
    m_pWorker = nullptr;
  }
  // Any results already posted and still queued are dropped by AddResult, since m_bStop stays set
  // until the next StartSearch.
  ClearResults();
}

void CQndEdt_FindResultView::ClearResults() {
  for (CFindResultItem* r : m_results) delete r;
  m_results.clear();
  m_pHover = m_pPressed = nullptr;
  m_nFirstVisible = m_nLastVisible = -1;
}

UINT CQndEdt_FindResultView::SearchWorker(LPVOID param) {
  auto* view = static_cast<CQndEdt_FindResultView*>(param);
  // Text and search number are read once when the thread starts, so the whole run uses one search.
  CString text = view->m_strText;
  unsigned search = static_cast<unsigned>(view->m_nSearch);
  int count = view->m_pDocument != nullptr ? view->m_pDocument->GetPageCount() : 0;
  for (int i = 0; i < count && !view->m_bStop; ++i) view->SearchPage(i, text, search);
  // The results are posted and reach the list some time after this thread ends; the mark behind
  // them tells when they all have.
  if (view->m_hWnd == nullptr || !::PostMessageW(view->m_hWnd, WM_QND_FIND_RESULT, search, 0))
    ::InterlockedExchange(&view->m_nDelivered, static_cast<LONG>(search));
  return 1;
}

void CQndEdt_FindResultView::SearchPage(int index, const CString& text, unsigned search) {
  IQndCore_Document* core = m_pDocument->GetCoreDocument();
  // An empty search text finds nothing, so pages are not parsed for it.
  if (core == nullptr || text.IsEmpty()) return;
  IQndCore_Page* page = core->GetPage(index);
  if (page == nullptr) return;
  // Pages and their text are parsed and loaded only when first searched.
  if (!page->IsParsed()) page->Parse();
  IQndCore_TextPage* textPage = page->GetTextPage();
  if (textPage == nullptr) {
    page->Release();
    return;
  }
  if (!textPage->IsLoaded()) textPage->Load();
  int found = textPage->FindFirst(text, 0, 0);
  while (found > 0) {
    found = textPage->FindNext();
    if (found <= 0 || m_bStop) break;
    // Each result is owned by the posted message; the view takes it in AddResult, and it is
    // deleted here if posting fails.
    auto* result = new CFindResultItem;
    result->page = index;
    result->search = search;
    int n = textPage->CountMatchRects();
    for (int i = 0; i < n; ++i) {
      QndCore_FloatRect r = {0, 0, 0, 0};
      textPage->GetMatchRect(i, &r);
      // The core's rectangle is rebuilt in left, bottom, right, top order for CFloatRect.
      result->rects.push_back(CFloatRect(r.left, r.bottom, r.right, r.top));
    }
    // The snippet is up to kSnippetLength characters of page text beginning at the match.
    const wchar_t* snippet = textPage->GetText(textPage->GetMatchStart(), kSnippetLength);
    result->snippet = snippet ? snippet : L"";
    // Line breaks become blanks; the core breaks lines with a lone line feed.
    result->snippet.Replace(L"\r\n", L" ");
    result->snippet.Replace(L"\n", L" ");
    if (!::PostMessageW(m_hWnd, WM_QND_FIND_RESULT, 0, reinterpret_cast<LPARAM>(result))) delete result;
  }
  textPage->Release();
  page->Release();
}

LRESULT CQndEdt_FindResultView::OnSearchResult(WPARAM wParam, LPARAM lParam) {
  // A zero lParam is the worker's end marker, whose wParam carries the search number it finished.
  if (lParam == 0) {
    ::InterlockedExchange(&m_nDelivered, static_cast<LONG>(wParam));
    return 1;
  }
  AddResult(reinterpret_cast<CFindResultItem*>(lParam));
  return 1;
}

void CQndEdt_FindResultView::AddResult(CFindResultItem* result) {
  if (result == nullptr) return;
  // Results from an earlier search or posted after a stop are freed rather than shown.
  if (m_bStop || result->search != static_cast<unsigned>(m_nSearch)) {
    delete result;
    return;
  }
  CRect client;
  GetClientRect(&client);
  // Boxes stack downwards: the first at kMargin, each later one 2 * kMargin below the previous
  // box.
  int top = m_results.empty() ? kMargin : m_results.back()->rect.bottom + 2 * kMargin;
  int wrap = client.Width() - 2 * kMargin;
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, m_font.m_hObject);
  result->LayoutText(dc, wrap, m_strText);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // The box is inset 4 pixels and is 4 pixels wider than the wrap width and 8 pixels taller than
  // the text, with at least kMinBoxHeight.
  result->rect = CRect(kMargin + 4, top + 4, kMargin + 4 + wrap + 4, top + 4 + result->textHeight + 4);
  if (result->rect.Height() < kMinBoxHeight) result->rect.bottom = result->rect.top + kMinBoxHeight;
  m_results.push_back(result);
  if (m_nFirstVisible < 0) m_nFirstVisible = 0;
  int scroll = ::GetScrollPos(m_hWnd, SB_VERT);
  // A box that ends below the visible area only grows the scroll range; the drawn range is
  // extended, with a repaint, only when the box is in view.
  if (result->rect.bottom - scroll > client.bottom) {
    UpdateScrollBars();
  } else {
    m_nLastVisible = static_cast<int>(m_results.size()) - 1;
    Invalidate(FALSE);
  }
}

void CQndEdt_FindResultView::UpdateScrollBars() {
  if (m_results.empty()) return;
  CRect client;
  GetClientRect(&client);
  SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
  si.nMin = 0;
  // The horizontal bar gets a page larger than its range and stays disabled, since boxes are laid
  // out to the client width.
  si.nMax = client.Width();
  si.nPage = client.Width() + 1;
  si.nPos = ::GetScrollPos(m_hWnd, SB_HORZ);
  ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
  ::EnableScrollBar(m_hWnd, SB_HORZ, ESB_DISABLE_BOTH);
  int bottom = m_results.back()->rect.bottom;
  bool fits = client.Height() >= bottom;
  // The vertical range reaches the last box's bottom, or the client height when everything fits,
  // in which case the bar is disabled.
  si.nMax = fits ? client.Height() : bottom;
  si.nPage = client.Height() + 1;
  si.nPos = ::GetScrollPos(m_hWnd, SB_VERT);
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
  ::EnableScrollBar(m_hWnd, SB_VERT, fits ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
}

void CQndEdt_FindResultView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // Drawing goes to an off-screen bitmap copied out at the end; with OnEraseBkgnd doing nothing,
  // the view does not flicker.
  CMemoryDC mem(pDC->m_hDC, client.Width(), client.Height());
  ::FillRect(mem, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetBkMode(mem, TRANSPARENT);
  if (m_nFirstVisible >= 0 && !m_results.empty()) {
    HGDIOBJ old = ::SelectObject(mem, m_font.m_hObject);
    int scroll = ::GetScrollPos(m_hWnd, SB_VERT);
    int last = std::min(m_nLastVisible, static_cast<int>(m_results.size()) - 1);
    // Boxes are shifted up by the vertical scroll position; only the drawn range is painted.
    for (int i = m_nFirstVisible; i <= last; ++i) m_results[i]->Draw(mem, -scroll, m_results[i] == m_pHover);
    ::SelectObject(mem, old);
  }
  mem.CopyTo(pDC->m_hDC);
}

CFindResultItem* CQndEdt_FindResultView::HitTestResult(CPoint point) const {
  if (m_results.empty()) return nullptr;
  int first = std::max(m_nFirstVisible, 0);
  // A range not yet set, or one past the list's end, is clamped to the whole list.
  int last = m_nLastVisible < 0 || m_nLastVisible >= static_cast<int>(m_results.size())
                 ? static_cast<int>(m_results.size()) - 1
                 : m_nLastVisible;
  int dx = ::GetScrollPos(m_hWnd, SB_HORZ), dy = ::GetScrollPos(m_hWnd, SB_VERT);
  for (int i = first; i <= last; ++i) {
    CRect r = m_results[i]->rect;
    r.OffsetRect(-dx, -dy);
    if (r.PtInRect(point)) return m_results[i];
  }
  return nullptr;
}

void CQndEdt_FindResultView::OnMouseMove(UINT, CPoint point) {
  Default();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  if (!m_bTracking) {
    // Leave tracking is requested once and requested again after each mouse-leave, which clears
    // m_bTracking.
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  CFindResultItem* hover = HitTestResult(point);
  // The view repaints only when the box under the mouse changes, which moves the hover frame.
  if (hover != m_pHover) {
    m_pHover = hover;
    Invalidate(FALSE);
  }
}

void CQndEdt_FindResultView::OnMouseLeave() {
  m_bTracking = FALSE;
  if (m_pHover != nullptr) {
    m_pHover = nullptr;
    Invalidate(FALSE);
  }
}

void CQndEdt_FindResultView::OnLButtonDown(UINT, CPoint point) {
  m_pPressed = HitTestResult(point);
  Default();
}

void CQndEdt_FindResultView::OnLButtonUp(UINT, CPoint point) {
  CFindResultItem* hit = HitTestResult(point);
  auto* panel = dynamic_cast<CQndEdt_RightPanelView*>(GetParent());
  // A click counts only when press and release land on the same result and the parent is the right
  // panel.
  if (m_pPressed != nullptr && hit == m_pPressed && panel != nullptr && !hit->rects.empty())
    panel->ShowPageRect(hit->page, hit->CombinedRect());
  m_pPressed = nullptr;
  Default();
}

// Tells whether a result's box, shifted by the scroll position, overlaps the client area.
bool CQndEdt_FindResultView::IsResultVisible(int index, int scroll, const CRect& client) const {
  CRect r = m_results[index]->rect, both;
  r.OffsetRect(0, -scroll);
  return both.IntersectRect(r, client);
}

void CQndEdt_FindResultView::ScrollBy(int amount) {
  int old = ::GetScrollPos(m_hWnd, SB_VERT);
  ::SetScrollPos(m_hWnd, SB_VERT, old + amount, TRUE);
  // The position is read back because the scroll bar clamps the requested one to its range.
  int scroll = ::GetScrollPos(m_hWnd, SB_VERT);
  int count = static_cast<int>(m_results.size());
  if (count > 0 && m_nFirstVisible >= 0) {
    CRect client;
    GetClientRect(&client);
    int first = std::min(m_nFirstVisible, count - 1), last = std::max(std::min(m_nLastVisible, count - 1), first);
    // Scrolling down drops leading results that have left the view and adds following ones that
    // have entered it; scrolling up does the reverse. The range stays contiguous and has at least
    // one result.
    if (amount > 0) {
      while (first < count - 1 && !IsResultVisible(first, scroll, client)) ++first;
      while (last < count - 1 && IsResultVisible(last + 1, scroll, client)) ++last;
      last = std::max(last, first);
    } else {
      while (first > 0 && IsResultVisible(first - 1, scroll, client)) --first;
      while (last > 0 && !IsResultVisible(last, scroll, client)) --last;
      first = std::min(first, last);
    }
    m_nFirstVisible = first;
    m_nLastVisible = last;
  }
  Invalidate(FALSE);
}

void CQndEdt_FindResultView::OnVScroll(UINT nSBCode, UINT nPos, CWnd*) {
  CRect client;
  GetClientRect(&client);
  int amount = 0;
  switch (nSBCode) {
    // A line step is 80 pixels, and a page step is the client height.
    case SB_LINEUP: amount = -80; break;
    case SB_LINEDOWN: amount = 80; break;
    case SB_PAGEUP: amount = -client.Height(); break;
    case SB_PAGEDOWN: amount = client.Height(); break;
    case SB_THUMBPOSITION:
    // Thumb messages give an absolute position, turned here into a delta from the current one.
    case SB_THUMBTRACK: amount = static_cast<int>(nPos) - ::GetScrollPos(m_hWnd, SB_VERT); break;
    default: return;
  }
  ScrollBy(amount);
}

BOOL CQndEdt_FindResultView::OnMouseWheel(UINT, short zDelta, CPoint) {
  // The wheel delta is used as pixels, so one 120-unit notch scrolls 120 pixels, and rolling
  // forward scrolls up.
  ScrollBy(-zDelta);
  return TRUE;
}
