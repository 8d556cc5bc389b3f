/*
 * Paints a combo box's frame itself into an off-screen bitmap, draws its owner-drawn items, and
 * hooks the drop-down list and edit child with shared window procedures that route their input
 * back to the combo through a process-wide HWND map that InitSubclass fills. A 50 ms timer started
 * by mouse movement polls the cursor and sets the hover and button-hover flags that OnPaint reads
 * to pick colours. Reflected notifications keep m_currentText up to date and post selection
 * messages to the parent, and DrawItem posts the highlighted list item. The hooks only reach a
 * combo once InitSubclass has mapped its child windows.
 */
#include "ui/MyComboBox.h"

#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>

#include "classlib/CMap.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"

IMPLEMENT_DYNAMIC(CMyComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CMyComboBox, CComboBox)
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_TIMER()
  ON_MESSAGE(WM_MYCOMBO_LISTINPUT, &CMyComboBox::OnListInput)
  ON_MESSAGE(WM_MYCOMBO_EDITNOTIFY, &CMyComboBox::OnEditNotify)
  ON_MESSAGE(WM_MYCOMBO_EDITENTER, &CMyComboBox::OnEditEnter)
  ON_CONTROL_REFLECT(CBN_DROPDOWN, &CMyComboBox::OnDropDown)
  ON_CONTROL_REFLECT(CBN_SELCHANGE, &CMyComboBox::OnSelChange)
  ON_CONTROL_REFLECT(CBN_KILLFOCUS, &CMyComboBox::OnKillFocusReflect)
END_MESSAGE_MAP()

namespace {
const UINT_PTR kHoverTimer = 1;

// List to combo, combo to list, edit to combo; entries stay for the life of the process.
CMap<HWND, HWND, HWND, HWND>& WindowMap() {
  // A function-local static, built on first use; a combo's own key ends up holding its list when
  // it has one, because InitSubclass writes the list entry after the edit entry.
  static CMap<HWND, HWND, HWND, HWND> map;
  return map;
}
// Saved from the first list and the first edit subclassed; every later list or edit is passed on
// to that same procedure.
WNDPROC g_prevListProc = nullptr;
WNDPROC g_prevEditProc = nullptr;

HWND ComboOf(HWND hWnd) {
  HWND combo = nullptr;
  // Windows that are not in the map give null, and the hooks then only pass their messages on.
  return WindowMap().Lookup(hWnd, combo) ? combo : nullptr;
}

// Replaces a window's procedure, keeping the class procedure it had (once per class).
void Subclass(HWND hWnd, WNDPROC proc, WNDPROC& saved) {
  WNDPROC old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
  // A window already hooked is skipped, so saved can never become the hook itself, which would
  // make the hook call itself.
  if (old == proc) return;
  if (saved == nullptr) saved = old;
  ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}
}  // namespace

CMyComboBox::CMyComboBox() = default;

CMyComboBox::~CMyComboBox() = default;

LRESULT CALLBACK CMyComboBox::ListProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = ComboOf(hWnd);
  // Move coordinates are sign-extended out of the packed lParam; OnListInput answers 0 to anything
  // but -1, so these only inform the combo.
  if (combo != nullptr && message == WM_MOUSEMOVE) {
    ::SendMessageW(combo, WM_MYCOMBO_LISTINPUT, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                   static_cast<short>(HIWORD(lParam)));
  } else if (combo != nullptr && message == WM_LBUTTONDOWN) {
    ::SendMessageW(combo, WM_PAINT, 0, 0);
    // An answer of 1 returns before the list's own procedure runs, so the list never handles the
    // press; OnListInput gives 1 when delete marks are on or the selected item's data is negative.
    if (::SendMessageW(combo, WM_MYCOMBO_LISTINPUT, static_cast<WPARAM>(-1), lParam) == 1) return 0;
  }
  return ::CallWindowProcW(g_prevListProc, hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CMyComboBox::EditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_MOUSEMOVE) {
    HWND combo = ComboOf(hWnd);
    // Posted, so the combo handles it after the edit has finished its own processing of the
    // message.
    if (combo != nullptr) ::PostMessageW(combo, WM_MYCOMBO_EDITNOTIFY, message, lParam);
  }
  // Enter with the list closed takes the typed value (with the list open the list takes it).
  if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_RETURN) {
    HWND combo = ComboOf(hWnd);
    if (combo != nullptr && !::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
      // Both the key-down and the character of Enter are swallowed, but only the key-down
      // notifies, so one press yields one WM_MYCOMBO_EDITENTER.
      if (message == WM_KEYDOWN) ::SendMessageW(combo, WM_MYCOMBO_EDITENTER, 0, 0);
      return 0;
    }
  }
  return ::CallWindowProcW(g_prevEditProc, hWnd, message, wParam, lParam);
}

