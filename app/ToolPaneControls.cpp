/*
 * Draws and drives the pane's skinned widgets: tool buttons with coloured rounded backgrounds, a
 * grey find field, and three boxes that each pair a widget with a real edit control created in the
 * host window. Each box's Init creates its edit and links the edit back to the box. Measure gives
 * the edit the widget font and sizes the widget from sample text, and SetRect moves the edit to
 * match the widget's rectangle. The edit subclasses filter keystrokes and turn Enter into the
 * box's action: a WM_COMMAND for the find box, a go-to-page message for the page box. The fit-mode
 * and zoom buttons open a resource menu on release and pass the chosen command on.
 */
#include "app/ToolPaneControls.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "resources/resource.h"

namespace {

// Extent of a text in a font on a window's device context.
CSize TextExtentOn(CWnd* pWnd, CFont* pFont, const CString& text) {
  CSize size(0, 0);
  // Returns 0 by 0 when there is no window to measure on; the font is selected only when it has a
  // handle, and the old one is put back before the DC is released.
  if (pWnd == nullptr || pWnd->m_hWnd == nullptr) return size;
  HDC dc = ::GetDC(pWnd->m_hWnd);
  HGDIOBJ old = pFont && pFont->m_hObject ? ::SelectObject(dc, pFont->m_hObject) : nullptr;
  ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(pWnd->m_hWnd, dc);
  return size;
}

// Commands go to the widget's own target when set, else to the main window.
CWnd* TargetOr(CWnd* target) { return target != nullptr ? target : AfxGetMainWnd(); }

CString EditText(const CEdit& edit) {
  CString text;
  if (edit.m_hWnd != nullptr) edit.GetWindowText(text);
  return text;
}

// The edit's rectangle in its parent's client coordinates.
CRect EditRectInHost(const CEdit& edit) {
  CRect rc;
  if (edit.m_hWnd == nullptr) return rc;
  edit.GetWindowRect(&rc);
  ::MapWindowPoints(nullptr, ::GetParent(edit.m_hWnd), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// Draws a 1-pixel black line along the edit's bottom edge, 2 pixels longer on each side; nothing
// is drawn for a hidden or uncreated edit.
void DrawUnderline(CDC* pDC, const CEdit& edit) {
  if (pDC == nullptr || edit.m_hWnd == nullptr || !edit.IsWindowVisible()) return;
  CRect rc = EditRectInHost(edit);
  HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, pen);
  ::MoveToEx(pDC->m_hDC, rc.left - 2, rc.bottom, nullptr);
  ::LineTo(pDC->m_hDC, rc.right + 2, rc.bottom);
  ::SelectObject(pDC->m_hDC, old);
  ::DeleteObject(pen);
}

// Places the caret after the last character, with nothing selected.
void CaretToEnd(CEdit& edit) {
  int end = edit.GetWindowTextLength();
  edit.SetSel(end, end);
}

}  // namespace

void AddRoundedRect(Gdiplus::GraphicsPath* pPath, const CRect& rect, float k) {
  float x = static_cast<float>(rect.left), y = static_cast<float>(rect.top);
  float w = static_cast<float>(rect.Width()), h = static_cast<float>(rect.Height());
  // Corner radii come from the size. A 100 by 40 rectangle with k = 4.3 gets rx ≈ 11.6 and ry ≈
  // 4.7, which are kept apart because they differ by less than 10. At 200 by 40, rx ≈ 23.3, so
  // both become 4.7 and the corners are circular.
  float rx = w / k / 2.0f, ry = h / k / 2.0f;
  if (std::fabs(rx - ry) > 10.0f) rx = ry = std::min(rx, ry);
  // The outline is traced clockwise from the top edge. Each arc sweeps 90 degrees in a box of 2rx
  // by 2ry, starting at 270 (top-right), 0 (bottom-right), 90 (bottom-left) and 180 (top-left).
  pPath->AddLine(x + rx, y, x + w - rx, y);
  pPath->AddArc(x + w - 2 * rx, y, 2 * rx, 2 * ry, 270.0f, 90.0f);
  pPath->AddLine(x + w, y + ry, x + w, y + h - ry);
  pPath->AddArc(x + w - 2 * rx, y + h - 2 * ry, 2 * rx, 2 * ry, 0.0f, 90.0f);
  pPath->AddLine(x + w - rx, y + h, x + rx, y + h);
  pPath->AddArc(x, y + h - 2 * ry, 2 * rx, 2 * ry, 90.0f, 90.0f);
  pPath->AddLine(x, y + h - ry, x, y + ry);
  pPath->AddArc(x, y, 2 * rx, 2 * ry, 180.0f, 90.0f);
  pPath->CloseFigure();
}

void FillRoundedRect(Gdiplus::Graphics* pGraphics, const CRect& rect, float k, const Gdiplus::Color& color) {
  if (pGraphics == nullptr || rect.IsRectEmpty()) return;
  Gdiplus::GraphicsPath path;
  AddRoundedRect(&path, rect, k);
  // The 2-pixel outline straddles the path edge, so the shape comes out about a pixel larger all
  // round than the fill alone.
  Gdiplus::Pen pen(color, 2.0f);
  pGraphics->DrawPath(&pen, &path);
  Gdiplus::SolidBrush brush(color);
  pGraphics->FillPath(&brush, &path);
}

// ---- tool button -----------------------------------------------------------------------------------------

CToolButton::CToolButton() = default;
CToolButton::~CToolButton() { delete m_pPage; }

void CToolButton::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  // Separators and hidden buttons get no background, but the base Draw still runs for them.
  if (!m_bSeparator && m_bVisible) {
    bool chosen = true;
    Gdiplus::Color color;
    // Background colour by priority: blue for a checked button that owns a page, then hover, then
    // checked. The last two apply only when their background flag is set.
    if (m_pPage != nullptr && m_bChecked) {
      color = Gdiplus::Color(255, 41, 165, 255);
    } else if (m_bHoverBackground && m_bHover) {
      color = Gdiplus::Color(255, 231, 235, 239);
    } else if (m_bCheckedBackground && m_bChecked) {
      color = Gdiplus::Color(255, 220, 224, 230);
    } else {
      chosen = false;
    }
    // A press on a hover-background button replaces the chosen fill with a grey one shifted 2
    // pixels right and down.
    if (m_bPressed && m_bHoverBackground) {
      CRect pressed = m_rect;
      pressed.OffsetRect(2, 2);
      FillRoundedRect(pGraphics, pressed, 4.3f, Gdiplus::Color(255, 220, 224, 230));
    } else if (chosen) {
      FillRoundedRect(pGraphics, m_rect, 4.3f, color);
    }
  }
  CSkinWidget::Draw(pGraphics, pDC, pDevice);
}

