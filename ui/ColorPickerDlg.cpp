/*
 * Lays out every picker entry in client coordinates from a single index scheme: GetCellRect and
 * GetSwatchRect map an index to its rectangles, EntryAt maps a point back to an index, and
 * GetColorAt gives each cell's colour through HslToRgb. m_nHover is the one highlighted entry. It
 * is set in OnInitDialog and moved by OnMouseMove and by the arrow keys through SetHover and
 * NextHoverIndex; OnPaint fills it, and OnLButtonDown commits only a click on it. OnInitDialog
 * computes the entry height before PlaceWindow and GetCellRect use it, and takes the capture that
 * DestroyWindow releases.
 */
#include "ui/ColorPickerDlg.h"

#include <algorithm>

#include "app/LanguageService.h"
#include "classlib/CColorDialog.h"
#include "classlib/CGdiObject.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CColorPickerDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CColorPickerDlg, CDialogEx)
  ON_WM_PAINT()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {
const int kCell = 18;
const COLORREF kHoverFill = 0xF2AA9F;
const COLORREF kSwatchPen = 0x79ABC4;
const UINT kIdsTransparency = 33937;
const UINT kIdsOtherColor = 33938;
}  // namespace

CColorPickerDlg::CColorPickerDlg(CWnd* pParent, const RECT* anchor, int showTransparency)
    : CDialogEx(IDD_COLOR_PICKER, pParent), m_bShowTransparency(showTransparency), m_anchor() {
  if (anchor != nullptr) m_anchor = *anchor;
}

CColorPickerDlg::~CColorPickerDlg() { delete m_pFont; }

namespace {
// Rounds to single precision: the grid's colours are defined by float arithmetic step by step, and
// 32-bit x87 code would otherwise keep wider intermediates.
float F(float v) {
  volatile float x = v;
  return x;
}
}  // namespace

// Converts through the usual two-value scheme: m1 and m2 bound each channel, and each channel
// reads the hue shifted by a third of the circle.
COLORREF CColorPickerDlg::HslToRgb(float hue, float luminance, float saturation) {
  float h = F(hue / 240.0f), s = F(saturation / 240.0f), l = F(luminance / 240.0f);
  float r, g, b;
  // Zero saturation gives grey at the luminance, so the grey column with luminance 240 yields 255
  // for all three channels (white), and with luminance 0 yields black.
  if (s <= 0.0001f) {
    r = g = b = l;
  } else {
    float m2 = l < 0.5f ? F(l * F(1.0f + s)) : F(F(l + s) - F(l * s));
    float m1 = F(F(2.0f * l) - m2);
    auto channel = [m1, m2](float t) {
      // Wraps the shifted hue back into 0 to 1 before the piecewise ramp.
      if (t < 0.0f) t = F(t + 1.0f);
      if (t > 1.0f) t = F(t - 1.0f);
      float d = F(m2 - m1);
      if (F(6.0f * t) < 1.0f) return F(m1 + F(F(d * 6.0f) * t));
      if (F(2.0f * t) < 1.0f) return m2;
      if (F(3.0f * t) < 2.0f) return F(m1 + F(F(d * F(F(2.0f / 3.0f) - t)) * 6.0f));
      return m1;
    };
    r = channel(F(h + F(1.0f / 3.0f)));
    g = channel(h);
    b = channel(F(h - F(1.0f / 3.0f)));
  }
  // Adding 0.5 before truncating rounds to the nearest byte value.
  auto byte = [](float v) { return static_cast<BYTE>(static_cast<int>(F(F(v * 255.0f) + 0.5f))); };
  return RGB(byte(r), byte(g), byte(b));
}

COLORREF CColorPickerDlg::GetColorAt(int index) const {
  // Index 0 (Transparency) reports white, and Other Color reports the current m_color.
  if (index <= 0) return RGB(255, 255, 255);
  if (index > kLastCell) return m_color;
  // Cells run down columns of 7: index 85 gives column 12 and row 0, the top of the grey column,
  // which is white; index 91 gives row 6, which is black.
  int c = (index - 1) / 7, r = (index - 1) % 7;
  if (c < 12) return HslToRgb(20.0f * c, 210.0f - 30.0f * r, 240.0f);
  return HslToRgb(0.0f, 240.0f - 40.0f * r, 0.0f);
}

