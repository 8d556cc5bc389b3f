/*
 * Implements the note window shown for an annotation: a rounded child window of the view with a
 * title, author and date, a rich-edit body holding the annotation's contents, a row of colour
 * swatches, a close button and two corner grips for resizing. The window keeps its top-left corner
 * in page coordinates so it can be put back over the page after scrolling or zooming, and it moves
 * or resizes by a rubber-band drag that is committed on mouse-up. A separate connector window
 * draws a translucent triangle from the annotation's rectangle to the pop-up, over a picture of
 * the view taken just before it is shown. Text typed into the body is written to the annotation
 * when focus leaves or the window closes.
 */
#include "annotations/AnnotPopupWnd.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>

#include "annotations/AnnotSettings.h"
#include "annotations/IQndEdt_AnnotHandler.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "panels/PropertyWidgets.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"

namespace {

// One colour per swatch in the order the swatches are created; the swatch at index i gets command
// id kFirstSwatch + i.
const COLORREF kSwatches[CAnnotPopupWnd::kSwatchCount] = {0x903CF0, 0x377E47, 0x3F8FF4, 0xFFC300, 0x894747};
const COLORREF kLineGrey = 0xB9B9B9;

// With extra < 0 the height is twice the caption font's height, otherwise caption height plus
// extra: for a 12-pixel caption, -1 gives 24, 6 gives 18 and 10 gives 22. A zero caption height is
// taken as 12.
HFONT CaptionFont(int extra, int* captionHeight = nullptr) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  int h = std::abs(metrics.lfCaptionFont.lfHeight);
  if (h == 0) h = 12;
  if (captionHeight) *captionHeight = h;
  LOGFONTW lf = {};
  // The positive height asks for a cell height; the returned font must be deleted by the caller.
  lf.lfHeight = extra < 0 ? 2 * h : h + extra;
  lf.lfWeight = 400;
  std::wcscpy(lf.lfFaceName, metrics.lfCaptionFont.lfFaceName);
  return ::CreateFontIndirectW(&lf);
}

SIZE MeasureText(HDC dc, HFONT font, const CString& text) {
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT r = {0, 0, 0, 0};
  ::DrawTextW(dc, text.GetString(), text.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE);
  ::SelectObject(dc, old);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Registers the window class once per run and keeps the atom; when registration fails the atom
// stays 0 and it is tried again on the next call, the name being returned either way.
LPCWSTR PopupClass() {
  static ATOM atom = 0;
  if (atom == 0) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"classPopupFrame";
    atom = ::RegisterClassExW(&wc);
  }
  return L"classPopupFrame";
}

// Bit 8 of tracking marks a pending hover and leave request, so one request is made per stay of
// the pointer; WM_MOUSELEAVE clears it.
void TrackLeave(HWND hwnd, int& tracking) {
  if (tracking & 8) return;
  // Hover fires after 1 millisecond, so hover and leave arrive almost as the pointer enters and
  // leaves.
  TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, hwnd, 1};
  if (::TrackMouseEvent(&tme)) tracking |= 8;
}

}  // namespace

// Maps the annotation's type to the string id of its title; 0 for a null annotation or an unlisted
// type, which leaves the title empty.
UINT GetAnnotTitleStringId(IQndCore_Annot* annot) {
  if (annot == nullptr) return 0;
  switch (annot->GetType()) {
    case 0: return 33000;
    case 1: return 33014;
    // Type 4 has two titles, chosen by whether the subtype is 1.
    case 4: return annot->GetSubtype() == 1 ? 33002 : 33001;
    case 5: return 33003;
    case 6: return 33004;
    case 7: return 33007;
    case 8: return 33006;
    case 9: return 33016;
    case 10: return 33008;
    case 11: return 33009;
    case 12: return 33010;
    case 13: return 33011;
    case 14: return 33012;
    default: return 0;
  }
}

// ---- the text body ---------------------------------------------------------------------------------------

void CAnnotPopupEdit::SetColor(COLORREF color) {
  // The colour is kept even before the control exists, and applied to the window only once it
  // does.
  m_crColor = color;
  if (m_hWnd != nullptr) {
    SetBackgroundColor(FALSE, color);
    PaintBorder();
  }
}

void CAnnotPopupEdit::PaintBorder() {
  HDC dc = ::GetWindowDC(m_hWnd);
  if (dc == nullptr) return;
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  ::OffsetRect(&w, -w.left, -w.top);
  // The border shows grey while the body has focus, the pointer hovers (bit 1) or it holds text;
  // otherwise it is drawn in the background colour and so does not show.
  bool visible = m_bFocus || (m_nTracking & 1) || ::GetWindowTextLengthW(m_hWnd) > 0;
  HBRUSH brush = ::CreateSolidBrush(visible ? kLineGrey : m_crColor);
  ::FrameRect(dc, &w, brush);
  ::DeleteObject(brush);
  ::ReleaseDC(m_hWnd, dc);
}

LRESULT CAnnotPopupEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT: {
      LRESULT r = CRichEditCtrl::WindowProc(message, wParam, lParam);
      PaintBorder();
      return r;
    }
    // The pop-up is raised first so the body is not covered by sibling windows while typing.
    case WM_SETFOCUS: {
      if (HWND parent = ::GetParent(m_hWnd))
        ::SetWindowPos(parent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      LRESULT r = CRichEditCtrl::WindowProc(message, wParam, lParam);
      m_bFocus = 1;
      PaintBorder();
      // The view's edit commands go to this pop-up while it has the focus.
      ::SendMessageW(::GetParent(m_hWnd), WM_SETFOCUS, 0, 0);
      return r;
    }
    // The parent gets the loss of focus too, which makes it commit the typed text.
    case WM_KILLFOCUS: {
      LRESULT r = CRichEditCtrl::WindowProc(message, wParam, lParam);
      m_bFocus = 0;
      PaintBorder();
      ::SendMessageW(::GetParent(m_hWnd), WM_KILLFOCUS, wParam, 0);
      return r;
    }
    // Hover tracking is requested on each move, since a leave ends the request.
    case WM_MOUSEMOVE:
      TrackLeave(m_hWnd, m_nTracking);
      break;
    case WM_MOUSEHOVER:
      m_nTracking |= 1;
      PaintBorder();
      return 0;
    case WM_MOUSELEAVE:
      // Clearing bits 1 and 8 drops the hover state and allows a new tracking request on the next
      // move.
      m_nTracking &= ~9;
      PaintBorder();
      return 0;
    default:
      break;
  }
  return CRichEditCtrl::WindowProc(message, wParam, lParam);
}