void CToolButton::OnLButtonDown(CPoint point) {
  // A checked button swallows both clicks, so clicking an already selected tab does nothing;
  // CNavToggleButton skips this test.
  if (m_bChecked || !m_bVisible) return;
  CSkinWidget::OnLButtonDown(point);
}

void CToolButton::OnLButtonUp(CPoint point) {
  if (m_bChecked || !m_bVisible) return;
  CSkinWidget::OnLButtonUp(point);
}

// ---- boxes over an edit control --------------------------------------------------------------------

CEditBox::~CEditBox() {
  // The derived box's edit object is gone by now; its window is not.
  if (m_hEdit != nullptr && ::IsWindow(m_hEdit)) ::DestroyWindow(m_hEdit);
}

// The edit starts with an empty rectangle and child id 0; SetRect positions it later. Its handle
// is kept only when creation succeeds, so SetVisible and the destructor act only on a real window.
void CEditBox::CreateEdit(CEdit* pEdit, DWORD dwStyle) {
  m_pEditWnd = pEdit;
  if (pEdit->Create(WS_CHILD | WS_VISIBLE | dwStyle, CRect(0, 0, 0, 0), m_pHost, 0)) m_hEdit = pEdit->m_hWnd;
}

void CEditBox::SetVisible(BOOL bVisible) {
  m_bVisible = bVisible;
  // The edit is a separate child window, so it must be shown and hidden alongside the widget flag.
  if (m_hEdit != nullptr && ::IsWindow(m_hEdit)) ::ShowWindow(m_hEdit, bVisible ? SW_SHOW : SW_HIDE);
}