RECT CColorPickerDlg::GetCellRect(int index) const {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  const int e = m_nEntryHeight;
  // The Transparency and Other entries span the full client width less 2 pixels on each side, one
  // at the top and one at the bottom.
  if (index == kTransparencyEntry) return CRect(client.left + 2, client.top + 2, client.right - 2, client.top + 2 + e);
  if (index >= kOtherEntry) return CRect(client.left + 2, client.bottom - 2 - e, client.right - 2, client.bottom - 2);
  int c = (index - 1) / 7, r = (index - 1) % 7;
  // With Transparency shown the grid starts below it: index 8 (column 1, row 0) spans x 20 to 38
  // and y from 2 + e to 20 + e.
  int y0 = m_bShowTransparency ? 2 + e : 2;
  return CRect(2 + kCell * c, y0 + kCell * r, 2 + kCell * c + kCell, y0 + kCell * r + kCell);
}

RECT CColorPickerDlg::GetSwatchRect(int index) const {
  const int e = m_nEntryHeight;
  if (index == kTransparencyEntry) {
    // A 12-pixel square near the right edge, centred vertically in the entry that spans y 2 to 2 +
    // e.
    int top = (e - 12) / 2 + 2;
    return CRect(221, top, 233, top + 12);
  }
  if (index >= kOtherEntry) {
    CRect client;
    if (m_hWnd != nullptr) GetClientRect(&client);
    int top = client.bottom - 2 - (e + 12) / 2;
    return CRect(221, top, 233, top + 12);
  }
  CRect rc = GetCellRect(index);
  rc.DeflateRect(3, 3);
  return rc;
}

int CColorPickerDlg::NextHoverIndex(int hover, UINT vkey, BOOL s) {
  switch (vkey) {
    case VK_LEFT:
      // Left from Transparency goes to Other, and from Other to the last cell; the top of the
      // first column goes to Transparency only when it is shown.
      if (hover == 0) return 92;
      if (hover == 92) return 91;
      if (hover == 1) return s ? 0 : 92;
      // Cells 2 to 7 of the first column wrap to 85 to 90 in the last column.
      if (hover >= 2 && hover <= 7) return hover + 83;
      if (hover == 91) return 84;
      return hover - 7;
    case VK_RIGHT:
      if (hover == 0) return 1;
      if (hover == 92) return s ? 0 : 1;
      // Mirrors the left wrap: 85 % 7 + 1 gives 2, and 90 gives 7.
      if (hover >= 85 && hover <= 90) return hover % 7 + 1;
      if (hover == 91) return 92;
      return hover + 7;
    case VK_UP:
      if (hover == 0) return 0;
      if (hover == 92) return 91;
      if (hover == 1) return s ? 0 : 1;
      if (hover >= 2 && hover <= 7) return hover - 1;
      if (hover == 85) return s ? 0 : 85;
      if (hover == 91) return 90;
      // The top row reaches Transparency only when it is shown, otherwise the highlight stays put.
      if ((hover - 1) % 7 == 0) return s ? 0 : hover;  // top row
      return hover - 1;
    case VK_DOWN:
      if (hover == 0) return 1;
      if (hover == 92) return 92;
      if (hover == 7) return 92;
      if (hover >= 1 && hover <= 6) return hover + 1;
      if (hover >= 85 && hover <= 90) return hover + 1;
      if (hover == 91) return 92;
      // The bottom row of every column goes down to Other Color.
      if (hover % 7 == 0) return 92;  // bottom row
      return hover + 1;
    default:
      return hover;
  }
}

BOOL CColorPickerDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  m_pFont = new CFont;
  LOGFONTW lf = {};
  lf.lfHeight = 15;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = FF_SWISS;
  lstrcpynW(lf.lfFaceName, L"Tahoma", LF_FACESIZE);
  m_pFont->CreateFontIndirect(&lf);

  HDC screen = ::GetDC(nullptr);
  int dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // 15 points at the screen's vertical DPI, never under 18 pixels: at 96 DPI, 15 * 72 / 96 = 11,
  // so 18 is used.
  m_nEntryHeight = std::max(18, dpiY > 0 ? 15 * 72 / dpiY : 0);

  // Transparency starts highlighted when requested; otherwise the first cell matching m_color, or
  // Other Color when none matches.
  m_nHover = 0;
  if (!m_transparent) {
    m_nHover = kOtherEntry;
    for (int i = kFirstCell; i <= kLastCell; ++i) {
      if (GetColorAt(i) == m_color) {
        m_nHover = i;
        break;
      }
    }
  }
  PlaceWindow();
  ::SetCapture(m_hWnd);
  return TRUE;
}

