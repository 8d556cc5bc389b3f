/*
 * Lets the user choose crop margins for pages of a document. CCropPreviewWnd fits the page into
 * its client area through a matrix from page space to pixels, then draws the page with a dashed
 * frame and eight handles. After a drag it maps the frame back into margins in points through the
 * inverse matrix and hands them to CCropPageDlg::SetMarginsFromPreview. The dialog shows the
 * margins in four boxes in a chosen unit and pushes typed or spun values to the preview through
 * SetMargins. m_bKeepFrame stops values that were set from the frame, or converted between units,
 * from moving the frame again. OnOK converts the boxes to points and builds the page indices,
 * using CropPagesOfRange for a typed range.
 */
#include "pages/CropPageDlg.h"

#include <algorithm>
#include <cwchar>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDataExchange.h"
#include "classlib/MessageMap.h"
#include "pages/PageDesignUnits.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

const int kHandleHalf = 4;  // handles are 8 x 8 squares around their points
// One past the last handle index, so HandleAt and SetCursorFor can tell a move of the whole frame
// from the eight handles 0-7.
const int kMoveHandle = 8;

// Rounds half up for non-negative values, so 2.5 gives 3.
int Round(float v) { return static_cast<int>(v + 0.5f); }

// Reads a decimal number at text[at]; the position after it, or at when no digit is there.
int ReadNumber(const CString& text, int at, long long* value) {
  int i = at;
  long long v = 0;
  while (i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9') {
    // Digits past 1000000000 are still consumed but no longer added, so a long run of digits
    // cannot overflow. For example, "12-3" read from 0 yields 12 and returns 2.
    if (v < 1000000000LL) v = v * 10 + (text[i] - L'0');
    ++i;
  }
  *value = v;
  return i;
}

bool PassesSubset(long long n, int subset) {
  // Tests the 1-based page number, so even means pages 2, 4 and so on. Any other subset, including
  // 0 before a choice is made, passes every page.
  if (subset == IDS_PAGES_EVEN) return n % 2 == 0;
  if (subset == IDS_PAGES_ODD) return n % 2 == 1;
  return true;
}

}  // namespace

// ---- preview -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCropPreviewWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCropPreviewWnd::~CCropPreviewWnd() {
  if (m_pMatrix != nullptr) m_pMatrix->Release();
  if (m_pBitmap != nullptr) m_pBitmap->Release();
}