// ---- find group --------------------------------------------------------------------------------------

void CFindGroup::Layout() {
  CSkinWidgetGroup::Layout();
  CRect bounds = GetBounds();
  // After the base layout, the field grows left by a quarter of its height, 6 pixels at height 24.
  bounds.left -= bounds.Height() / 4;
  SetBounds(bounds, FALSE);
  if (CSkinWidget* box = FindById(ID_FIND_START)) {
    CRect rc = box->GetRect();
    // The find box is moved down by half the gap between its bottom and the field's: with the
    // field bottom at 30 and the box bottom at 26, it moves down 2.
    if (rc.bottom != bounds.bottom) {
      rc.OffsetRect(0, (bounds.bottom - rc.bottom) / 2);
      box->SetRect(rc);
    }
  }
}

void CFindGroup::DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  // When hidden, neither the field nor its children are drawn.
  if (!IsVisible()) return;
  if (pDC != nullptr) {
    CRect rc = GetBounds();
    // The field is drawn 1 pixel larger all round, with brush and pen in the same grey that the
    // unfocused find edit uses as its background.
    rc.InflateRect(1, 1);
    HBRUSH brush = ::CreateSolidBrush(RGB(237, 237, 237));
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(237, 237, 237));
    HGDIOBJ oldBrush = ::SelectObject(pDC->m_hDC, brush);
    HGDIOBJ oldPen = ::SelectObject(pDC->m_hDC, pen);
    ::RoundRect(pDC->m_hDC, rc.left, rc.top, rc.right, rc.bottom, 4, 4);
    ::SelectObject(pDC->m_hDC, oldBrush);
    ::SelectObject(pDC->m_hDC, oldPen);
    ::DeleteObject(brush);
    ::DeleteObject(pen);
  }
  CSkinWidgetGroup::DrawAll(pGraphics, pDC, pDevice);
}

// ---- find box -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFindEdit, CEdit)
  ON_WM_CHAR()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

BOOL CFindEdit::PreTranslateMessage(MSG* pMsg) {
  // Enter is caught before the multiline edit can insert a line break; the box commits the text,
  // and returning TRUE stops the message here.
  if (pMsg->message == WM_CHAR && pMsg->wParam == 13 && m_pBox != nullptr) {
    m_pBox->Commit();
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

void CFindEdit::OnChar(UINT, UINT, UINT) {
  // The default handler inserts the character first, so the length checked next includes it.
  Default();
  UpdateClearButton();
}

// The clear button shows while the box holds text, typed or set.
void CFindEdit::UpdateClearButton() {
  if (m_pClearButton == nullptr) return;
  m_pClearButton->SetVisible(GetWindowTextLength() > 0);
  if (CWnd* host = GetParent()) {
    CRect rc = m_pClearButton->GetRect();
    // The clear button is a widget drawn by the host, so the host repaints its area, 4 pixels
    // wider on each side.
    rc.InflateRect(4, 4);
    host->InvalidateRect(&rc);
  }
}

void CFindEdit::SetBackground(COLORREF color) {
  m_crBackground = color;
  // Dropping the brush makes CtlColor create one in the new colour on the next paint.
  m_brush.DeleteObject();
  Invalidate();
}

void CFindEdit::OnSetFocus(CWnd*) {
  Default();
  // The edit turns white while focused and returns to the field's grey when focus leaves.
  SetBackground(RGB(255, 255, 255));
}

void CFindEdit::OnKillFocus(CWnd*) {
  Default();
  SetBackground(RGB(237, 237, 237));
}

BOOL CFindEdit::OnEraseBkgnd(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, m_crBackground);
  return TRUE;
}

// Handles the reflected colour message: the edit paints its own text black on its background
// colour, and the brush is made once per colour.
HBRUSH CFindEdit::CtlColor(CDC* pDC, UINT) {
  ::SetBkColor(pDC->m_hDC, m_crBackground);
  ::SetBkMode(pDC->m_hDC, TRANSPARENT);
  ::SetTextColor(pDC->m_hDC, RGB(0, 0, 0));
  if (m_brush.m_hObject == nullptr) m_brush.CreateSolidBrush(m_crBackground);
  return m_brush;
}

void CFindBox::Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR iconPath,
                    int id) {
  CToolButton::Init(text, tooltip, rect, pHost, pTarget, iconPath, id);
  // Creates a multiline edit that fills the widget; m_pBox lets the edit commit through this box
  // on Enter.
  CreateEdit(&m_edit, ES_MULTILINE | ES_AUTOHSCROLL);
  m_edit.m_nCommandId = id;
  m_edit.m_pBox = this;
}