void CColorPickerDlg::PlaceWindow() {
  // 234 is 13 cells of 18 pixels and 126 is 7 rows of 18, plus the margins and frame; one entry
  // height is added for Other and one more for Transparency.
  int width = 3 * ::GetSystemMetrics(SM_CXEDGE) + 4 + 234;
  int height = 3 * ::GetSystemMetrics(SM_CYEDGE) + 4 + 126 + m_nEntryHeight;
  if (m_bShowTransparency) height += m_nEntryHeight;
  const CRect a(m_anchor);
  CRect screen;
  ::GetClientRect(::GetDesktopWindow(), &screen);
  CRect w(a.left, a.bottom, a.left + width, a.bottom + height);
  // Starts below the anchor and shifts up, right or left to stay on the desktop's client area.
  if (w.bottom > screen.bottom) {
    int bottom = a.top > screen.bottom ? screen.bottom : a.top;
    w.OffsetRect(0, bottom - w.bottom);
  }
  if (w.right > screen.right) {
    if (a.left > screen.right) {
      w.OffsetRect(screen.right - w.right, 0);
    } else {
      w.OffsetRect(a.left - w.right, -a.Height());
    }
  }
  if (w.top < screen.top) {
    int top = a.bottom < screen.top ? screen.top : a.bottom;
    w.OffsetRect(0, top - w.top);
  }
  if (w.left < screen.left) {
    if (a.right < screen.left) {
      w.OffsetRect(screen.left - w.left, 0);
    } else {
      w.OffsetRect(a.right - w.left, -a.Height());
    }
  }
  MoveWindow(w.left, w.top, w.Width(), w.Height(), TRUE);
}