BOOL CCropPreviewWnd::CreatePreview(CCropPageDlg* parent, const RECT& rect, UINT id) {
  m_pDialog = parent;
  // The class has an arrow cursor and no background brush; erasing is skipped as well, since
  // OnPaint covers the whole client area from a memory bitmap.
  LPCWSTR cls = AfxRegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW));
  return CreateEx(0, cls, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

BOOL CCropPreviewWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CCropPreviewWnd::OnSize(UINT, int cx, int cy) {
  // A zero size, as when minimized, keeps the previous layout.
  if (cx > 0 && cy > 0) Layout(cx, cy);
}

void CCropPreviewWnd::Layout(int cx, int cy) {
  // Until SetPage is called there is nothing to fit; margins stored by SetMargins wait for the
  // matrix built here.
  if (m_pPage == nullptr) return;
  const int margin = 8;
  float areaW = static_cast<float>(cx - 2 * margin), areaH = static_cast<float>(cy - 2 * margin);
  if (areaW <= 0 || areaH <= 0) return;
  QndCore_FloatRect media = {0, 0, 0, 0};
  m_pPage->GetMediaBox(&media);
  float W = media.right - media.left, H = media.top - media.bottom;
  if (W <= 0 || H <= 0) return;
  // Normalizes the quarter-turn count to 0..3, so -1 is treated as 3. A quarter or three-quarter
  // turn swaps the shown width and height.
  int rotation = ((m_pPage->GetRotation() % 4) + 4) % 4;
  bool turned = rotation == 1 || rotation == 3;
  float shownW = turned ? H : W, shownH = turned ? W : H;
  float s;
  // Fits the shown page inside the area while keeping its proportions: a page relatively wider
  // than the area is limited by width. For area 400 x 600 and page 612 x 792, 792/612 is about
  // 1.29, below 1.5, so s = 400/612, about 0.654. The page becomes about 400 x 518 and is centred
  // about 41 pixels below the margin.
  if (shownH / shownW < areaH / areaW) {
    s = areaW / shownW;
  } else {
    s = areaH / shownH;
  }
  int pw = static_cast<int>(shownW * s), ph = static_cast<int>(shownH * s);
  int x = margin + static_cast<int>((areaW - shownW * s) / 2 + 0.5f);
  int y = margin + static_cast<int>((areaH - shownH * s) / 2 + 0.5f);
  m_pageRect.SetRect(x, y, x + pw, y + ph);

  // The matrix is made once and reset on every layout.
  if (m_pMatrix == nullptr) m_pMatrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (m_pMatrix == nullptr) return;
  IQndCore_Matrix* m = m_pMatrix;
  m->Set(1, 0, 0, 1, 0, 0);
  // The negative y scale turns page space, where y grows upward, into pixel space, where y grows
  // downward. The H * s shift brings the page's top to pixel row 0.
  m->Scale(s, -s);
  m->Translate(0, H * s);
  auto turn = [m](float a, float b, float c, float d) {
    if (IQndCore_Matrix* r = DERIR_NewMatrix(a, b, c, d, 0, 0)) {
      m->Concat(r);
      r->Release();
    }
  };
  // Each quarter turn adds its rotation and the shift that brings the turned page back to the page
  // rectangle's corner. It then offsets by the media box origin, so a media box that does not
  // start at 0,0 still lands at the corner.
  switch (rotation) {
    case 1:
      turn(0, 1, -1, 0);
      m->Translate(H * s, 0);
      m->Translate(-media.bottom * s, -media.left * s);
      break;
    case 2:
      turn(-1, 0, 0, -1);
      m->Translate(W * s, H * s);
      m->Translate(media.left * s, -media.bottom * s);
      break;
    case 3:
      turn(0, -1, 1, 0);
      m->Translate(0, W * s);
      m->Translate(media.bottom * s, media.left * s);
      break;
    default: m->Translate(-media.left * s, media.bottom * s); break;
  }
  // The old bitmap has the old size; releasing it makes the next OnPaint render anew at this
  // scale.
  if (m_pBitmap != nullptr) {
    m_pBitmap->Release();
    m_pBitmap = nullptr;
  }
  // The frame depends on the new matrix and page rectangle, so it is recomputed from the stored
  // margins.
  PlaceFrame();
}

// Stores the margins even before layout. PlaceFrame does nothing until Layout has built the
// matrix, and Layout then places the frame from these values.
void CCropPreviewWnd::SetMargins(float top, float bottom, float left, float right) {
  m_fTop = top;
  m_fBottom = bottom;
  m_fLeft = left;
  m_fRight = right;
  PlaceFrame();
}

void CCropPreviewWnd::PlaceFrame() {
  if (m_pMatrix == nullptr || m_pPage == nullptr) return;
  QndCore_FloatRect media = {0, 0, 0, 0};
  m_pPage->GetMediaBox(&media);
  // The frame is the media box shrunk by the margins in page space: a 612 x 792 media box with
  // 36-point margins gives 36,36 to 576,756.
  float l = media.left + m_fLeft, b = media.bottom + m_fBottom, r = media.right - m_fRight, t = media.top - m_fTop;
  m_pMatrix->TransformRect(l, b, r, t);
  // In pixels the box's "bottom" is its smaller y: the frame's top edge.
  m_frame.SetRect(Round(l), Round(b), Round(r), Round(t));
  m_frame.NormalizeRect();
  // The matrix maps to pixels relative to the page rectangle's corner, so the frame is shifted by
  // that corner into client coordinates.
  m_frame.OffsetRect(m_pageRect.left, m_pageRect.top);
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

CRect CCropPreviewWnd::GetHandle(int index) const {
  const CRect& f = m_frame;
  int midX = f.left + f.Width() / 2, midY = f.top + f.Height() / 2;
  CPoint points[8] = {{f.left, f.top},     {midX, f.top},       {f.right, f.top},   {f.right, midY},
                      {f.right, f.bottom}, {midX, f.bottom},    {f.left, f.bottom}, {f.left, midY}};
  // Out-of-range indices are clamped to 0..7. For a frame from 10,20 to 110,220, handle 1 sits at
  // 60,20 and its square runs from 56,16 to 64,24.
  CPoint p = points[std::clamp(index, 0, 7)];
  return CRect(p.x - kHandleHalf, p.y - kHandleHalf, p.x + kHandleHalf, p.y + kHandleHalf);
}

int CCropPreviewWnd::HandleAt(CPoint point) const {
  // Handles are tested before the frame's inside, so a press on a handle, which also lies on the
  // frame, resizes instead of moving.
  for (int i = 0; i < 8; ++i)
    if (GetHandle(i).PtInRect(point)) return i;
  return m_frame.PtInRect(point) ? kMoveHandle : -1;
}

void CCropPreviewWnd::SetCursorFor(int handle) {
  LPCWSTR cursor = nullptr;
  switch (handle) {
    // Opposite handles share a cursor: 0 and 4 are the top-left and bottom-right corners, 2 and 6
    // the other diagonal, 1 and 5 the top and bottom sides, and 3 and 7 the right and left sides.
    case 0:
    case 4: cursor = IDC_SIZENWSE; break;
    case 1:
    case 5: cursor = IDC_SIZENS; break;
    case 2:
    case 6: cursor = IDC_SIZENESW; break;
    case 3:
    case 7: cursor = IDC_SIZEWE; break;
    case kMoveHandle: cursor = IDC_SIZEALL; break;
    default: break;
  }
  ::SetCursor(::LoadCursorW(nullptr, cursor != nullptr ? cursor : IDC_ARROW));
}

void CCropPreviewWnd::OnLButtonDown(UINT, CPoint point) {
  m_bDragging = 1;
  // The capture that follows keeps mouse moves and the button release coming while the pointer is
  // outside the window, which OnMouseLeave relies on.
  m_lastPoint = point;
  ::SetCapture(m_hWnd);
  // A press outside the frame gives -1, so that drag changes nothing.
  m_nHandle = HandleAt(point);
  if (m_nHandle >= 0) SetCursorFor(m_nHandle);
}

void CCropPreviewWnd::OnMouseMove(UINT, CPoint point) {
  // Leave tracking must be requested again after each WM_MOUSELEAVE; m_bTracking, cleared there,
  // makes this happen once per entry.
  if (!m_bTracking) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE | TME_HOVER, m_hWnd, 1};
    ::TrackMouseEvent(&track);
    m_bTracking = 1;
  }
  if (m_bDragging && m_nHandle >= 0) {
    CRect& f = m_frame;
    switch (m_nHandle) {
      // A handle drag puts its edges at the pointer; the clamps below keep them on the page.
      case 0: f.left = point.x, f.top = point.y; break;
      case 1: f.top = point.y; break;
      case 2: f.right = point.x, f.top = point.y; break;
      case 3: f.right = point.x; break;
      case 4: f.right = point.x, f.bottom = point.y; break;
      case 5: f.bottom = point.y; break;
      case 6: f.left = point.x, f.bottom = point.y; break;
      case 7: f.left = point.x; break;
      default: {
        // A whole-frame move is accepted only when the moved frame stays fully on the page.
        // Otherwise the frame stays put for this step, so it stops at the page edge rather than
        // shrinking.
        CRect moved = f;
        moved.OffsetRect(point.x - m_lastPoint.x, point.y - m_lastPoint.y);
        CRect inside;
        inside.IntersectRect(moved, m_pageRect);
        if (inside == moved) f = moved;
        break;
      }
    }
    f.left = std::clamp(f.left, m_pageRect.left, m_pageRect.right);
    f.right = std::clamp(f.right, m_pageRect.left, m_pageRect.right);
    f.top = std::clamp(f.top, m_pageRect.top, m_pageRect.bottom);
    f.bottom = std::clamp(f.bottom, m_pageRect.top, m_pageRect.bottom);
    // If a side is dragged past its opposite side, normalizing swaps them so that left <= right
    // and top <= bottom.
    f.NormalizeRect();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  // Updated on every move, so a whole-frame move uses only the distance since the last message.
  m_lastPoint = point;
  if (m_bDragging && m_nHandle >= 0) {
    SetCursorFor(m_nHandle);
  } else {
    SetCursorFor(HandleAt(point));
  }
}

void CCropPreviewWnd::OnLButtonUp(UINT, CPoint) {
  if (m_bDragging) ::ReleaseCapture();
  m_bDragging = 0;
  m_nHandle = -1;
  m_lastPoint = CPoint(0, 0);
  // Without a layout there is no matrix to map back through, so the margins stay unchanged.
  if (m_pMatrix == nullptr) return;
  IQndCore_Matrix* back = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (back == nullptr) return;
  // If the matrix has no inverse, the margins stay as they were.
  if (back->SetReverse(m_pMatrix)) {
    // Both rectangles from the page rectangle's corner, back to page space.
    float fl = static_cast<float>(m_frame.left - m_pageRect.left), ft = static_cast<float>(m_frame.top - m_pageRect.top);
    float fr = static_cast<float>(m_frame.right - m_pageRect.left), fb = static_cast<float>(m_frame.bottom - m_pageRect.top);
    back->TransformRect(fl, ft, fr, fb);  // now left, bottom, right, top in page space
    // The page rectangle is mapped back the same way. The margins are then differences between the
    // two mapped rectangles, so rotation needs no separate handling.
    float pl = 0, pt = 0, pr = static_cast<float>(m_pageRect.Width()), pb = static_cast<float>(m_pageRect.Height());
    back->TransformRect(pl, pt, pr, pb);
    // Each margin is the gap between a page edge and a frame edge, floored at 0 against rounding:
    // a page top of 792 and a frame top of 756 give a top margin of 36 points.
    m_fTop = std::max(0.0f, pb - fb);
    m_fBottom = std::max(0.0f, ft - pt);
    m_fLeft = std::max(0.0f, fl - pl);
    m_fRight = std::max(0.0f, pr - fr);
    // The dialog then shows these margins in its unit without moving the frame again.
    if (m_pDialog != nullptr) m_pDialog->SetMarginsFromPreview(m_fTop, m_fBottom, m_fLeft, m_fRight);
  }
  back->Release();
}

void CCropPreviewWnd::OnMouseLeave() {
  // Cleared so the next move requests leave tracking again.
  m_bTracking = 0;
  // A drag holds the mouse: it goes on outside the window (the frame stays on the page) and ends
  // with the button.
  if (m_bDragging && ::GetCapture() == m_hWnd) return;
  // Outside a captured drag, leaving the window clears any pending handle state.
  m_bDragging = 0;
  m_nHandle = -1;
  m_lastPoint = CPoint(0, 0);
}

void CCropPreviewWnd::RenderPage() {
  if (m_pPage == nullptr || m_pMatrix == nullptr || m_pageRect.IsRectEmpty()) return;
  // Sized to the page rectangle and drawn through the same matrix, so it can be blitted at the
  // rectangle's corner with no scaling.
  m_pBitmap = DERIR_NewDIBitmap(2, m_pageRect.Width(), m_pageRect.Height());
  if (m_pBitmap == nullptr) return;
  m_pBitmap->Clear(0xFFFFFFFF);
  if (IQndCore_RenderContext* context = DERIR_NewRenderContext()) {
    context->AppendPage(m_pPage, m_pMatrix);
    // The whole media box shows, so that a page cropped before can be given its cut parts back.
    QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1 | QNDCORE_RENDER_MEDIABOX};
    context->Render(m_pBitmap, m_pMatrix, &options);
    context->Release();
  }
  // Annotations are drawn after the page content, onto the same bitmap.
  if (IQndCore_AnnotList* annots = m_pPage->GetAnnotList()) {
    for (int i = 0; i < annots->GetCount(); ++i)
      if (IQndCore_Annot* annot = annots->GetAnnot(i)) annot->RenderToBitmap(m_pPage, m_pBitmap, m_pMatrix, 0);
    annots->Release();
  }
}

void CCropPreviewWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC paint = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // Everything is drawn into an off-screen bitmap the size of the client area and copied in one
  // BitBlt. Together with the skipped erase, this keeps the preview from flickering.
  HDC memory = ::CreateCompatibleDC(paint);
  HBITMAP buffer = ::CreateCompatibleBitmap(paint, client.right, client.bottom);
  HGDIOBJ oldBitmap = ::SelectObject(memory, buffer);
  ::SetBkMode(memory, TRANSPARENT);
  HBRUSH grey = ::CreateSolidBrush(0x9B9B9B);
  ::FillRect(memory, &client, grey);
  ::DeleteObject(grey);
  // The white fill marks the page's place even when no bitmap can be made.
  if (m_pPage != nullptr && !m_pageRect.IsRectEmpty()) {
    HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
    ::FillRect(memory, &m_pageRect, white);
    ::DeleteObject(white);
    // The bitmap is rendered lazily: once Layout has released it, the first paint makes a new one.
    if (m_pBitmap == nullptr) RenderPage();
    if (m_pBitmap != nullptr) {
      if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
        device->Attach(memory, 0, 0, 2);
        device->DrawBitmap(m_pBitmap, m_pageRect.left, m_pageRect.top, 0);
        device->Release();
      }
    }
    // COLORREF holds 0x00BBGGRR, so 0xFF0000 here and for the handles is blue.
    HPEN pen = ::CreatePen(PS_DASH, 1, 0xFF0000);
    HGDIOBJ oldPen = ::SelectObject(memory, pen);
    ::MoveToEx(memory, m_frame.left, m_frame.top, nullptr);
    ::LineTo(memory, m_frame.right, m_frame.top);
    ::LineTo(memory, m_frame.right, m_frame.bottom);
    ::LineTo(memory, m_frame.left, m_frame.bottom);
    ::LineTo(memory, m_frame.left, m_frame.top);
    ::SelectObject(memory, oldPen);
    ::DeleteObject(pen);
    // Handles are drawn after the frame line so they sit on top of it.
    HBRUSH blue = ::CreateSolidBrush(0xFF0000);
    for (int i = 0; i < 8; ++i) {
      CRect h = GetHandle(i);
      ::FillRect(memory, &h, blue);
    }
    ::DeleteObject(blue);
  }
  ::BitBlt(paint, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldBitmap);
  ::DeleteObject(buffer);
  ::DeleteDC(memory);
  ::EndPaint(m_hWnd, &ps);
}