void CFindBox::Measure(int* pWidth, int* pHeight, BOOL) {
  // The edit takes the widget font before measuring; the width comes from a fixed sample text, not
  // from the current search text.
  if (m_edit.m_hWnd != nullptr) m_edit.SetFont(m_pFont, TRUE);
  CSize size = TextExtentOn(m_pHost, m_pFont, L"Input your text");
  *pWidth = size.cx;
  *pHeight = size.cy;
}

void CFindBox::SetRect(const CRect& rect) {
  m_rect = rect;
  // The edit covers the widget rectangle exactly; FALSE skips an immediate repaint.
  if (m_edit.m_hWnd != nullptr) m_edit.MoveWindow(&rect, FALSE);
}

void CFindBox::SetSearchText(const CString& text, BOOL bShow) {
  m_strSearch = text;
  // With bShow, the text also goes into the edit. SetWindowText does not pass through OnChar, so
  // the clear button is refreshed here.
  if (bShow && m_edit.m_hWnd != nullptr) {
    m_edit.SetWindowText(text);
    m_edit.UpdateClearButton();
  }
}

void CFindBox::Commit() {
  // The search text is stored before the command is sent, so a handler running inside the
  // synchronous SendMessage already sees it; the command id is the widget's own.
  m_strSearch = EditText(m_edit);
  CWnd* target = TargetOr(m_pTarget);
  if (target != nullptr && target->m_hWnd != nullptr) target->SendMessage(WM_COMMAND, static_cast<WPARAM>(m_nId), 0);
}

// ---- page-range box ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageRangeEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

BOOL CPageRangeEdit::PreTranslateMessage(MSG* pMsg) {
  // Enter is swallowed here, so it never reaches OnChar or the edit.
  if (pMsg->message == WM_CHAR && pMsg->wParam == 13) return TRUE;
  return CEdit::PreTranslateMessage(pMsg);
}

void CPageRangeEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == 0xFF0C) nChar = L',';  // the full-width comma of East Asian keyboards
  bool digit = nChar >= L'0' && nChar <= L'9';
  // Allows digits, backspace (8), Enter, comma, hyphen and dot; anything else is dropped.
  if (!digit && nChar != 8 && nChar != 13 && nChar != L',' && nChar != L'-' && nChar != L'.') return;
  if (nChar == L'-' || nChar == L',') {
    CString text = EditText(*this);
    // A separator cannot start the text or repeat the same separator at its end: after "3-",
    // another "-" is dropped but "," is accepted. The check looks at the text's last character,
    // not the one before the caret.
    if (text.IsEmpty() || text[text.GetLength() - 1] == static_cast<wchar_t>(nChar)) return;
  }
  // The default window procedure gets the possibly remapped character, so a full-width comma goes
  // in as ",".
  DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CPageRangeBox::Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget,
                         LPCWSTR iconPath, int id) {
  CToolButton::Init(text, tooltip, rect, pHost, pTarget, iconPath, id);
  CreateEdit(&m_edit, ES_CENTER | ES_AUTOHSCROLL);
  m_edit.m_nCommandId = id;
  m_edit.m_pBox = this;
  // The range edit starts hidden; CEditBox::SetVisible shows it with the widget.
  m_edit.ShowWindow(SW_HIDE);
}

void CPageRangeBox::Measure(int* pWidth, int* pHeight, BOOL) {
  if (m_edit.m_hWnd != nullptr) m_edit.SetFont(m_pFont, TRUE);
  CSize size = TextExtentOn(m_pHost, m_pFont, L"0123456789");
  *pWidth = size.cx;
  *pHeight = size.cy;
}