void CMyComboBox::PreSubclassWindow() {
  CComboBox::PreSubclassWindow();
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = 500;  // the size every Windows version accepts (without the padded border)
  // On failure m_font stays empty, and the painting code falls back to DEFAULT_GUI_FONT.
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0)) return;
  LOGFONTW lf = {};
  // Only height and face come from the caption font; the weight is forced to normal.
  lf.lfHeight = ncm.lfCaptionFont.lfHeight;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, ncm.lfCaptionFont.lfFaceName, LF_FACESIZE);
  if (m_font.CreateFontIndirect(&lf)) SetFont(&m_font, TRUE);
}

void CMyComboBox::InitSubclass() {
  COMBOBOXINFO info = {};
  info.cbSize = sizeof(info);
  GetComboBoxInfo(&info);
  m_buttonRect = info.rcButton;
  m_itemRect = info.rcItem;
  // The low two style bits hold the type: CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST.
  DWORD type = GetStyle() & 3;
  if (type != CBS_SIMPLE && info.hwndList != nullptr) Subclass(info.hwndList, &ListProc, g_prevListProc);
  if (type == CBS_DROPDOWNLIST) m_bListStyle = TRUE;
  if (type == CBS_DROPDOWN) {
    // The edit is taken to be the combo's first child window.
    HWND edit = ::GetWindow(m_hWnd, GW_CHILD);
    if (edit != nullptr) {
      Subclass(edit, &EditProc, g_prevEditProc);
      WindowMap().SetAt(edit, m_hWnd);
      WindowMap().SetAt(m_hWnd, edit);
    }
  }
  if (info.hwndList != nullptr) {
    WindowMap().SetAt(info.hwndList, m_hWnd);
    WindowMap().SetAt(m_hWnd, info.hwndList);
  }
  // Index -1 sets the height of the selection field to 24; list items get 30 from MeasureItem.
  SetItemHeight(-1, 24);
  // The new field height moves the button and the field: paint where they now are.
  if (GetComboBoxInfo(&info)) {
    m_buttonRect = info.rcButton;
    m_itemRect = info.rcItem;
  }
}

void CMyComboBox::UpdateFrameRects() {
  COMBOBOXINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(&info)) return;
  m_buttonRect = info.rcButton;
  m_itemRect = info.rcItem;
  Invalidate(TRUE);
}

int CMyComboBox::SetCurSelRedraw(int nIndex) {
  int r = SetCurSel(nIndex);
  Invalidate(TRUE);
  return r;
}

void CMyComboBox::SetBackground(HBITMAP hBitmap, int nAlpha) {
  m_hBackground = hBitmap;
  m_nAlpha = nAlpha;
  Invalidate(TRUE);
}

// Every item is 30 pixels high, whatever its text.
void CMyComboBox::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = 30; }