// ---- the pop-up ------------------------------------------------------------------------------------------

CAnnotPopupWnd::CAnnotPopupWnd(IQndEdt_ViewPage* page, IQndCore_Annot* annot) : m_pAnnot(annot), m_pPage(page) {}

// The connector is deleted, the grip regions freed and the close icon released; the body and
// swatches are deleted last.
CAnnotPopupWnd::~CAnnotPopupWnd() {
  delete m_pConnector;
  m_pConnector = nullptr;
  if (m_hGripLeft) ::DeleteObject(m_hGripLeft);
  if (m_hGripRight) ::DeleteObject(m_hGripRight);
  if (m_pCloseIcon) m_pCloseIcon->Release();
  delete m_pSwatches;
  delete m_pEdit;
}

// Out-of-range indexes give 0.
COLORREF CAnnotPopupWnd::SwatchColor(int index) {
  return index >= 0 && index < kSwatchCount ? kSwatches[index] : 0;
}

BOOL CAnnotPopupWnd::CreatePopup(CWnd* view, const RECT& rect) {
  if (view == nullptr) return FALSE;
  return CreateEx(0, PopupClass(), nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, view, 0);
}

// The annotation's main colour wins over its fill colour; only the low 24 bits are kept. With
// neither, or no annotation, a fixed default is used.
COLORREF CAnnotPopupWnd::AnnotColor() const {
  uint32_t color = 0;
  if (m_pAnnot != nullptr) {
    if (m_pAnnot->GetColor(&color) == 1) return color & 0xFFFFFF;
    if (m_pAnnot->GetFillColor(&color) == 1) return color & 0xFFFFFF;
  }
  return 0xAFFFFF;
}

CString CAnnotPopupWnd::TitleText() const {
  UINT id = GetAnnotTitleStringId(m_pAnnot);
  // An unknown type gives an empty title, and the layout then reserves only 20 pixels for it.
  return id != 0 ? GetLangString("Qandor", id) : CString();
}

// Returning -1 makes window creation fail when the body cannot be created; otherwise the body,
// icon, swatches and tooltip are set up and the window raised.
int CAnnotPopupWnd::OnCreate() {
  m_crColor = AnnotColor();
  m_pEdit = new CAnnotPopupEdit(m_crColor);
  RECT r = {0, 0, 20, 20};
  // The 20-pixel size is a placeholder: OnSize lays out the body from the client size.
  if (!m_pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, r, this, 0)) {
    delete m_pEdit;
    m_pEdit = nullptr;
    return -1;
  }
  m_pEdit->SetBackgroundColor(FALSE, m_crColor);
  const wchar_t* text = m_pAnnot ? m_pAnnot->GetContents() : nullptr;
  ::SetWindowTextW(m_pEdit->m_hWnd, text ? text : L"");
  // The text set from the file is not an edit the user can undo.
  m_pEdit->SendMessage(EM_EMPTYUNDOBUFFER);
  CString close = CSkinImageCache::Instance()->GetSkinFolder() + L"AnnotEdit\\Popup_close.pdf";
  // The close icon is rendered at 24 by 24 pixels; when rendering fails OnSize reserves 40 by 40
  // pixels for it and nothing is drawn.
  m_pCloseIcon = RenderPdfIconToDib(close.GetString(), 24, 24);
  CreateSwatches();
  m_tooltip.Create(this);
  m_tooltip.Activate(TRUE);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return 0;
}

void CAnnotPopupWnd::CreateSwatches() {
  m_pSwatches = new CSkinWidgetGroup(this, FALSE);
  m_pSwatches->SetSpacing(8);
  for (int i = 0; i < kSwatchCount; ++i) {
    // The swatch's command id doubles as the id of its tooltip text in the language strings.
    int id = static_cast<int>(kFirstSwatch) + i;
    auto* swatch = new CColorSwatchWidget;
    swatch->SetColor(kSwatches[i]);
    swatch->SetIconSize(20, 20);
    // Each swatch is given this window both as parent and as the target of its command.
    swatch->Init(L"", GetLangString("Quandor", static_cast<UINT>(id)), CRect(0, 0, 0, 0), this, this, nullptr, id);
    m_pSwatches->AddWidget(swatch, id);
  }
  CheckSwatchOf(m_crColor);
}

// Checks exactly the swatches equal to the colour; a colour that matches no swatch leaves all
// unchecked.
void CAnnotPopupWnd::CheckSwatchOf(COLORREF color) {
  for (int i = 0; m_pSwatches != nullptr && i < m_pSwatches->GetCount(); ++i) {
    auto* swatch = static_cast<CColorSwatchWidget*>(m_pSwatches->GetAt(i));
    swatch->SetChecked(swatch->GetColor() == color);
  }
}

// group is filled only on a hit, so a caller's pointer keeps its value on a miss.
CSkinWidget* CAnnotPopupWnd::HitTestSwatch(POINT point, CSkinWidgetGroup** group) const {
  if (m_pSwatches == nullptr) return nullptr;
  CSkinWidget* hit = m_pSwatches->HitTest(CPoint(point.x, point.y));
  if (hit != nullptr && group != nullptr) *group = m_pSwatches;
  return hit;
}