// ---- page list -----------------------------------------------------------------------------------------

void CropPagesOfRange(const CString& text, int count, int subset, CArray<int, int>& pages) {
  // Earlier contents are dropped; the result holds only this text's pages.
  pages.RemoveAll();
  auto add = [&](long long n) {
    // Keeps a number only when it is within 1..count and passes the subset, and only the first
    // time it appears; duplicates are found by a linear search of the pages already kept.
    if (n < 1 || n > count || !PassesSubset(n, subset)) return;
    int index = static_cast<int>(n - 1);
    for (int i = 0; i < pages.GetSize(); ++i)
      if (pages[i] == index) return;
    pages.Add(index);
  };
  int at = 0;
  // Each piece runs up to the next comma or the end of the text. A piece that does not start with
  // a digit adds nothing, and anything after its number or range is ignored.
  while (at < text.GetLength()) {
    int end = at;
    while (end < text.GetLength() && text[end] != L',') ++end;
    long long first = 0, last = 0;
    int i = ReadNumber(text, at, &first);
    if (i > at) {
      last = first;
      // "7-10": the pages from 7 to 10, as the range box's hint shows.
      if (i < end && text[i] == L'-') {
        int j = ReadNumber(text, i + 1, &last);
        // A dash with no number after it, as in "7-", means the single page 7.
        if (j == i + 1) last = first;
      }
      // A reversed range such as "10-7" is read as 7 to 10.
      if (last < first) std::swap(first, last);
      // The loop bounds are first cut to 1..count, so "1-999999999" on a five-page document runs
      // only five times. For example, "3,1-2,3" with count 5 and all pages gives 2, 0, 1.
      for (long long n = std::max(first, 1LL); n <= std::min<long long>(last, count); ++n) add(n);
    }
    // Steps past the comma.
    at = end + 1;
  }
}