int CMyComboBox::CompareItem(LPCOMPAREITEMSTRUCT cis) {
  const wchar_t* a = reinterpret_cast<const wchar_t*>(cis->itemData1);
  const wchar_t* b = reinterpret_cast<const wchar_t*>(cis->itemData2);
  // Item data is read as wide strings, null as empty, and the result is reduced to -1, 0 or 1.
  int r = ::StrCmpW(a ? a : L"", b ? b : L"");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void CMyComboBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  // itemID is -1 when there is no item to draw, so nothing is drawn.
  if (dis->itemID == static_cast<UINT>(-1)) return;
  if (dis->itemState & ODS_COMBOBOXEDIT) {
    // The closed field belongs to the control's own painting (some systems draw it at once on a
    // selection change): paint it that way, and report no hot item for it.
    Invalidate(FALSE);
    return;
  }
  HDC hdc = dis->hDC;
  int index = static_cast<int>(dis->itemID);
  // Item data is read as a signed int; a negative value marks the item: white when selected, red
  // otherwise.
  int data = static_cast<int>(static_cast<INT_PTR>(GetItemData(index)));
  CRect rc(dis->rcItem);
  CRect textRect = rc;
  if (dis->itemState & ODS_SELECTED) {
    // The mark is the rightmost 20 pixels of the highlighted row, for example 180..200 on a row
    // from 0 to 200, and stays recorded for GetDeleteMarkRect.
    m_deleteMarkRect.SetRect(rc.right - 20, rc.top, rc.right, rc.bottom);
    CDC dc;
    // Attach and Detach borrow the system's DC without the CDC owning it; Detach runs before the
    // CDC is destroyed.
    dc.Attach(hdc);
    dc.FillSolidRect(&rc, data < 0 ? RGB(0xFF, 0xFF, 0xFF) : RGB(0xEE, 0xEE, 0xEE));
    if (m_bDeleteMarks) {
      dc.FillSolidRect(&m_deleteMarkRect, 0x2311E7);
      CRect cross = m_deleteMarkRect;
      // On a 20 by 30 mark the 5-pixel inset leaves a 10 by 20 box for the cross.
      cross.DeflateRect(5, 5);
      HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
      HGDIOBJ old = ::SelectObject(hdc, pen);
      ::MoveToEx(hdc, cross.left, cross.top, nullptr);
      ::LineTo(hdc, cross.right, cross.bottom);
      ::MoveToEx(hdc, cross.right, cross.top, nullptr);
      ::LineTo(hdc, cross.left, cross.bottom);
      ::SelectObject(hdc, old);
      ::DeleteObject(pen);
      // The text stops where the mark begins.
      textRect.right = m_deleteMarkRect.left;
    }
    dc.Detach();
    CWnd* parent = GetParent();
    // The parent receives the control id and the index of the row drawn as selected.
    if (parent != nullptr) parent->PostMessage(WM_MYCOMBO_HOTITEM, static_cast<WPARAM>(GetDlgCtrlID()), index);
  } else {
    CDC dc;
    dc.Attach(hdc);
    dc.FillSolidRect(&rc, data < 0 ? RGB(0xFF, 0, 0) : RGB(0xFF, 0xFF, 0xFF));
    dc.Detach();
  }
  CString text;
  GetLBText(index, text);
  // m_font is empty when PreSubclassWindow could not create it, so the stock GUI font is used
  // instead.
  HGDIOBJ oldFont = ::SelectObject(hdc, m_font.m_hObject ? m_font.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
  COLORREF oldColor = ::SetTextColor(hdc, RGB(0, 0, 0));
  int oldMode = ::SetBkMode(hdc, TRANSPARENT);
  textRect.left += 2;
  ::DrawTextW(hdc, text, text.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER);
  ::SetBkMode(hdc, oldMode);
  ::SetTextColor(hdc, oldColor);
  ::SelectObject(hdc, oldFont);
}

LRESULT CMyComboBox::OnListInput(WPARAM wParam, LPARAM) {
  // Only presses, which ListProc sends as -1, can be swallowed.
  if (static_cast<int>(wParam) != -1) return 0;
  if (m_bDeleteMarks) return 1;
  int sel = GetCurSel();
  return (sel != CB_ERR && static_cast<int>(static_cast<INT_PTR>(GetItemData(sel))) < 0) ? 1 : 0;
}

LRESULT CMyComboBox::OnEditNotify(WPARAM wParam, LPARAM) {
  if (wParam == WM_SETFOCUS) {
    m_bEditFocused = TRUE;
  } else if (wParam == WM_KILLFOCUS) {
    m_bEditFocused = FALSE;
  } else if (wParam == WM_MOUSEMOVE && !m_bHover) {
    // The same timer as OnMouseMove, so moving over the edit also starts hover polling.
    SetTimer(kHoverTimer, 50);
  }
  return 0;
}

LRESULT CMyComboBox::OnEditEnter(WPARAM, LPARAM) {
  CString text;
  GetWindowText(text);
  // Surrounding blanks are dropped, and an empty field does nothing.
  text.Trim();
  if (text.IsEmpty()) return 0;
  // CB_FINDSTRINGEXACT compares whole item texts without regard to case.
  int index = FindStringExact(-1, text);
  if (index != CB_ERR) {
    SetCurSel(index);
    // SetCurSel sends no CBN_SELCHANGE, so the handler is called directly to update m_currentText
    // and tell the parent.
    OnSelChange();
    return 0;
  }
  m_currentText = text;
  // lParam 1 tells the parent the text matched no item; the selection is unchanged.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_MYCOMBO_SELCHANGE, static_cast<WPARAM>(GetDlgCtrlID()), 1);
  return 0;
}

void CMyComboBox::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bHover) SetTimer(kHoverTimer, 50);
  CComboBox::OnMouseMove(nFlags, point);
}