// The window's rectangle in the parent view's client coordinates, which is where the view and the
// page conversions work.
RECT CAnnotPopupWnd::ViewRect() const {
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  HWND parent = ::GetParent(m_hWnd);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w), 2);
  return w;
}

// Lays out the rounded shape, close button, title band, body, grips and swatch row from the client
// size, and records the window's page position.
void CAnnotPopupWnd::OnSize() {
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  // The window takes ownership of the region passed to SetWindowRgn, so it is not deleted here.
  HRGN shape = ::CreateRoundRectRgn(c.left, c.top, c.right + 1, c.bottom + 1, 4, 4);
  ::SetWindowRgn(m_hWnd, shape, FALSE);
  // During a drag the page position is left as it was; it is taken from the final corner when the
  // drag ends.
  if (m_pPage != nullptr && !m_bDragging) {
    RECT v = ViewRect();
    CFloatPoint at;
    m_pPage->DeviceToPagePoint(POINT{v.left, v.top}, &at);
    m_fPageX = at.x;
    m_fPageY = at.y;
  }
  // The close button is set 10 pixels in from the top right.
  int closeWidth = m_pCloseIcon ? m_pCloseIcon->GetWidth() : 40;
  int closeHeight = m_pCloseIcon ? m_pCloseIcon->GetHeight() : 40;
  m_rcClose = RECT{c.right - 10 - closeWidth, c.top + 10, c.right - 10, c.top + 10 + closeHeight};
  CString title = TitleText();
  m_nTitleHeight = 20;
  if (!title.IsEmpty()) {
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = CaptionFont(-1);
    // Twice the text height plus 2 leaves room for the title line and the author line below it.
    m_nTitleHeight = 2 * MeasureText(dc, font, title).cy + 2;
    ::DeleteObject(font);
    ::ReleaseDC(m_hWnd, dc);
  }
  m_rcTitle = c;
  m_rcTitle.bottom = c.top + 2 + m_nTitleHeight;
  // Example: a 300 by 250 client with a 34-pixel title band puts the body at (20, 56), 250 wide
  // and 124 high; the bottom 70 pixels hold the separator and swatches. Sizes below zero are taken
  // as 0.
  if (m_pEdit != nullptr) {
    ::MoveWindow(m_pEdit->m_hWnd, c.left + 20, c.top + m_nTitleHeight + 22, std::max<int>(0, c.right - 30 - (c.left + 20)),
                 std::max<int>(0, c.bottom - 70 - (c.top + m_nTitleHeight + 22)), TRUE);
  }
  // Two 18-pixel triangles in the bottom corners are the resize grips that OnLButtonDown tests.
  POINT left[3] = {{c.left, c.bottom}, {c.left + 18, c.bottom}, {c.left, c.bottom - 18}};
  POINT right[3] = {{c.right, c.bottom}, {c.right, c.bottom - 18}, {c.right - 18, c.bottom}};
  if (m_hGripLeft) ::DeleteObject(m_hGripLeft);
  if (m_hGripRight) ::DeleteObject(m_hGripRight);
  m_hGripLeft = ::CreatePolygonRgn(left, 3, WINDING);
  m_hGripRight = ::CreatePolygonRgn(right, 3, WINDING);
  if (m_pSwatches != nullptr) {
    // The row ends at the text body's right edge.
    m_pSwatches->SetOrigin(CPoint(c.left + 20, c.bottom - 48), TRUE);
    // The row starts at the body's left edge, then is shifted so its right edge lands at right
    // minus 30, the body's right edge.
    m_pSwatches->Offset(c.right - 30 - m_pSwatches->GetBounds().right, 0);
    RegisterWidgetTooltips(m_tooltip, this, m_pSwatches);
  }
}

