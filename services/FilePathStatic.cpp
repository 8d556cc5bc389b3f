#include "services/FilePathStatic.h"

#include <gdiplus.h>

#include <algorithm>

#include "classlib/CDC.h"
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

CFilePathStatic::CFilePathStatic() = default;
CFilePathStatic::~CFilePathStatic() = default;

void CFilePathStatic::OnMouseMove(UINT nFlags, CPoint point) {
  CStatic::OnMouseMove(nFlags, point);
  if (m_nState & 8) return;
  TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, m_hWnd, 1};
  if (::TrackMouseEvent(&track)) {
    m_nState |= 8;
  } else {
    m_nState &= ~8;
  }
}

void CFilePathStatic::OnMouseHover(UINT, CPoint) {
  if (m_nState & 1) return;
  m_nState |= 1;
  Invalidate(FALSE);
}

void CFilePathStatic::OnMouseLeave() {
  m_nState &= ~(1 | 8);
  Invalidate(FALSE);
}

BOOL CFilePathStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CFilePathStatic::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemoryDC memory(paint.m_hDC, client.Width(), client.Height());
  ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  CString text;
  GetWindowText(text);
  if (!text.IsEmpty()) {
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    LOGFONTW lf = {};
    ::GetObjectW(font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfUnderline = (m_nState & 1) ? TRUE : FALSE;
    HFONT drawn = ::CreateFontIndirectW(&lf);
    HGDIOBJ old = ::SelectObject(memory, drawn);
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, RGB(0, 0, 250));
    CString shown = ShortenPathToFit(text, memory, client);
    RECT rc = client;
    ::DrawTextW(memory, shown, shown.GetLength(), &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    ::SelectObject(memory, old);
    ::DeleteObject(drawn);
  }
  memory.CopyTo(paint.m_hDC);
}

namespace {

int TextWidth(HDC hdc, const CString& text) {
  RECT rc = {0, 0, 0, 0};
  ::DrawTextW(hdc, text, text.GetLength(), &rc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return rc.right - rc.left;
}

}  // namespace

CString ShortenPathToFit(const CString& text, HDC hdc, const RECT& rect) {
  int width = rect.right - rect.left;
  int lastSlash = text.ReverseFind(L'\\');
  if (TextWidth(hdc, text) <= width || lastSlash <= 0) return text;
  CString tail = text.Mid(lastSlash + 1);  // the file name
  CString head = text.Left(lastSlash);
  int cut = lastSlash;
  for (;;) {
    int slash = -1;
    for (int i = cut - 1; i > 0; --i) {
      if (head[i] == L'\\') {
        slash = i;
        break;
      }
    }
    if (slash <= 0) return head + L"..." + tail;
    int keep = std::min(3, cut - slash - 1);
    CString candidate = text.Left(slash + 1 + keep) + L"..." + tail;
    cut = slash;
    if (TextWidth(hdc, candidate) <= width) return candidate;
    head = text.Left(cut);
  }
}

void DrawImageFitted(const wchar_t* path, const RECT& rect, HDC hdc, bool topLeft) {
  if (path == nullptr || hdc == nullptr) return;
  Gdiplus::Bitmap picture(path);
  if (picture.GetLastStatus() != Gdiplus::Ok || picture.GetWidth() == 0 || picture.GetHeight() == 0) return;
  float w = static_cast<float>(rect.right - rect.left), h = static_cast<float>(rect.bottom - rect.top);
  float scale = std::min(w / picture.GetWidth(), h / picture.GetHeight());
  float dw = picture.GetWidth() * scale, dh = picture.GetHeight() * scale;
  float x = static_cast<float>(rect.left), y = static_cast<float>(rect.top);
  if (!topLeft) {
    x += (w - dw) / 2;
    y += (h - dh) / 2;
  }
  Gdiplus::Graphics graphics(hdc);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  graphics.DrawImage(&picture, x, y, dw, dh);
}