// ---- dialog --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCropPageDlg, CDialogEx)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_CROP_TOP_SPIN, IDC_CROP_RIGHT_SPIN, &CCropPageDlg::OnMarginSpin)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_CROP_TOP, IDC_CROP_RIGHT, &CCropPageDlg::OnMarginEdit)
  ON_BN_CLICKED(IDC_CROP_RESET, &CCropPageDlg::OnReset)
  ON_BN_CLICKED(IDC_CROP_ALL, &CCropPageDlg::OnRangeChoice)
  ON_BN_CLICKED(IDC_CROP_PAGES, &CCropPageDlg::OnRangeChoice)
  ON_CBN_SELCHANGE(IDC_CROP_UNITS, &CCropPageDlg::OnUnitChange)
  ON_CBN_SELCHANGE(IDC_CROP_SUBSET, &CCropPageDlg::OnSubsetChange)
END_MESSAGE_MAP()

CCropPageDlg::CCropPageDlg(IQndCore_Document* pDoc, IQndCore_Page* pPage, CWnd* pParent)
    : CDialogEx(IDD_CROP_PAGE, pParent), m_pDoc(pDoc), m_pPage(pPage) {}

void CCropPageDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  // Binds the RESET control to m_resetLink.
  DDX_Control(pDX, IDC_CROP_RESET, m_resetLink);
}