// Paints into a memory bitmap and copies it to the window in one step, so the window does not
// flicker.
void CAnnotPopupWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC target = ::BeginPaint(m_hWnd, &ps);
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  // The bitmap is at least 1 by 1 so a zero-sized client still gives a valid bitmap.
  HDC dc = ::CreateCompatibleDC(target);
  HBITMAP bitmap = ::CreateCompatibleBitmap(target, std::max<int>(1, c.right), std::max<int>(1, c.bottom));
  HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
  ::SetBkMode(dc, TRANSPARENT);
  HBRUSH background = ::CreateSolidBrush(m_crColor);
  ::FillRect(dc, &c, background);
  ::DeleteObject(background);
  {
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    HPEN grey = ::CreatePen(PS_SOLID, 1, kLineGrey);
    HGDIOBJ oldPen = ::SelectObject(dc, grey);
    // The separator is drawn 60 pixels above the bottom, across the body's width.
    if (m_pEdit != nullptr) {
      RECT e;
      ::GetWindowRect(m_pEdit->m_hWnd, &e);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&e), 2);
      ::MoveToEx(dc, e.left, c.bottom - 60, nullptr);
      ::LineTo(dc, e.right, c.bottom - 60);
    }
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    if (device != nullptr) device->Attach(dc, 0, 0, 2);
    // The close button shows whether or not the note has a title.
    if (m_pCloseIcon != nullptr && device != nullptr) device->DrawBitmap(m_pCloseIcon, m_rcClose.left, m_rcClose.top, 0);
    CString title = TitleText();
    if (!title.IsEmpty()) {
      int caption = 0;
      HFONT font = CaptionFont(10, &caption);
      // The date uses the smaller font, the title and author the larger one.
      HFONT small = CaptionFont(6);
      ::SetTextColor(dc, 0x3C3C3C);
      SIZE ts = MeasureText(dc, font, title);
      RECT tr = {c.left + 10, c.top + 10, c.left + 10 + ts.cx, c.top + 10 + ts.cy};
      HGDIOBJ oldFont = ::SelectObject(dc, font);
      ::DrawTextW(dc, title.GetString(), title.GetLength(), &tr, DT_SINGLELINE);
      const wchar_t* author = m_pAnnot ? m_pAnnot->GetAuthor() : nullptr;
      if (author != nullptr && *author != 0) {
        CString a(author);
        SIZE as = MeasureText(dc, font, a);
        RECT ar = {tr.left, tr.bottom + 2, tr.left + as.cx, tr.bottom + 2 + as.cy};
        ::DrawTextW(dc, a.GetString(), a.GetLength(), &ar, DT_SINGLELINE);
      }
      CString date = ParsePdfDate(m_pAnnot ? m_pAnnot->GetDate(0) : nullptr);
      if (!date.IsEmpty()) {
        SIZE ds = MeasureText(dc, small, date);
        // The date ends 4 pixels left of the close button, on the title's line.
        RECT dr = {m_rcClose.left - ds.cx - 4, tr.top, m_rcClose.left - 4, tr.top + ds.cy};
        ::SelectObject(dc, small);
        ::DrawTextW(dc, date.GetString(), date.GetLength(), &dr, DT_SINGLELINE);
      }
      ::SelectObject(dc, oldFont);
      ::DeleteObject(font);
      ::DeleteObject(small);
    }
    // The grips' hatching.
    HPEN hatch = ::CreatePen(PS_SOLID, 1, 0x7C7C68);
    ::SelectObject(dc, hatch);
    // Three diagonals at 6, 12 and 18 pixels in each bottom corner mark the grips.
    for (int k = 1; k <= 3; ++k) {
      ::MoveToEx(dc, c.left, c.bottom - 6 * k, nullptr);
      ::LineTo(dc, c.left + 6 * k, c.bottom);
      ::MoveToEx(dc, c.right, c.bottom - 6 * k, nullptr);
      ::LineTo(dc, c.right - 6 * k, c.bottom);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(hatch);
    ::DeleteObject(grey);
    // The swatches draw through a CDC wrapper that is detached again, so the memory DC is not
    // destroyed with the wrapper.
    if (m_pSwatches != nullptr) {
      CDC wrapped;
      wrapped.Attach(dc);
      m_pSwatches->DrawAll(&graphics, &wrapped, device);
      wrapped.Detach();
    }
    // The frame: rounded corners, smoothed.
    Gdiplus::REAL l = static_cast<Gdiplus::REAL>(c.left), t = static_cast<Gdiplus::REAL>(c.top);
    Gdiplus::REAL r = static_cast<Gdiplus::REAL>(c.right), b = static_cast<Gdiplus::REAL>(c.bottom);
    Gdiplus::GraphicsPath frame;
    // Four arcs joined by lines trace the frame inside the client rectangle, matching the rounded
    // window region.
    frame.AddArc(l, t, 8.0f, 8.0f, 180.0f, 90.0f);
    frame.AddLine(l + 4, t, r - 4, t);
    frame.AddArc(r - 9, t, 7.0f, 8.0f, 270.0f, 90.0f);
    frame.AddLine(r - 2, t + 4, r - 2, b - 4);
    frame.AddArc(r - 9, b - 8, 7.0f, 8.0f, 0.0f, 90.0f);
    frame.AddLine(r - 4, b - 2, l + 4, b - 2);
    frame.AddArc(l, b - 9, 8.0f, 7.0f, 90.0f, 90.0f);
    frame.AddLine(l, b - 4, l, t + 4);
    frame.CloseFigure();
    Gdiplus::Pen pen(Gdiplus::Color(255, GetRValue(kLineGrey), GetGValue(kLineGrey), GetBValue(kLineGrey)), 1.0f);
    graphics.DrawPath(&pen, &frame);
    if (device != nullptr) device->Release();
  }
  ::BitBlt(target, 0, 0, c.right, c.bottom, dc, 0, 0, SRCCOPY);
  ::SelectObject(dc, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::EndPaint(m_hWnd, &ps);
}

// Mode 0 moves the whole rectangle; mode 1 (left grip) moves the left and bottom edges; mode 2
// (right grip) the right and bottom edges. Example: start (50, 50), point (70, 80), mode 2 grows
// width by 20 and height by 30.
RECT CAnnotPopupWnd::DraggedRect(POINT point) const {
  RECT r = m_rcDragWindow;
  int dx = point.x - m_ptDragStart.x, dy = point.y - m_ptDragStart.y;
  if (m_nDragMode == 0) {
    ::OffsetRect(&r, dx, dy);
  } else if (m_nDragMode == 1) {
    r.left += dx;
    r.bottom += dy;
  } else if (m_nDragMode == 2) {
    r.right += dx;
    r.bottom += dy;
  }
  return r;
}

// A double-click is handled as a press. The close button is tested before capture, so closing
// leaves no capture behind.
void CAnnotPopupWnd::OnLButtonDown(POINT point) {
  ::SetFocus(m_hWnd);
  if (::PtInRect(&m_rcClose, point)) {
    Close();
    return;
  }
  ::SetCapture(m_hWnd);
  if (CSkinWidget* swatch = HitTestSwatch(point)) {
    swatch->OnLButtonDown(CPoint(point.x, point.y));
    return;
  }
  // The grips win over the title band; a press anywhere else starts no drag.
  m_nDragMode = -1;
  if (m_hGripLeft && ::PtInRegion(m_hGripLeft, point.x, point.y)) {
    m_nDragMode = 1;
  } else if (m_hGripRight && ::PtInRegion(m_hGripRight, point.x, point.y)) {
    m_nDragMode = 2;
  } else if (::PtInRect(&m_rcTitle, point)) {
    m_nDragMode = 0;
  }
  if (m_nDragMode < 0) return;
  // The start rectangle is the window's rectangle in view coordinates: its size put at the corner
  // ViewRect reports.
  m_ptDragStart = point;
  m_bDragging = 1;
  ::GetWindowRect(m_hWnd, &m_rcDragWindow);
  ::OffsetRect(&m_rcDragWindow, -m_rcDragWindow.left, -m_rcDragWindow.top);
  RECT v = ViewRect();
  ::OffsetRect(&m_rcDragWindow, v.left, v.top);
  UpdateConnector(false);
}