BOOL CColorPickerDlg::DestroyWindow() {
  if (m_hWnd != nullptr && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  // Nulled after deletion so the destructor's delete of the same pointer does nothing.
  delete m_pFont;
  m_pFont = nullptr;
  return CDialogEx::DestroyWindow();
}

int CColorPickerDlg::EntryAt(CPoint point) const {
  auto holds = [this, point](int i) { return CRect(GetCellRect(i)).PtInRect(point); };
  // Transparency is tested only when shown, since index 0 otherwise has no place on screen.
  if (m_bShowTransparency && holds(kTransparencyEntry)) return kTransparencyEntry;
  for (int i = kFirstCell; i <= kLastCell; ++i) {
    if (holds(i)) return i;
  }
  return holds(kOtherEntry) ? kOtherEntry : -1;
}

void CColorPickerDlg::SetHover(int index) {
  if (index == m_nHover) return;
  CRect old(GetCellRect(m_nHover));
  m_nHover = index;
  InvalidateRect(&old, TRUE);
  CRect now(GetCellRect(index));
  InvalidateRect(&now, TRUE);
}

void CColorPickerDlg::OnMouseMove(UINT, CPoint point) {
  // Takes the capture back whenever it is not held, so outside clicks keep arriving.
  if (::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  CRect client;
  GetClientRect(&client);
  // Points outside the window, which arrive through the capture, leave the highlight unchanged.
  if (!client.PtInRect(point)) return;
  int entry = EntryAt(point);
  if (entry < 0 || entry == m_nHover) return;
  CRect both;
  // One invalidation covers both the old and the new highlight.
  both.UnionRect(GetCellRect(m_nHover), GetCellRect(entry));
  m_nHover = entry;
  InvalidateRect(&both, TRUE);
}

bool CColorPickerDlg::IsOutside(CPoint point, CPoint* screen) const {
  *screen = point;
  ClientToScreen(screen);
  CRect window;
  GetWindowRect(&window);
  return !window.PtInRect(*screen);
}

void CColorPickerDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CPoint screen;
  // The point arrives in client coordinates through the capture; a click outside the window
  // cancels and reports the screen position.
  if (IsOutside(point, &screen)) {
    EndDialog(IDCANCEL);
    if (m_pNotifyWnd != nullptr && m_pNotifyWnd->m_hWnd != nullptr) {
      m_pNotifyWnd->SendMessage(WM_COLORPICKER_OUTSIDECLICK, static_cast<WPARAM>(screen.x), screen.y);
    }
    return;
  }
  int entry = EntryAt(point);
  // Only a click on the highlighted entry commits; others fall through to the base handler.
  if (entry < 0 || entry != m_nHover) {
    CDialogEx::OnLButtonDown(nFlags, point);
    return;
  }
  // Covers Transparency and every grid cell; picking Transparency reports white together with
  // m_transparent set to 1.
  if (entry <= kLastCell) {
    m_color = GetColorAt(entry);
    m_transparent = entry == kTransparencyEntry ? 1 : 0;
    EndDialog(IDOK);
    return;
  }
  // Other Color: cancelling the system dialog cancels the picker as well.
  CColorDialog dlg(m_color, CC_FULLOPEN, this);
  if (dlg.DoModal() == IDOK) {
    m_color = dlg.GetColor();
    m_transparent = 0;
    EndDialog(IDOK);
  } else {
    EndDialog(IDCANCEL);
  }
}

void CColorPickerDlg::OnRButtonDown(UINT nFlags, CPoint point) {
  CPoint screen;
  if (IsOutside(point, &screen)) {
    EndDialog(IDCANCEL);
    return;
  }
  CDialogEx::OnRButtonDown(nFlags, point);
}

BOOL CColorPickerDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    UINT key = static_cast<UINT>(pMsg->wParam);
    // Space commits like Enter, and the key still goes on to the base handler afterwards.
    if (key == VK_SPACE) {
      OnOK();
    } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
      SetHover(NextHoverIndex(m_nHover, key, m_bShowTransparency));
    }
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CColorPickerDlg::OnOK() {
  // Commits by faking a click at the centre of the highlighted entry, which always passes the
  // check for m_nHover in OnLButtonDown.
  CRect rc(GetCellRect(m_nHover));
  OnLButtonDown(0, CPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
}

void CColorPickerDlg::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE) {
    EndDialog(IDCANCEL);
    return;
  }
  CDialogEx::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CColorPickerDlg::OnPaint() {
  CPaintDC dc(this);
  HDC hdc = dc;
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  ::SetTextColor(hdc, RGB(0, 0, 0));
  ::SetBkMode(hdc, TRANSPARENT);
  HGDIOBJ oldFont = ::SelectObject(hdc, m_pFont ? m_pFont->m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
  HBRUSH hoverBrush = ::CreateSolidBrush(kHoverFill);
  LOGBRUSH lb = {BS_SOLID, kSwatchPen, 0};
  HPEN swatchPen = ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &lb, 0, nullptr);

  auto swatch = [hdc](const RECT& r, COLORREF fill) {
    HBRUSH b = ::CreateSolidBrush(fill);
    HGDIOBJ old = ::SelectObject(hdc, b);
    ::Rectangle(hdc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(hdc, old);
    ::DeleteObject(b);
  };
  auto label = [hdc](RECT r, UINT id) {
    CString text = GetLangString("Quandor", id);
    ::DrawTextW(hdc, text, text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  };

  if (m_bShowTransparency) {
    RECT entry = GetCellRect(kTransparencyEntry);
    if (m_nHover == kTransparencyEntry) ::FillRect(hdc, &entry, hoverBrush);
    label(entry, kIdsTransparency);
    RECT s = GetSwatchRect(kTransparencyEntry);
    swatch(s, RGB(255, 255, 255));
    // Marks the transparency swatch with a thick red diagonal, then redraws its frame with the
    // swatch pen and a hollow brush so the frame sits over the line.
    LOGBRUSH red = {BS_SOLID, RGB(255, 0, 0), 0};
    HPEN slash = ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, &red, 0, nullptr);
    HGDIOBJ oldPen = ::SelectObject(hdc, slash);
    ::MoveToEx(hdc, s.left + 1, s.bottom - 2, nullptr);
    ::LineTo(hdc, s.right - 3, s.top + 2);
    ::SelectObject(hdc, swatchPen);
    HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(HOLLOW_BRUSH));
    ::Rectangle(hdc, s.left, s.top, s.right, s.bottom);
    ::SelectObject(hdc, oldBrush);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(slash);
  }
  RECT other = GetCellRect(kOtherEntry);
  if (m_nHover == kOtherEntry) ::FillRect(hdc, &other, hoverBrush);
  label(other, kIdsOtherColor);

  // Every grid swatch and the Other swatch are outlined with the swatch pen, filled by the brush
  // in the swatch lambda.
  HGDIOBJ oldPen = ::SelectObject(hdc, swatchPen);
  for (int i = kFirstCell; i <= kLastCell; ++i) {
    if (i == m_nHover) {
      RECT cell = GetCellRect(i);
      ::FillRect(hdc, &cell, hoverBrush);
    }
    swatch(GetSwatchRect(i), GetColorAt(i));
  }
  swatch(GetSwatchRect(kOtherEntry), m_color);
  ::SelectObject(hdc, oldPen);
  ::SelectObject(hdc, oldFont);
  ::DeleteObject(swatchPen);
  ::DeleteObject(hoverBrush);
}