CNumberEdit& CCropPageDlg::Box(int id) {
  switch (id) {
    case IDC_CROP_TOP: return m_topBox;
    case IDC_CROP_BOTTOM: return m_bottomBox;
    case IDC_CROP_LEFT: return m_leftBox;
    // Any id other than the first three maps to the right box; the callers pass only the four
    // margin box ids.
    default: return m_rightBox;
  }
}

BOOL CCropPageDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_CROP_PAGE);
  wchar_t caption[256] = {};
  ::GetDlgItemTextW(m_hWnd, IDC_CROP_SIZE_LABEL, caption, 256);
  // The label's translated text is saved before UpdateSizeLabel rewrites the label, so it can be
  // reused as the prefix each time.
  m_sizeCaption = caption;
  const int boxes[4][2] = {{IDC_CROP_TOP, IDC_CROP_TOP_SPIN},
                           {IDC_CROP_BOTTOM, IDC_CROP_BOTTOM_SPIN},
                           {IDC_CROP_LEFT, IDC_CROP_LEFT_SPIN},
                           {IDC_CROP_RIGHT, IDC_CROP_RIGHT_SPIN}};
  for (const auto& b : boxes) {
    // Margins are decimals from 0 to 100000 in the current unit, and each spin is made the buddy
    // of its box.
    CNumberEdit& box = Box(b[0]);
    box.SetValueType(CNumberEdit::kDecimal);
    box.SetRange(0.0f, 100000.0f);
    box.SubclassDlgItem(static_cast<UINT>(b[0]), this);
    box.SetValue(0.0f);
    ::SendDlgItemMessageW(m_hWnd, b[1], UDM_SETBUDDY, reinterpret_cast<WPARAM>(box.m_hWnd), 0);
  }
  // Each unit item keeps its unit id as item data, so OnUnitChange and OnOK read the unit from the
  // item rather than from its position.
  for (int unit : {kUnitInches, kUnitCentimeters, kUnitMillimeters}) {
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(GetLangString("Quandor", static_cast<UINT>(unit)).GetString()));
    ::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_SETITEMDATA, static_cast<WPARAM>(item), unit);
  }
  // Subset items keep their string id in the same way, which PassesSubset compares against.
  // m_nSubset stays 0 until a choice is made, and 0 passes every page like the first item.
  for (int subset : {IDS_PAGES_ALL_IN_RANGE, IDS_PAGES_EVEN, IDS_PAGES_ODD}) {
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_CROP_SUBSET, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(GetLangString("Quandor", static_cast<UINT>(subset)).GetString()));
    ::SendDlgItemMessageW(m_hWnd, IDC_CROP_SUBSET, CB_SETITEMDATA, static_cast<WPARAM>(item), subset);
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_CROP_SUBSET, CB_SETCURSEL, 0, 0);

  ::CheckRadioButton(m_hWnd, IDC_CROP_ALL, IDC_CROP_PAGES, IDC_CROP_PAGES);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CROP_RANGE), TRUE);
  // A caller may leave m_nCurrentPage at -1; clamping makes it 0, and with no pages both bounds
  // are 0. The range box starts with that page, numbered from 1.
  int count = m_pDoc != nullptr ? m_pDoc->GetPageCount() : 0;
  m_nCurrentPage = std::clamp(m_nCurrentPage, 0, std::max(count - 1, 0));
  CString text;
  text.Format(L"%d,", m_nCurrentPage + 1);
  ::SetDlgItemTextW(m_hWnd, IDC_CROP_RANGE, text);
  text.Format(L"%d", count);
  ::SetDlgItemTextW(m_hWnd, IDC_CROP_PAGE_COUNT, text);

  // The preview takes the placeholder's place and id.
  HWND placeholder = ::GetDlgItem(m_hWnd, IDC_CROP_PREVIEW);
  RECT area = {0, 0, 0, 0};
  // The placeholder's screen rectangle is mapped into the dialog's client coordinates, which
  // CreatePreview expects. The placeholder is then destroyed so its id is free for the preview.
  if (placeholder != nullptr) {
    ::GetWindowRect(placeholder, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    ::DestroyWindow(placeholder);
  }
  m_preview.SetPage(m_pPage);
  m_preview.CreatePreview(this, area, IDC_CROP_PREVIEW);

  if (m_pPage != nullptr) {
    QndCore_FloatRect media = {0, 0, 0, 0}, crop = {0, 0, 0, 0};
    m_pPage->GetMediaBox(&media);
    m_pPage->GetCropBox(&crop);
    // An empty crop box counts as the media box, giving zero margins.
    if (crop.right - crop.left == 0 || crop.top - crop.bottom == 0) crop = media;
    // Margins are the insets of the crop box from the media box: media 0,0,612,792 and crop
    // 36,36,576,756 give 36 points on each side, shown as 0.50 inches.
    float top = media.top - crop.top, bottom = crop.bottom - media.bottom;
    float left = crop.left - media.left, right = media.right - crop.right;
    m_preview.SetMargins(top, bottom, left, right);
    // The unit is set before the boxes are filled, because OnMarginEdit and UpdateSizeLabel do
    // nothing while m_nUnit is 0. Without a page, m_nUnit stays 0 until a unit is chosen.
    m_nUnit = kUnitInches;
    m_topBox.SetValue(top / 72);
    m_bottomBox.SetValue(bottom / 72);
    m_leftBox.SetValue(left / 72);
    m_rightBox.SetValue(right / 72);
    ::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_SETCURSEL, 0, 0);
  }
  UpdateSizeLabel();
  return TRUE;
}