// Without a drag this sets the cursor, shows the connector and tracks the hovered swatch; during a
// drag it moves the rubber band.
void CAnnotPopupWnd::OnMouseMove(UINT, POINT point) {
  TrackLeave(m_hWnd, m_nTracking);
  if (!m_bDragging) {
    // No cursor change while a drag mode is set.
    if (m_nDragMode < 0) {
      UINT cursor = IDC_ANNOT_ARROW;
      if (m_hGripLeft && ::PtInRegion(m_hGripLeft, point.x, point.y)) cursor = IDC_ANNOT_SIZE_NESW;
      else if (m_hGripRight && ::PtInRegion(m_hGripRight, point.x, point.y)) cursor = IDC_ANNOT_SIZE_NWSE;
      else if (::PtInRect(&m_rcTitle, point) && !::PtInRect(&m_rcClose, point)) cursor = IDC_ANNOT_MOVE;
      if (HCURSOR h = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(cursor))) ::SetCursor(h);
      UpdateConnector(true);
    }
    // Hover tracking runs whenever no drag is in progress.
    HoverSwatch(HitTestSwatch(point));
    return;
  }
  // A rectangle under 100 pixels in either direction leaves the last rubber band in place.
  RECT r = DraggedRect(point);
  // The rubber band stops following when the window would be too small.
  if (r.right - r.left <= 99 || r.bottom - r.top <= 99) return;
  ClampToView(r);
  // Drawn just outside the window's place, so the outline is not hidden under the window's edge.
  ::InflateRect(&r, 2, 2);
  // The old band is passed along so the host can remove it while drawing the new one.
  if (IQndEdt_ViewHost* host = m_pPage ? m_pPage->GetViewHost() : nullptr) host->SetRubberBand(m_rcRubberBand, r, 2, 0xFF0000);
  m_rcRubberBand = r;
}

// Sends leave and enter to the swatches only when the hovered one changes, then repaints the
// swatch row grown by 4 pixels.
void CAnnotPopupWnd::HoverSwatch(CSkinWidget* swatch) {
  if (swatch == m_pHoverSwatch) return;
  if (m_pHoverSwatch != nullptr) m_pHoverSwatch->OnMouseLeave();
  if (swatch != nullptr) swatch->OnMouseEnter();
  m_pHoverSwatch = swatch;
  if (m_pSwatches != nullptr) {
    CRect bounds = m_pSwatches->GetBounds();
    bounds.InflateRect(4, 4);
    ::InvalidateRect(m_hWnd, &bounds, FALSE);
  }
}

