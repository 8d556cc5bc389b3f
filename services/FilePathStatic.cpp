/*
 * Draws a static control's window text as a blue, single-line file path, shortened to fit and
 * underlined while the mouse rests on it, and provides the path-shortening and picture-fitting
 * helpers that painting and the dialogs use. Mouse moves ask once for hover and leave notices;
 * hover sets a state bit and repaints; leave clears both bits and repaints. OnPaint reads the
 * hover bit to pick the underline, paints into a memory buffer and copies it to the screen in one
 * step.
 */
#include "services/FilePathStatic.h"

#include <algorithm>

#include "classlib/CImage.h"
#include "classlib/MessageMap.h"
#include "ui/MemoryDC.h"

IMPLEMENT_DYNAMIC(CFilePathStatic, CStatic)

BEGIN_MESSAGE_MAP(CFilePathStatic, CStatic)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// Bits of m_nState: kHover is set between a hover notice and the next leave notice, and kTracking
// is set while a TrackMouseEvent request is pending.
const int kHover = 1;
const int kTracking = 8;

// Pixel width of the text in the font currently selected into dc; 0 when the measure fails, since
// size starts zeroed.
int TextWidth(HDC dc, const CString& text) {
  SIZE size = {0, 0};
  ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
  return size.cx;
}

}  // namespace

CFilePathStatic::CFilePathStatic() = default;
CFilePathStatic::~CFilePathStatic() = default;

void CFilePathStatic::OnMouseMove(UINT, CPoint) {
  Default();
  // A TrackMouseEvent request ends when its leave notice arrives, so OnMouseLeave clears kTracking
  // and the next move asks again.
  if (m_nState & kTracking) return;
  // Hover time of 1 ms, so the hover notice and the underline follow almost as soon as the mouse
  // stops.
  TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, m_hWnd, 1};
  if (::TrackMouseEvent(&track)) {
    m_nState |= kTracking;
  } else {
    // On failure the bit stays clear, so the next mouse move tries again.
    m_nState &= ~kTracking;
  }
}

void CFilePathStatic::OnMouseHover(UINT, CPoint) {
  // Repeated hover notices do not repaint.
  if (m_nState & kHover) return;
  m_nState |= kHover;
  Invalidate(FALSE);
}

void CFilePathStatic::OnMouseLeave() {
  m_nState &= ~(kHover | kTracking);
  Invalidate(FALSE);
}

// No erase: OnPaint fills the whole client area in the memory buffer, so erasing first would only
// flicker.
BOOL CFilePathStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CFilePathStatic::OnPaint() {
  PAINTSTRUCT ps;
  HDC target = ::BeginPaint(m_hWnd, &ps);
  CRect client;
  GetClientRect(&client);
  {
    // The buffer is at least 1x1 even when the client area has zero width or height.
    CMemoryDC memory(target, std::max(1, client.Width()), std::max(1, client.Height()));
    ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
      // Copies the control's font with only the underline changed; with no font, or when
      // GetObjectW fails, the text is drawn in the memory DC's default font.
      HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
      LOGFONTW lf = {};
      HFONT drawn = nullptr;
      if (font != nullptr && ::GetObjectW(font, sizeof(lf), &lf) != 0) {
        lf.lfUnderline = (m_nState & kHover) ? TRUE : FALSE;
        drawn = ::CreateFontIndirectW(&lf);
      }
      HGDIOBJ old = drawn != nullptr ? ::SelectObject(memory, drawn) : nullptr;
      ::SetBkMode(memory, TRANSPARENT);
      ::SetTextColor(memory, RGB(0, 0, 250));
      CString shown = ShortenPathToFit(text, memory, client);
      RECT r = client;
      ::DrawTextW(memory, shown, shown.GetLength(), &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
      // The old font goes back in before the created one is deleted, because a font still selected
      // into a DC must not be deleted.
      if (old != nullptr) ::SelectObject(memory, old);
      if (drawn != nullptr) ::DeleteObject(drawn);
    }
    // Runs even for empty text, so the white fill still reaches the screen.
    memory.CopyTo(target);
  }
  ::EndPaint(m_hWnd, &ps);
}

CString ShortenPathToFit(const CString& text, HDC dc, const RECT& rect) {
  int width = rect.right - rect.left;
  int last = text.ReverseFind(L'\\');
  // Unchanged when the text fits, or when it has no backslash or only one at index 0.
  if (TextWidth(dc, text) <= width || last <= 0) return text;
  CString tail = text.Mid(last + 1);
  CString head = text.Left(last);
  int cut = last;
  for (;;) {
    // Each round cuts back to the previous backslash and keeps three characters of that folder.
    // For "C:\Users\Someone\Documents\report.pdf" the candidates are
    // "C:\Users\Someone\Doc...report.pdf", then "C:\Users\Som...report.pdf", then
    // "C:\Use...report.pdf". That last form is returned without a width check once no earlier
    // backslash remains.
    int slash = head.Left(cut).ReverseFind(L'\\');
    if (slash <= 0) return head + L"..." + tail;
    // The folder before the cut keeps at most its first three characters.
    int keep = std::min(3, cut - slash - 1);
    head = head.Left(slash + 1 + keep);
    cut = slash;
    CString candidate = head + L"..." + tail;
    if (TextWidth(dc, candidate) <= width) return candidate;
  }
}

void DrawImageFitted(const wchar_t* path, const RECT& rect, HDC dc, bool topLeft) {
  CImage image;
  if (path == nullptr || image.Load(path) != S_OK || image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
  double sx = static_cast<double>(rect.right - rect.left) / image.GetWidth();
  double sy = static_cast<double>(rect.bottom - rect.top) / image.GetHeight();
  // The smaller ratio keeps the aspect ratio. Example: a 400x100 image in a 200x100 rectangle
  // gives scale 0.5, so the image is drawn 200x50, centred 25 pixels below the top.
  double scale = std::min(sx, sy);
  int w = static_cast<int>(image.GetWidth() * scale);
  int h = static_cast<int>(image.GetHeight() * scale);
  int x = topLeft ? rect.left : rect.left + (rect.right - rect.left - w) / 2;
  int y = topLeft ? rect.top : rect.top + (rect.bottom - rect.top - h) / 2;
  image.Draw(dc, x, y, w, h, 0, 0, image.GetWidth(), image.GetHeight());
}