void CPageRangeBox::SetRect(const CRect& rect) {
  m_rect = rect;
  if (m_edit.m_hWnd == nullptr) return;
  // The edit sits 16 pixels below the widget's own rectangle, over its underline.
  CSize size = TextExtentOn(m_pHost, m_pFont, L"0123456789");
  // With the widget bottom at 40 and a text height of 16, the edit spans 40 to 56, below the
  // widget; its size is that of the ten-digit sample.
  m_edit.MoveWindow(rect.left + 4, rect.bottom - size.cy + 16, size.cx, size.cy, TRUE);
}

void CPageRangeBox::Draw(Gdiplus::Graphics*, CDC* pDC, IQndCore_WindowsDevice*) {
  // Draws only the underline; the base widget Draw is not called, so the box shows no icon or text
  // of its own.
  if (m_bVisible) DrawUnderline(pDC, m_edit);
}

void CPageRangeBox::GetRangeText(CString& text) const {
  text = EditText(m_edit);
  text.Trim(L'-');
  // For example, "-1-3,5-" trims to "1-3,5" and becomes "1-3,5,"; "1," stays as it is, and empty
  // text stays empty.
  if (!text.IsEmpty() && text.ReverseFind(L',') != text.GetLength() - 1) text += L",";
}

void CPageRangeBox::SetRangeText(const CString& text) {
  if (m_edit.m_hWnd == nullptr) return;
  int comma = text.ReverseFind(L',');
  // Text from GetRangeText, such as "1-3,5,", shows as "1-3,5". Whatever follows the last comma is
  // dropped, so "1-3,5" shows as "1-3".
  m_edit.SetWindowText(comma > 0 ? CString(text.Left(comma)) : text);
}

// ---- page box ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageNumberEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

BOOL CPageNumberEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_CHAR && pMsg->wParam == 13 && m_pBox != nullptr) {
    // Enter sends the clamped number as the page to go to; the edit text is left as typed.
    m_pBox->SendGoToPage(m_pBox->ClampedNumber(EditText(*this)));
    CaretToEnd(*this);
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

void CPageNumberEdit::OnChar(UINT nChar, UINT, UINT) {
  bool digit = nChar >= L'0' && nChar <= L'9';
  // Accepts digits, backspace and dot only; with no box linked, the character goes straight to the
  // edit.
  if (!digit && nChar != 8 && nChar != L'.') return;
  if (m_pBox == nullptr) {
    Default();
    return;
  }
  CString text = EditText(*this);
  // For backspace, the deletion happens first and then the remaining number decides. Above 99, the
  // box is updated and the main window is asked to lay the pane out for that value. SetPageInfo
  // rewrites the text from the integer, so the text left by the deletion is put back. Up to 99,
  // nothing more happens.
  if (nChar == 8) {
    Default();
    CString rest = EditText(*this);
    int value = _wtoi(rest);
    if (value > 99) {
      // The number needs less room now: the frame lays the pane out again.
      m_pBox->SetPageInfo(value, m_pBox->GetPageCount());
      if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_QND_RELAYOUT_PANE, value, value);
      SetWindowText(rest);
      CaretToEnd(*this);
    }
    return;
  }
  // The number as the character makes it: it takes the place of the selected digits (all of them
  // after Ctrl+A), else goes in at the caret.
  DWORD from = 0, to = 0;
  ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // Both selection ends are clamped to the text length, and the new character replaces the
  // selection: text "12" with the caret at 2 and "3" typed gives "123".
  int first = std::min(static_cast<int>(std::min(from, to)), text.GetLength());
  int last = std::min(static_cast<int>(std::max(from, to)), text.GetLength());
  CString typed = text.Left(first) + static_cast<wchar_t>(nChar) + text.Mid(last);
  CRect client;
  GetClientRect(&client);
  // An extra "0" leaves a digit of slack: if "1230" fits the client width, the edit inserts the
  // character as usual.
  CSize needed = TextExtentOn(this, m_pBox->GetFont(), typed + L"0");
  if (needed.cx <= client.Width()) {
    Default();
    return;
  }
  // Wider than the edit: the box makes room for the number.
  SetWindowText(typed);
  CaretToEnd(*this);
  int n = m_pBox->ClampedNumber(typed);
  m_pBox->SetPageInfo(n, m_pBox->GetPageCount());
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_QND_RELAYOUT_PANE, n, n);
}