void CMyComboBox::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kHoverTimer) {
    CComboBox::OnTimer(nIDEvent);
    return;
  }
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect window;
  // The window rectangle is in screen coordinates, like the cursor from GetCursorPos.
  GetWindowRect(&window);
  if (window.PtInRect(cursor)) {
    ScreenToClient(&cursor);
    // Button hover is only set here and cleared only when the cursor leaves the whole window.
    if (!m_bButtonHover && m_buttonRect.PtInRect(cursor)) {
      m_bButtonHover = TRUE;
      InvalidateRect(&m_buttonRect);
    }
    if (!m_bHover) {
      m_bHover = TRUE;
      Invalidate();
    }
    return;
  }
  // While the list is open, the hover flags stay set so the frame keeps its open look.
  if (!GetDroppedState()) {
    m_bHover = FALSE;
    m_bButtonHover = FALSE;
    Invalidate();
  }
  // If the cursor leaves while the list is open, m_bHover stays TRUE and polling continues until
  // the list closes.
  if (!m_bHover) KillTimer(kHoverTimer);
}

void CMyComboBox::OnDropDown() {
  CClientDC dc(this);
  // Items are measured with the same font DrawItem uses.
  HGDIOBJ oldFont = ::SelectObject(dc, m_font.m_hObject ? m_font.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CString text;
    GetLBText(i, text);
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  ::SelectObject(dc, oldFont);
  // Width is the widest text plus 25, at least 35: an empty list gives 35, a widest text of 120
  // gives 145.
  SetDroppedWidth(static_cast<UINT>(std::max(widest, 10) + 25));
}

void CMyComboBox::OnSelChange() {
  int sel = GetCurSel();
  if (sel == CB_ERR) {
    m_currentText.Empty();
  } else {
    GetLBText(sel, m_currentText);
  }
  CWnd* parent = GetParent();
  // The parent gets the control id and lParam 0.
  if (parent != nullptr) parent->PostMessage(WM_MYCOMBO_SELCHANGE, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CMyComboBox::OnKillFocusReflect() {
  GetWindowText(m_currentText);
  // FindString matches items that begin with the text, case-insensitively, so "ab" is not added
  // while "abc" exists.
  if (!m_currentText.IsEmpty() && FindString(-1, m_currentText) == CB_ERR) AddString(m_currentText);
}

void CMyComboBox::PaintBorder(HDC hdc, const CRect& r, COLORREF border) {
  CSkinImageCache::Instance();  // GDI+ runs while the cache lives
  Gdiplus::Graphics g(hdc);
  g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  Gdiplus::GraphicsPath path;
  // d is the arc diameter; each corner is a quarter arc inside a 10 by 10 square, joined by
  // straight edges.
  const INT d = 10;  // corner radius 5
  const INT l = r.left, t = r.top, rt = r.right, b = r.bottom;
  path.AddArc(l, t, d, d, 180, 90);
  path.AddLine(l + d / 2, t, rt - d / 2, t);
  path.AddArc(rt - d, t, d, d, 270, 90);
  path.AddLine(rt, t + d / 2, rt, b - d / 2);
  path.AddArc(rt - d, b - d, d, d, 0, 90);
  path.AddLine(rt - d / 2, b, l + d / 2, b);
  path.AddArc(l, b - d, d, d, 90, 90);
  path.CloseFigure();
  // The border is fully opaque.
  Gdiplus::Pen pen(Gdiplus::Color(255, GetRValue(border), GetGValue(border), GetBValue(border)), 1.0f);
  g.DrawPath(&pen, &path);
}

void CMyComboBox::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  // Everything is drawn into mem first, then copied or blended to the screen in one step.
  CMemoryDC mem(paint, client.Width(), client.Height());
  CDC dc;
  dc.Attach(mem);
  dc.FillSolidRect(&client, RGB(0xFF, 0xFF, 0xFF));

  BOOL enabled = IsWindowEnabled();
  BOOL open = GetDroppedState();
  COLORREF fill, text, border;
  bool buttonFrame = false;
  // While hovered or open, the border is dark only for an editable combo whose field has no focus;
  // otherwise it is light grey.
  if (enabled && (m_bHover || open)) {
    fill = RGB(0xEE, 0xEE, 0xEE);
    text = RGB(0, 0, 0);
    border = (m_bListStyle || m_bEditFocused || open) ? RGB(0xD5, 0xD5, 0xD5) : RGB(0x17, 0x17, 0x17);
    // Only the editable style frames its button on hover.
    buttonFrame = m_bButtonHover && !m_bListStyle;
  } else if (enabled) {
    fill = RGB(0xEE, 0xEE, 0xEE);
    border = RGB(0xEE, 0xEE, 0xEE);
    text = RGB(0, 0, 0);
  } else {
    fill = RGB(0xCC, 0xCC, 0xCC);
    border = RGB(0xBF, 0xBF, 0xBF);
    text = RGB(0x7D, 0x6D, 0x6D);
  }

  CRect inner = client;
  inner.DeflateRect(1, 1);
  if (m_bListStyle) {
    dc.FillSolidRect(&inner, fill);
  } else {
    // The edit child draws its own field.
    int saved = ::SaveDC(mem);
    ::ExcludeClipRect(mem, m_itemRect.left, m_itemRect.top, m_itemRect.right, m_itemRect.bottom);
    // A disabled editable combo fills its frame white instead of grey.
    dc.FillSolidRect(&inner, enabled ? fill : RGB(0xFF, 0xFF, 0xFF));
    ::RestoreDC(mem, saved);
  }
  if (buttonFrame) {
    HBRUSH frame = ::CreateSolidBrush(RGB(0xD5, 0xD5, 0xD5));
    ::FrameRect(mem, &m_buttonRect, frame);
    ::DeleteObject(frame);
  }
  // The field text is drawn here only for the list style or when disabled, with the placeholder
  // when the text is empty.
  if (m_bListStyle || !enabled) {
    CString label;
    GetWindowText(label);
    if (label.IsEmpty()) label = m_placeholder;
    HGDIOBJ oldFont = ::SelectObject(mem, m_font.m_hObject ? m_font.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetTextColor(mem, text);
    ::SetBkMode(mem, TRANSPARENT);
    CRect textRect = m_itemRect;
    textRect.left += 1;
    ::DrawTextW(mem, label, label.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER);
    ::SelectObject(mem, oldFont);
  }
  // The chevron, one pixel per step: down to the middle, then up.
  int bw = m_buttonRect.Width(), bh = m_buttonRect.Height();
  // For a 17 by 20 button, dx is 3 and dy is 7; the down stroke covers left+4 to left+7, and the
  // up stroke covers left+8 to left+13.
  int dx = (bw - 8) / 2 - 1, dy = (bh - 4) / 2 - 1;
  int x0 = m_buttonRect.left + dx, y0 = m_buttonRect.top + dy;
  int xm = m_buttonRect.left + bw / 2, x1 = m_buttonRect.right - dx;
  int x = x0 + 1, y = y0 + 1;
  for (; x < xm; ++x, ++y) ::SetPixel(mem, x, y, RGB(0x56, 0x56, 0x56));
  for (; x < x1; ++x, --y) ::SetPixel(mem, x, y, RGB(0x56, 0x56, 0x56));
  PaintBorder(mem, inner, border);

  CWnd* parent = GetParent();
  // Alpha above 10 blends the control translucently; otherwise it is copied opaque.
  if (m_nAlpha > 10 && parent != nullptr) {
    if (m_hBackground != nullptr) {
      CRect window;
      GetWindowRect(&window);
      // Converted to the parent's client coordinates, the window position is where the background
      // bitmap is read.
      parent->ScreenToClient(&window);
      HDC bg = ::CreateCompatibleDC(paint);
      HGDIOBJ oldBg = ::SelectObject(bg, m_hBackground);
      ::BitBlt(paint, 0, 0, client.Width(), client.Height(), bg, window.left, window.top, SRCCOPY);
      ::SelectObject(bg, oldBg);
      ::DeleteDC(bg);
    }
    // The constant alpha is clamped to 255; AlphaFormat 0 ignores any per-pixel alpha.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(m_nAlpha > 255 ? 255 : m_nAlpha), 0};
    ::AlphaBlend(paint, 0, 0, client.Width(), client.Height(), mem, 0, 0, client.Width(), client.Height(), blend);
  } else {
    paint.FillSolidRect(&client, RGB(0xFF, 0xFF, 0xFF));
    // The white fill is fully covered by the copy of the whole bitmap.
    mem.CopyTo(paint);
  }
  // The CDC lets go of mem's DC, which CMemoryDC frees itself.
  dc.Detach();
}