void CCropPageDlg::UpdateSizeLabel() {
  if (m_pPage == nullptr || m_nUnit == 0) return;
  QndCore_FloatRect media = {0, 0, 0, 0};
  m_pPage->GetMediaBox(&media);
  // Width and height are the media box less the margins, floored at 0. With 36-point left and
  // right margins, a 612-point page gives 540 points, shown as 7.50 inches.
  float width = std::max(media.right - media.left - PointsOf(m_leftBox) - PointsOf(m_rightBox), 0.0f);
  float height = std::max(media.top - media.bottom - PointsOf(m_topBox) - PointsOf(m_bottomBox), 0.0f);
  // An odd rotation swaps them, so the label gives the size as the page is seen.
  if (m_pPage->GetRotation() % 2 != 0) std::swap(width, height);
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_GETCURSEL, 0, 0));
  CString unit;
  if (selected >= 0) {
    wchar_t name[64] = {};
    ::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(name));
    unit = name;
  }
  CString text;
  text.Format(L"%s %.2f x %.2f %s", m_sizeCaption.GetString(), ShownOf(width), ShownOf(height), unit.GetString());
  ::SetDlgItemTextW(m_hWnd, IDC_CROP_SIZE_LABEL, text);
}

// A margin typed moves the frame at once; values the frame put there, or a unit change converted,
// leave it where it is.
void CCropPageDlg::OnMarginEdit(UINT) {
  // Change notifications can arrive while the boxes are still being subclassed in OnInitDialog, or
  // before a unit is set; those calls are ignored.
  if (m_topBox.m_hWnd == nullptr || m_rightBox.m_hWnd == nullptr || m_nUnit == 0) return;
  if (!m_bKeepFrame) UpdatePreviewFromBoxes();
  UpdateSizeLabel();
}

float CCropPageDlg::PointsOf(CNumberEdit& box) const {
  // Takes the box's value from the current unit to inches, then to points at 72 per inch.
  return ConvertPageDesignUnit(box.GetValue(), kUnitInches, m_nUnit) * 72;
}

float CCropPageDlg::ShownOf(float points) const {
  float inches = points / 72;
  // The reverse of PointsOf; a value in inches is returned as it is.
  return m_nUnit == kUnitInches ? inches : ConvertPageDesignUnit(inches, m_nUnit, kUnitInches);
}

void CCropPageDlg::UpdatePreviewFromBoxes() {
  m_preview.SetMargins(PointsOf(m_topBox), PointsOf(m_bottomBox), PointsOf(m_leftBox), PointsOf(m_rightBox));
}

void CCropPageDlg::OnMarginSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  int box = id == IDC_CROP_TOP_SPIN      ? IDC_CROP_TOP
            : id == IDC_CROP_BOTTOM_SPIN ? IDC_CROP_BOTTOM
            : id == IDC_CROP_LEFT_SPIN   ? IDC_CROP_LEFT
                                         : IDC_CROP_RIGHT;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The *pResult of 1 keeps the spin from changing the box itself. Each step is 0.1 in the current
  // unit with iDelta subtracted, so 1.0 with an iDelta of -1 becomes 1.1, and the value never goes
  // below 0.
  float value = (Box(box).GetValue() * 10 - static_cast<float>(spin->iDelta)) / 10;
  Box(box).SetValue(std::max(value, 0.0f));
  // The preview is updated here directly, not only through the box's change notification.
  UpdatePreviewFromBoxes();
}