// A release over a swatch with no drag mode picks it; a release after a drag applies the new
// rectangle and clears the rubber band.
void CAnnotPopupWnd::OnLButtonUp(POINT point) {
  ::ReleaseCapture();
  CSkinWidget* swatch = HitTestSwatch(point);
  // Only the clicked swatch stays checked; the colour itself changes when its command arrives at
  // OnColorSwatch.
  if (swatch != nullptr && m_nDragMode < 0) {
    for (int i = 0; i < m_pSwatches->GetCount(); ++i) m_pSwatches->GetAt(i)->SetChecked(m_pSwatches->GetAt(i) == swatch);
    // The swatch sends its command: the colour is picked there.
    swatch->OnLButtonUp(CPoint(point.x, point.y));
    return;
  }
  // Releases after a swatch press outside a swatch, or outside any drag zone, end here.
  if (m_nDragMode < 0) return;
  m_bDragging = 0;
  RECT r = DraggedRect(point);
  // The window is moved or resized only when both sides are at least 100 pixels.
  if (r.right - r.left > 99 && r.bottom - r.top > 99) {
    if (m_nDragMode == 0 && m_pPage != nullptr) {
      CFloatPoint at;
      m_pPage->DeviceToPagePoint(POINT{r.left, r.top}, &at);
      m_fPageX = at.x;
      m_fPageY = at.y;
    }
    ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  ::SetRectEmpty(&m_rcDragWindow);
  // The band is cleared in the host and its area, grown by 2 pixels, repainted so no outline is
  // left.
  RECT old = m_rcRubberBand;
  ::SetRectEmpty(&m_rcRubberBand);
  if (IQndEdt_ViewHost* host = m_pPage ? m_pPage->GetViewHost() : nullptr) {
    host->SetRubberBand(old, m_rcRubberBand, 0, 0);
    ::InflateRect(&old, 2, 2);
    host->InvalidateRect(old.left, old.top, old.right, old.bottom);
  }
  UpdateConnector(true);
  m_nDragMode = -1;
}

// Called for swatch command ids; unknown ids are ignored.
void CAnnotPopupWnd::OnColorSwatch(UINT id) {
  auto* swatch = m_pSwatches ? static_cast<CColorSwatchWidget*>(m_pSwatches->FindById(static_cast<int>(id))) : nullptr;
  if (swatch == nullptr) return;
  m_crColor = swatch->GetColor();
  IQndEdt_AppServices* hub = QndGetAppServices();
  IQndEdt_AnnotHandler* handler = hub && m_pAnnot ? hub->FindAnnotHandlerByType(m_pAnnot->GetType()) : nullptr;
  if (handler != nullptr) {
    // Types below 10 go to SetColor and the others to SetFillColor, each of which applies its own
    // type and permission checks.
    if (m_pAnnot->GetType() < 10) {
      handler->SetColor(m_pPage, m_pAnnot, m_crColor);
    } else {
      handler->SetFillColor(m_pPage, m_pAnnot, m_crColor);
    }
  }
  // The pop-up and body take the swatch colour after the handler call.
  if (m_pEdit) m_pEdit->SetColor(m_crColor);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Rereads the annotation's colour and brings the swatches, body and window in line with it.
void CAnnotPopupWnd::RefreshColor() {
  m_crColor = AnnotColor();
  CheckSwatchOf(m_crColor);
  if (m_pEdit) m_pEdit->SetColor(m_crColor);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Writes the body text into the annotation's contents, marks the document modified and tells the
// view host; no undo action is recorded.
void CAnnotPopupWnd::CommitText() {
  // A hidden window commits nothing, so the text is written once, before Close hides it.
  if (m_hWnd == nullptr || !::IsWindowVisible(m_hWnd) || m_pEdit == nullptr || m_pAnnot == nullptr) return;
  int length = ::GetWindowTextLengthW(m_pEdit->m_hWnd);
  CString text;
  if (length > 0) {
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(m_pEdit->m_hWnd, &buffer[0], length + 1);
    buffer.resize(std::wcslen(buffer.c_str()));
    // The rich edit ends lines with a carriage return alone; the file keeps them so.
    text = buffer.c_str();
  }
  const wchar_t* old = m_pAnnot->GetContents();
  CString before(old ? old : L"");
  // Written only when it changed: an unchanged note leaves the document as it was.
  if (before == text) return;
  m_pAnnot->SetContents(text.GetString(), 0);
  if (IQndEdt_Document* document = m_pPage ? m_pPage->GetDocument() : nullptr) document->SetModified(1);
  if (IQndEdt_ViewHost* host = m_pPage ? m_pPage->GetViewHost() : nullptr) host->OnAnnotChanged(m_pPage, m_pAnnot);
}

void CAnnotPopupWnd::Close() {
  // What was typed is kept before the window goes out of sight.
  CommitText();
  UpdateConnector(false);
  ::ShowWindow(m_hWnd, SW_HIDE);
}

// Keeps the rectangle inside the part of the page that the view shows, with each side at least 100
// pixels.
void CAnnotPopupWnd::ClampToView(RECT& r) {
  if (m_pPage == nullptr) return;
  // a is the visible page area: the page rectangle intersected with the view's client area.
  RECT page = {0, 0, 0, 0}, view = {0, 0, 0, 0}, a;
  m_pPage->GetPageRectEx(&page, 1);
  ::GetClientRect(::GetParent(m_hWnd), &view);
  int h0 = r.bottom - r.top;
  ::IntersectRect(&a, &page, &view);
  // Sizes are raised to 100 before fitting, so a tiny rectangle grows to the minimum.
  if (r.right - r.left < 100) r.right = r.left + 100;
  if (r.bottom - r.top < 100) r.bottom = r.top + 100;
  // A rectangle wider than the visible area takes its full width; a rectangle taller than it takes
  // its full height.
  if (a.right - a.left < r.right - r.left && !::IsRectEmpty(&a)) {
    r.left = a.left;
    r.right = a.right;
  }
  if (a.bottom - a.top < r.bottom - r.top) {
    r.top = a.top;
    r.bottom = a.bottom;
  }
  // Example: a = (0, 0, 500, 400) and r = (450, 380, 650, 530) shift left by 150 and up by 130 to
  // (300, 250, 500, 400).
  if (r.left < a.left) ::OffsetRect(&r, a.left - r.left, 0);
  if (r.right > a.right) ::OffsetRect(&r, a.right - r.right, 0);
  if (r.top < a.top) ::OffsetRect(&r, 0, a.top - r.top);
  if (r.bottom > a.bottom) ::OffsetRect(&r, 0, a.bottom - r.bottom);
  // When fitting squeezed the height to the visible area, the original height h0 comes back:
  // upward from the bottom if that stays below the page's top, else downward if the bottom is
  // within the page.
  if (r.top == a.top && r.bottom == a.bottom) {
    if (r.bottom - h0 >= page.top) {
      r.top = r.bottom - h0;
    } else if (r.bottom <= page.bottom) {
      r.bottom = r.top + h0;
    }
  }
}

// Puts the window back at its saved page corner after the page moved in the view, clamped to the
// visible page area.
void CAnnotPopupWnd::RestorePosition() {
  if (m_bDragging || m_pPage == nullptr || m_hWnd == nullptr) return;
  CFloatPoint at;
  at.x = m_fPageX;
  at.y = m_fPageY;
  POINT p = {0, 0};
  m_pPage->PageToDevicePoint(at, &p);
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  RECT r = {p.x, p.y, p.x + (w.right - w.left), p.y + (w.bottom - w.top)};
  ClampToView(r);
  // Moving runs WM_SIZE, which would take the clamped corner as the new page position.
  float x = m_fPageX, y = m_fPageY;
  ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  m_fPageX = x;
  m_fPageY = y;
}

// With false the connector window is destroyed and deleted; with true it is created or moved to
// join the annotation and the visible pop-up.
void CAnnotPopupWnd::UpdateConnector(bool show) {
  if (!show) {
    if (m_pConnector != nullptr) {
      if (m_pConnector->m_hWnd) m_pConnector->DestroyWindow();
      delete m_pConnector;
      m_pConnector = nullptr;
    }
    return;
  }
  // Nothing is shown for a hidden pop-up or without page or annotation.
  if (m_pPage == nullptr || m_pAnnot == nullptr || m_hWnd == nullptr || !::IsWindowVisible(m_hWnd)) return;
  QndCore_FloatRect ar = {0, 0, 0, 0};
  m_pAnnot->GetRect(&ar);
  RECT a;
  m_pPage->PageToDeviceRect(CFloatRect(ar.left, ar.bottom, ar.right, ar.top), &a);
  RECT rect;
  POINT p1, p2, p3;
  // When the annotation and the pop-up overlap or no triangle fits, the connector is hidden but
  // kept.
  if (!ComputePopupConnector(a, ViewRect(), &rect, &p1, &p2, &p3)) {
    if (m_pConnector && m_pConnector->m_hWnd) ::ShowWindow(m_pConnector->m_hWnd, SW_HIDE);
    return;
  }
  if (m_pConnector == nullptr) {
    m_pConnector = new CAnnotPopupConnector;
    m_pConnector->SetPoints(p1, p2, p3);
    // The class is registered once, on the first connector made, with a null background brush so
    // the view beneath is not erased.
    static LPCWSTR connectorClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr,
                                                        static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)),
                                                        ::LoadIconW(nullptr, IDI_APPLICATION));
    CWnd* parent = CWnd::FromHandle(::GetParent(m_hWnd));
    // Made as a disabled child of the view, so it takes no input.
    if (!m_pConnector->CreateEx(WS_EX_TOPMOST, connectorClass, nullptr, WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS, rect, parent, 0)) {
      delete m_pConnector;
      m_pConnector = nullptr;
      return;
    }
  } else {
    // The triangle is translucent over what lies beneath: painted again over its own picture it
    // would darken with every pointer move. Unchanged, it stays; changed, the view shows through
    // first, then it is drawn once at its new place.
    RECT now = {0, 0, 0, 0};
    ::GetWindowRect(m_pConnector->m_hWnd, &now);
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&now), 2);
    if (::IsWindowVisible(m_pConnector->m_hWnd) && ::EqualRect(&now, &rect) && m_pConnector->HasPoints(p1, p2, p3)) return;
    ::ShowWindow(m_pConnector->m_hWnd, SW_HIDE);
    m_pConnector->SetPoints(p1, p2, p3);
    ::MoveWindow(m_pConnector->m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    ::SetWindowRgn(m_pConnector->m_hWnd, nullptr, FALSE);
    m_pConnector->SendMessage(WM_SIZE);
  }
  // The view is painted first so the captured picture holds the view without a stale triangle.
  HWND view = ::GetParent(m_hWnd);
  ::UpdateWindow(view);
  m_pConnector->CaptureBackground(view, rect);
  ::SetWindowPos(m_pConnector->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::ShowWindow(m_pConnector->m_hWnd, SW_SHOW);
}