void CPageNumberBox::Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget,
                          LPCWSTR iconPath, int id) {
  CToolButton::Init(text, tooltip, rect, pHost, pTarget, iconPath, id);
  // ES_CENTER centres the number in the edit, whose width SetRect sizes to the number.
  CreateEdit(&m_edit, ES_CENTER | ES_MULTILINE | ES_AUTOHSCROLL);
  m_edit.m_nCommandId = id;
  m_edit.m_pBox = this;
}

CSize CPageNumberBox::TextExtent(const CString& text) const { return TextExtentOn(m_pHost, m_pFont, text); }

void CPageNumberBox::Measure(int* pWidth, int* pHeight, BOOL) {
  if (m_edit.m_hWnd != nullptr) m_edit.SetFont(m_pFont, TRUE);
  CString page, count;
  // A zero page or count is measured as "99", which gives an empty box a two-digit width.
  page.Format(L"%d", m_nPage != 0 ? m_nPage : 99);
  count.Format(L"%d", m_nCount != 0 ? m_nCount : 99);
  // The width adds the number plus 8 (the edit's width), another 8, the slash plus 10, and the
  // count plus 30; the height adds 4 above and 4 below.
  CSize p = TextExtent(page);
  *pWidth = p.cx + 8 + 2 * 4 + TextExtent(L"/").cx + 10 + TextExtent(count).cx + 30;
  *pHeight = p.cy + 2 * 4;
}

void CPageNumberBox::SetRect(const CRect& rect) {
  m_rect = rect;
  if (m_edit.m_hWnd == nullptr) return;
  CString page;
  page.Format(L"%d", m_nPage != 0 ? m_nPage : 99);
  CSize p = TextExtent(page);
  // The edit is as wide as the number plus 8 and bottom-aligned, then raised by half the spare
  // height: a 30-pixel widget with 16-pixel text lifts it by 7, centring it.
  CRect edit(rect.left + 4, rect.bottom - p.cy, rect.left + 4 + p.cx + 8, rect.bottom);
  int up = (rect.Height() - p.cy) / 2;
  if (up > 0) edit.OffsetRect(0, -up);
  m_edit.MoveWindow(&edit, FALSE);
}