void CCropPageDlg::OnReset() {
  for (int id : {IDC_CROP_TOP, IDC_CROP_BOTTOM, IDC_CROP_LEFT, IDC_CROP_RIGHT}) Box(id).SetValue(0.0f);
  // The frame goes back to the whole media box.
  m_preview.SetMargins(0, 0, 0, 0);
}

void CCropPageDlg::OnUnitChange() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  int unit = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  // Choosing the same unit again converts nothing.
  if (unit == m_nUnit) return;
  // The frame stays put during the conversion: m_nUnit still holds the old unit, so PointsOf would
  // read the new values in the old unit. For example, 1 inch becomes 2.54 when centimetres are
  // chosen.
  m_bKeepFrame = true;
  for (int id : {IDC_CROP_TOP, IDC_CROP_BOTTOM, IDC_CROP_LEFT, IDC_CROP_RIGHT})
    Box(id).SetValue(ConvertPageDesignUnit(Box(id).GetValue(), unit, m_nUnit));
  m_bKeepFrame = false;
  m_nUnit = unit;
  // The label is redrawn once m_nUnit holds the new unit, replacing anything it showed during the
  // conversion.
  UpdateSizeLabel();
}

void CCropPageDlg::OnSubsetChange() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_CROP_SUBSET, CB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  // The item data holds the subset string id that PassesSubset expects.
  m_nSubset = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_CROP_SUBSET, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
}

// The range box is for "Range:" only.
void CCropPageDlg::OnRangeChoice() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CROP_RANGE), ::IsDlgButtonChecked(m_hWnd, IDC_CROP_PAGES) == BST_CHECKED);
}

void CCropPageDlg::SetMarginsFromPreview(float top, float bottom, float left, float right) {
  // The frame is already where the drag left it; the flag stops the boxes' changes from placing it
  // again from their converted, rounded values.
  m_bKeepFrame = true;
  m_topBox.SetValue(ShownOf(top));
  m_bottomBox.SetValue(ShownOf(bottom));
  m_leftBox.SetValue(ShownOf(left));
  m_rightBox.SetValue(ShownOf(right));
  m_bKeepFrame = false;
}

void CCropPageDlg::OnOK() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_GETCURSEL, 0, 0));
  // Reads the unit from the list rather than from m_nUnit; with no selection, the boxes count as
  // inches.
  int unit = selected < 0 ? kUnitInches
                          : static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_CROP_UNITS, CB_GETITEMDATA,
                                                                   static_cast<WPARAM>(selected), 0));
  auto points = [unit](CNumberEdit& box) {
    float v = box.GetValue();
    if (unit != kUnitInches) v = ConvertPageDesignUnit(v, kUnitInches, unit);
    // For example, 2.54 in centimetres becomes 1 inch, which is 72 points.
    return v * 72;
  };
  m_fTop = points(m_topBox);
  m_fBottom = points(m_bottomBox);
  m_fRight = points(m_rightBox);
  m_fLeft = points(m_leftBox);

  int count = m_pDoc != nullptr ? m_pDoc->GetPageCount() : 0;
  m_pages.RemoveAll();
  // The All choice takes every page that passes the subset, as 0-based indices.
  if (::IsDlgButtonChecked(m_hWnd, IDC_CROP_ALL) == BST_CHECKED) {
    for (int n = 1; n <= count; ++n)
      if (PassesSubset(n, m_nSubset)) m_pages.Add(n - 1);
  } else {
    // The range text is read up to 1023 characters.
    wchar_t text[1024] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_CROP_RANGE, text, 1024);
    CropPagesOfRange(text, count, m_nSubset, m_pages);
  }
  // A range that names no page of the document would crop nothing: said, and the dialog stays.
  if (m_pages.GetSize() == 0) {
    AfxMessageBox(GetLangString("Quandor", IDS_PAGES_BAD_RANGE), MB_OK);
    return;
  }
  // Only a non-empty page list ends the dialog.
  EndDialog(IDOK);
}