// The edit commands act on the body's text, not on the annotation.
void CAnnotPopupWnd::EditCopy() {
  if (m_pEdit) m_pEdit->Copy();
}
void CAnnotPopupWnd::EditCut() {
  if (m_pEdit) m_pEdit->Cut();
}
void CAnnotPopupWnd::EditPaste() {
  if (m_pEdit) m_pEdit->Paste();
}
void CAnnotPopupWnd::EditUndo() {
  if (m_pEdit) m_pEdit->Undo();
}
void CAnnotPopupWnd::EditRedo() {
  if (m_pEdit) m_pEdit->Redo();
}

LRESULT CAnnotPopupWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Pointer coordinates are read as signed shorts, so points left of or above the window stay
  // negative.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    // OnCreate runs after the base handler, and either one's -1 fails the creation.
    case WM_CREATE:
      if (CWnd::WindowProc(message, wParam, lParam) == -1) return -1;
      return OnCreate();
    // Children, tooltip and swatches are released while the window still exists; the hover pointer
    // is cleared because it points into the freed swatch row.
    case WM_DESTROY:
      UpdateConnector(false);
      if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr) m_pEdit->DestroyWindow();
      if (m_tooltip.m_hWnd != nullptr) m_tooltip.DestroyWindow();
      m_pHoverSwatch = nullptr;
      delete m_pSwatches;
      m_pSwatches = nullptr;
      break;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    // Nonzero tells Windows the background is done, since OnPaint fills the whole client.
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    // A double-click goes to the same handler as a press.
    case WM_LBUTTONDBLCLK:
      OnLButtonDown(point);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(point);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam), point);
      return 0;
    case WM_MOUSEHOVER:
      // The connector appears while the pointer is over the pop-up and goes when it leaves, unless
      // a drag keeps it.
      UpdateConnector(true);
      return 0;
    // Clearing bits 1 and 8 drops the hover state and allows a new tracking request.
    case WM_MOUSELEAVE:
      m_nTracking &= ~9;
      if (!m_bDragging) UpdateConnector(false);
      if (m_pHoverSwatch != nullptr) m_pHoverSwatch->OnMouseLeave();
      m_pHoverSwatch = nullptr;
      return 0;
    case WM_COMMAND:
      // Only ids in the swatch range are taken; other commands go to the base handler.
      if (LOWORD(wParam) >= kFirstSwatch && LOWORD(wParam) < kFirstSwatch + kSwatchCount) {
        OnColorSwatch(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_MOVE: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return r;
    }
    // The connector is removed while the window is moving.
    case WM_MOVING: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      UpdateConnector(false);
      return r;
    }
    // The first focus raises the window; each focus makes this the view host's active pop-up, so
    // the view's edit commands reach it.
    case WM_SETFOCUS:
      if (!m_bFocus) {
        m_bFocus = 1;
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      if (IQndEdt_ViewHost* host = m_pPage ? m_pPage->GetViewHost() : nullptr) host->SetActivePopup(this);
      return 0;
    // Text is committed before the base handler runs.
    case WM_KILLFOCUS:
      m_bFocus = 0;
      CommitText();
      break;
    // Answering TRUE keeps the cursor OnMouseMove set instead of the class cursor.
    case WM_SETCURSOR:
      return TRUE;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the connector ----------------------------------------------------------------------------------------

CAnnotPopupConnector::~CAnnotPopupConnector() {
  if (m_hRegion) ::DeleteObject(m_hRegion);
  if (m_hBackground) ::DeleteObject(m_hBackground);
}

// Copies the view's pixels under rect, given in the view's client coordinates, into a bitmap of
// the same size; an empty rect or missing DC leaves no bitmap.
void CAnnotPopupConnector::CaptureBackground(HWND view, const RECT& rect) {
  if (m_hBackground) ::DeleteObject(m_hBackground);
  m_hBackground = nullptr;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC source = view ? ::GetDC(view) : nullptr;
  // With no bitmap the paint draws the triangle straight onto the window.
  if (source == nullptr || width <= 0 || height <= 0) {
    if (source) ::ReleaseDC(view, source);
    return;
  }
  HDC memory = ::CreateCompatibleDC(source);
  m_hBackground = ::CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = ::SelectObject(memory, m_hBackground);
  ::BitBlt(memory, 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::ReleaseDC(view, source);
}

// Points are relative to the connector window; the region closes the triangle by repeating the
// first point.
void CAnnotPopupConnector::SetPoints(POINT p1, POINT p2, POINT p3) {
  m_pt[0] = p1;
  m_pt[1] = p2;
  m_pt[2] = p3;
  if (m_hRegion) ::DeleteObject(m_hRegion);
  POINT poly[4] = {p1, p2, p3, p1};
  m_hRegion = ::CreatePolygonRgn(poly, 4, ALTERNATE);
}

LRESULT CAnnotPopupConnector::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (m_hRegion) {
        // The window owns the region it is given: it gets a copy.
        HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
        ::CombineRgn(copy, m_hRegion, nullptr, RGN_COPY);
        ::SetWindowRgn(m_hWnd, copy, TRUE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC target = ::BeginPaint(m_hWnd, &ps);
      RECT c;
      ::GetClientRect(m_hWnd, &c);
      // A translucent yellow over what the view showed beneath, drawn afresh on every paint.
      HDC dc = target, memory = nullptr;
      HBITMAP picture = nullptr;
      HGDIOBJ oldPicture = nullptr;
      // The saved picture is copied into a fresh bitmap first, so the triangle is always drawn
      // over the view as it was captured and never over its own earlier drawing.
      if (m_hBackground != nullptr) {
        memory = ::CreateCompatibleDC(target);
        picture = ::CreateCompatibleBitmap(target, std::max<int>(1, c.right), std::max<int>(1, c.bottom));
        oldPicture = ::SelectObject(memory, picture);
        HDC saved = ::CreateCompatibleDC(target);
        HGDIOBJ old = ::SelectObject(saved, m_hBackground);
        ::BitBlt(memory, 0, 0, c.right, c.bottom, saved, 0, 0, SRCCOPY);
        ::SelectObject(saved, old);
        ::DeleteDC(saved);
        dc = memory;
      }
      if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
        device->Attach(dc, 0, 0, 2);
        const uint32_t yellow = 0x5AFFFF7D;
        // The path goes from the annotation's point to both base points and ends one pixel right
        // of its start.
        QndCore_PathPoint path[4] = {{float(m_pt[0].x), float(m_pt[0].y), 6},
                                     {float(m_pt[1].x), float(m_pt[1].y), 2},
                                     {float(m_pt[2].x), float(m_pt[2].y), 2},
                                     {float(m_pt[0].x + 1), float(m_pt[0].y), 2}};
        device->DrawPolygon(path, 4, 2, yellow, yellow, 1);
        device->Release();
      }
      if (memory != nullptr) {
        ::BitBlt(target, 0, 0, c.right, c.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, oldPicture);
        ::DeleteObject(picture);
        ::DeleteDC(memory);
      }
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// a is the annotation's device rectangle and w the pop-up's, both in view coordinates; on success
// rect is the triangle's bounding box and the points are relative to it. Overlapping rectangles
// give false.
bool ComputePopupConnector(const RECT& a, const RECT& w, RECT* rect, POINT* p1, POINT* p2, POINT* p3) {
  RECT both;
  // IntersectRect returns nonzero only for a non-empty overlap, and then no triangle is drawn.
  if (::IntersectRect(&both, &a, &w)) return false;
  int ax = a.left + (a.right - a.left) / 2, ay = a.top + (a.bottom - a.top) / 2;
  int wx = w.left + (w.right - w.left) / 2, wy = w.top + (w.bottom - w.top) / 2;
  POINT q1, q2, q3;
  // Vertical separation is tested first; the tip sits at the middle of the annotation's facing
  // edge, the base on the window's facing edge.
  if (a.bottom < w.top || a.top >= w.bottom) {
    bool above = a.bottom < w.top;
    q1 = POINT{ax, above ? a.bottom : a.top};
    int y = above ? w.top : w.bottom;
    // The 60-pixel base lies on the window's centre side facing the annotation, 10 to 70 pixels
    // off centre and cut at the window's edge. Example: a = (100, 50, 140, 70), w = (200, 150,
    // 400, 300) give tip (120, 70), base (310, 150) to (370, 150), rect (120, 70, 370, 150) and
    // points (0, 0), (190, 80), (250, 80).
    if (ax < wx) {
      q2 = POINT{wx + 10, y};
      q3 = POINT{std::min<int>(wx + 70, w.right), y};
    } else {
      q2 = POINT{std::max<int>(wx - 70, w.left), y};
      q3 = POINT{wx - 10, y};
    }
  } else if (a.left >= w.right || a.right < w.left) {
    // Side by side: the same construction turned, with the base on the window's left or right
    // edge.
    bool right = a.left >= w.right;
    q1 = POINT{right ? a.left : a.right, ay};
    int x = right ? w.right : w.left;
    if (ay < wy) {
      q2 = POINT{x, wy + 10};
      q3 = POINT{x, std::min<int>(wy + 70, w.bottom)};
    } else {
      q2 = POINT{x, std::max<int>(wy - 70, w.top)};
      q3 = POINT{x, wy - 10};
    }
  } else {
    // Touching rectangles, e.g. a.bottom equal to w.top with their columns overlapping, pass
    // neither test and give false.
    return false;
  }
  RECT r = {std::min({q1.x, q2.x, q3.x}), std::min({q1.y, q2.y, q3.y}), std::max({q1.x, q2.x, q3.x}),
            std::max({q1.y, q2.y, q3.y})};
  // A box with no width or height, such as a base cut away at the window's edge, gives false.
  if (::IsRectEmpty(&r)) return false;
  *rect = r;
  *p1 = POINT{q1.x - r.left, q1.y - r.top};
  *p2 = POINT{q2.x - r.left, q2.y - r.top};
  *p3 = POINT{q3.x - r.left, q3.y - r.top};
  return true;
}