void CPageNumberBox::Draw(Gdiplus::Graphics*, CDC* pDC, IQndCore_WindowsDevice*) {
  if (!m_bVisible || pDC == nullptr) return;
  DrawUnderline(pDC, m_edit);
  CRect edit = EditRectInHost(m_edit);
  HDC dc = pDC->m_hDC;
  HGDIOBJ oldFont = m_pFont && m_pFont->m_hObject ? ::SelectObject(dc, m_pFont->m_hObject) : nullptr;
  int oldMode = ::SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = ::SetTextColor(dc, RGB(0, 0, 0));
  // The slash starts 18 pixels and the count 36 pixels right of the edit. Both are clipped 8
  // pixels inside the widget's right edge and vertically centred on the edit.
  CRect slash(edit.right + 18, edit.top, m_rect.right - 8, edit.bottom);
  ::DrawTextW(dc, L"/", 1, &slash, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  CString count;
  // The count is drawn as stored, so 0 shows as "0".
  count.Format(L"%d", m_nCount);
  CRect number(edit.right + 36, edit.top, m_rect.right - 8, edit.bottom);
  ::DrawTextW(dc, count, count.GetLength(), &number, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
}

void CPageNumberBox::SetPageInfo(int page, int count) {
  m_nPage = page;
  m_nCount = count;
  // The edit shows the page as a plain integer; the widget is not re-measured here.
  if (m_edit.m_hWnd != nullptr) {
    CString text;
    text.Format(L"%d", page);
    m_edit.SetWindowText(text);
  }
}

BOOL CPageNumberBox::WidthChanges(int number) {
  if (m_edit.m_hWnd == nullptr) return FALSE;
  CString text;
  text.Format(L"%d", number);
  CRect rc;
  m_edit.GetWindowRect(&rc);
  // Uses the same width rule as SetRect (text width plus 8), so a difference means the edit would
  // have to be resized.
  return TextExtent(text).cx + 8 != rc.Width();
}

int CPageNumberBox::ClampedNumber(const CString& text) const {
  int n = _wtoi(text);
  if (n < 0) n = 0;
  // With 120 pages, "500" gives 120, and empty or non-numeric text gives 0.
  if (n >= m_nCount) n = m_nCount;
  return n;
}

void CPageNumberBox::SendGoToPage(int number) {
  CWnd* target = TargetOr(m_pTarget);
  // The widget id itself is the message, with the number as both wParam and lParam; the message is
  // sent synchronously.
  if (target != nullptr && target->m_hWnd != nullptr) target->SendMessage(m_nId, number, number);
}

// ---- fit-mode button and zoom box ------------------------------------------------------------------------

void CFitModeButton::OnLButtonDown(CPoint) {
  // Only marks the press and repaints; the menu opens on release.
  if (!m_bVisible || m_bDisabled) return;
  m_bPressed = TRUE;
  InvalidateInflated();
}

int CFitModeButton::TrackMenu(CPoint point, int checked) {
  if (m_nMenuId < 1 || m_pHost == nullptr || m_pHost->m_hWnd == nullptr) return 0;
  // The popup is the first submenu of the loaded menu resource; it is translated and the given
  // command is checked before tracking.
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nMenuId));
  HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
  int chosen = 0;
  if (popup != nullptr) {
    TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu, static_cast<UINT>(m_nMenuId));
    if (checked != 0) ::CheckMenuItem(popup, static_cast<UINT>(checked), MF_BYCOMMAND | MF_CHECKED);
    m_pHost->ClientToScreen(&point);
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen id, or 0 when the menu is dismissed,
    // instead of sending WM_COMMAND to the host. The point is first converted from host client to
    // screen coordinates.
    chosen = static_cast<int>(
        ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_CENTERALIGN, point.x, point.y, 0, m_pHost->m_hWnd, nullptr));
  }
  // Destroying the loaded menu frees its popup too.
  if (menu != nullptr) ::DestroyMenu(menu);
  return chosen;
}

void CFitModeButton::OnLButtonUp(CPoint point) {
  // The release counts only when the press began on this button.
  if (!m_bVisible || m_bDisabled || !m_bPressed) return;
  m_bPressed = FALSE;
  if (m_nMenuId >= 1) {
    // The previous choice becomes the checked item; a dismissed menu stores 0, so nothing is
    // checked the next time.
    m_nLastCommand = TrackMenu(point, m_nLastCommand);
    CWnd* target = TargetOr(m_pTarget);
    // The command is posted, not sent, so it runs after the menu and this handler finish.
    if (m_nLastCommand != 0 && target != nullptr && target->m_hWnd != nullptr)
      target->PostMessage(WM_COMMAND, static_cast<WPARAM>(m_nLastCommand), 0);
  }
  InvalidateInflated();
}

void CZoomBox::Measure(int* pWidth, int* pHeight, BOOL) {
  // With no text yet, the sample "6400%" is measured; 8 pixels of padding and the drop arrow's
  // width are added.
  CSize size = TextExtentOn(m_pHost, m_pFont, m_text.IsEmpty() ? CString(L"6400%") : m_text);
  *pWidth = size.cx + 8 + (m_bDropArrow ? GetDropArrowWidth() : 0);
  *pHeight = size.cy + 8;
}

void CZoomBox::OnLButtonUp(CPoint point) {
  if (!m_bVisible || m_bDisabled || !m_bPressed) return;
  m_bPressed = FALSE;
  if (m_nMenuId >= 1) {
    // The checked item is the zoom command set through SetZoomCommand, not the last choice. The
    // result goes synchronously to the host rather than to the command target.
    m_nLastCommand = TrackMenu(point, m_nZoomCommand);
    if (m_pHost != nullptr && m_pHost->m_hWnd != nullptr)
      m_pHost->SendMessage(WM_COMMAND, static_cast<WPARAM>(m_nLastCommand), 0);
  }
  InvalidateInflated();
}
