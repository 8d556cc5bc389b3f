/*
 * Implements the number edit box and the page slider declared in the header. A number box runs in
 * one of three modes, chosen by SetIntRange, SetDecimalRange or SetUnitRange. Each text change
 * reaches OnTextChange through OnChildNotify; it parses the text, lowers a too-large number to the
 * maximum and takes an in-range number as the value. Losing focus sets m_leaving and runs Commit,
 * which re-shows a valid value in its formatted form. The wheel and line-scroll messages go to
 * Step, and PreTranslateMessage filters keystrokes before the box sees them. The slider paints its
 * channel over a cached snapshot of the parent's background and sends its parent two messages, on
 * button release and on arrow-key release.
 */
#include "print/PrintNumEdit.h"

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cwchar>

#include "document/IQndEdt_PrintDocument.h"
#include "print/PrintSettings.h"

namespace {

// The format and the wheel step of each length unit.
struct UnitFormat {
  const wchar_t* format;
  double step;
};
// Indexed by m_unit (0 to 4, in the header's unit order): the printf format ShowUnitValue uses and
// the step SetStepForUnit takes; unit 1, for example, shows 2.5 as "2.500" and steps by 0.001.
const UnitFormat kUnits[] = {{L"%.1lf", 0.1}, {L"%.3lf", 0.001}, {L"%.2lf", 0.01}, {L"%.2lf", 0.01}, {L"%.1lf", 0.1}};

// m_unit is -1 for a plain decimal, so this guards every lookup into kUnits.
bool IsUnit(int unit) { return unit >= 0 && unit <= 4; }

// Trailing zeros, then a trailing point, go.
CString TrimZeros(CString text) {
  // Without a point the zeros belong to the integer, and "100" must stay "100".
  if (text.Find(L'.') < 0) return text;
  while (!text.IsEmpty() && text[text.GetLength() - 1] == L'0') text = text.Left(text.GetLength() - 1);
  // After the zeros are gone: "3.00" becomes "3." and then "3", while "12.50" stops at "12.5".
  if (!text.IsEmpty() && text[text.GetLength() - 1] == L'.') text = text.Left(text.GetLength() - 1);
  return text;
}

// Slack for range checks against doubles, so that a value that misses a bound by a rounding hair
// still counts as on it.
const double kTolerance = 1e-5;

}  // namespace

CPrintNumEdit::CPrintNumEdit() = default;

CPrintNumEdit::~CPrintNumEdit() = default;

void CPrintNumEdit::SetIntRange(int min, int max, int value, UINT notify) {
  m_decimal = 0;
  m_intMin = min;
  m_intMax = max;
  m_notify = notify;
  // An out-of-range start value falls back to min, not to the nearest bound: SetIntRange(1, 99,
  // 150, …) shows 1.
  if (value < min || value > max) value = min;
  ShowInt(value);
}

void CPrintNumEdit::SetDecimalRange(double min, double max, double value, UINT notify) {
  m_decimal = 1;
  // -1 sends parsing and showing through ParseDecimal and ShowDecimal instead of the unit path.
  m_unit = -1;
  m_min = min;
  m_max = max;
  m_notify = notify;
  if (value < min || value > max) value = min;
  ShowDecimal(value);
}

void CPrintNumEdit::SetUnitRange(double min, double max, double value, int unit, UINT notify) {
  m_decimal = 1;
  m_unit = unit;
  m_min = min;
  m_max = max;
  m_notify = notify;
  if (value < min || value > max) value = min;
  ShowUnitValue(value);
}

void CPrintNumEdit::SetStepForUnit(double step) {
  m_step = step;
  // The given step is stored first, so a plain decimal box (m_unit -1) keeps it.
  if (IsUnit(m_unit)) m_step = kUnits[m_unit].step;
}

void CPrintNumEdit::ShowText(const CString& text, bool keepCaret) {
  // Before the window exists nothing is written; the members set by the caller still hold the
  // value.
  if (m_hWnd == nullptr) return;
  // SetWindowText and ReplaceSel raise EN_CHANGE; OnTextChange returns early while this is set, so
  // the shown value is not parsed and clamped a second time.
  m_updating = 1;
  int start = 0, end = 0;
  GetSel(start, end);
  // The number sits on the first line, with two empty lines after it.
  SetWindowText(text + L"\r\n\r\n");
  if (!text.IsEmpty()) {
    // The number's line is then replaced through ReplaceSel without undo.
    SetSel(0, text.GetLength());
    ReplaceSel(text, FALSE);
  }
  // Decimal shows put the caret back where the user typed, so re-formatting during typing does not
  // move it; integer shows pass false.
  if (keepCaret) SetSel(start, start, TRUE);
  m_updating = 0;
}

void CPrintNumEdit::ShowInt(int value) {
  // Both the committed value and the stepping position take the shown value.
  m_intValue = m_intCurrent = value;
  CString text;
  text.Format(L"%ld", static_cast<long>(value));
  ShowText(text, false);
}

void CPrintNumEdit::ShowDecimal(double value) {
  m_value = m_current = value;
  CString text;
  // Two decimals, then trimmed: 12.5 shows as "12.5", 100 as "100" and 33.333 as "33.33".
  text.Format(L"%.2lf", value);
  ShowText(TrimZeros(text), true);
}

void CPrintNumEdit::ShowUnitValue(double value) {
  // Clamped here too, so a unit box never shows a value outside its range, whether Step or a
  // caller passes it.
  if (value < m_min) value = m_min;
  if (value > m_max) value = m_max;
  m_value = m_current = value;
  CString text;
  // An unknown unit leaves the text empty, and ShowText then writes only the two line breaks.
  if (IsUnit(m_unit)) text.Format(kUnits[m_unit].format, value);
  ShowText(text, true);
}

CString CPrintNumEdit::TextWithoutBreaks() {
  CString text;
  GetWindowText(text);
  // The breaks that ShowText appends are stripped before parsing.
  text.Remove(L'\r');
  text.Remove(L'\n');
  return text;
}

bool CPrintNumEdit::ParseInt(int* out) {
  // EM_GETLINE reads the buffer's size from its first WORD: 260 characters, with one more slot
  // kept for the terminator.
  wchar_t line[261] = {};
  *reinterpret_cast<WORD*>(line) = 260;
  // The line read is the first visible one, where ShowText puts the number.
  LRESULT n = SendMessage(EM_GETLINE, static_cast<WPARAM>(SendMessage(EM_GETFIRSTVISIBLELINE)), reinterpret_cast<LPARAM>(line));
  // An empty line yields no value, and callers keep what they had.
  if (n <= 0) return false;
  line[n < 260 ? n : 260] = 0;
  // A huge number stops at the type's limit rather than wrapping.
  long long v = std::wcstoll(line, nullptr, 10);
  // For example, "99999999999" becomes 2147483647; the lower clamp is -2147483647.
  if (v > 0x7fffffff) v = 0x7fffffff;
  if (v < -0x7fffffff) v = -0x7fffffff;
  *out = static_cast<int>(v);
  return true;
}

bool CPrintNumEdit::ParseDecimal(double* out) {
  CString text = TextWithoutBreaks();
  // A trailing percent sign is accepted while typing, so "75%" parses as 75.
  int percent = text.Find(L'%');
  // On focus loss (m_leaving) the sign is not examined, and wcstod takes the longest leading
  // number, stopping at the sign; text with no leading number gives 0.
  if (percent >= 0 && !m_leaving) {
    if (percent == text.GetLength() - 1) {
      text = text.Left(percent);
    } else {
      CString committed;
      committed.Format(L"%lf", m_value);
      // A sign anywhere but at the end rejects the edit: the committed value is shown again and
      // the caller keeps it.
      ShowDecimal(m_value);
      return false;
    }
  }
  *out = std::wcstod(text, nullptr);
  return true;
}

bool CPrintNumEdit::ParseUnitValue(double* out) {
  CString text = TextWithoutBreaks();
  CString name = GetUnitName(m_unit);
  // An empty unit name skips the suffix check.
  int at = name.IsEmpty() ? -1 : text.Find(name);
  if (at >= 0 && !m_leaving) {
    // The unit name is accepted only at the very end of the text, and only the part before it is
    // parsed.
    if (at + name.GetLength() == text.GetLength()) {
      text = text.Left(at);
    } else {
      ShowUnitValue(m_value);
      return false;
    }
  }
  // While typing, every character must be a digit, or a point with a digit somewhere after it.
  // Anything else restores the committed value, and so does a trailing point, as in "2.". A minus
  // sign is never accepted.
  if (!m_leaving) {
    for (int i = 0; i < text.GetLength(); ++i) {
      wchar_t c = text[i];
      if (c >= L'0' && c <= L'9') continue;
      if (c == L'.') {
        bool digitLater = false;
        for (int k = i + 1; k < text.GetLength(); ++k) digitLater = digitLater || (text[k] >= L'0' && text[k] <= L'9');
        if (digitLater) continue;
      }
      ShowUnitValue(m_value);
      return false;
    }
  }
  *out = std::wcstod(text, nullptr);
  return true;
}

void CPrintNumEdit::OnTextChange() {
  // The owner's m_notify message goes out for every change, including the control's own rewrites,
  // because it is sent before the m_updating check; wParam carries the control id and EN_CHANGE,
  // and lParam the window handle.
  if (m_notify != 0)
    GetParent()->SendMessage(m_notify, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
  if (m_updating) return;
  // Typing clears the focus-loss mode, so the parsers check suffixes and characters again.
  m_leaving = 0;
  if (!m_decimal) {
    int n = 0;
    if (ParseInt(&n)) {
      // Only the maximum is enforced while typing. A number below m_intMin is still stored as
      // typed, and Commit re-shows it only when it lies in range.
      if (n > m_intMax) {
        // Too large: lowered to the maximum at once.
        ShowInt(m_intMax);
      } else {
        m_intValue = m_intCurrent = n;
      }
    }
    return;
  }
  double x = 0;
  bool parsed = m_unit == -1 ? ParseDecimal(&x) : ParseUnitValue(&x);
  if (!parsed) return;
  m_current = x;
  // At least the tolerance above the maximum, the text is replaced by the maximum at once: with
  // range 1–400, typing 500 shows 400. Below the minimum, only m_current follows the text, and
  // m_value keeps the last accepted number.
  if (x - m_max >= kTolerance) {
    if (m_unit == -1)
      ShowDecimal(m_max);
    else
      ShowUnitValue(m_max);
  } else if (x - m_min >= -kTolerance) {
    // An accepted number is the committed value at once, so that the owner reads what is typed.
    m_value = x;
  }
}

void CPrintNumEdit::Commit() {
  if (!m_decimal) {
    int n = 0;
    // Unreadable text counts as 0, which is shown only if 0 lies in the range.
    if (!ParseInt(&n)) n = 0;
    if (n >= m_intMin && n <= m_intMax) ShowInt(n);
    return;
  }
  // A failed parse falls back to the committed value, so Commit shows that value again, formatted.
  double x = m_value;
  bool parsed = m_unit == -1 ? ParseDecimal(&x) : ParseUnitValue(&x);
  if (!parsed) x = m_value;
  // Values within the tolerance of a bound count as in range and are re-shown formatted; other
  // values leave the text as it is.
  if (x - m_min >= -kTolerance && x - m_max < kTolerance) {
    if (m_unit == -1)
      ShowDecimal(x);
    else
      ShowUnitValue(x);
  }
}

void CPrintNumEdit::Step(int direction) {
  if (direction == 0) return;
  if (!m_decimal) {
    // Integers move only while they lie inside the range; at a bound the same value is shown
    // again.
    if (direction > 0 && m_intCurrent < m_intMax) m_intCurrent += m_intStep;
    if (direction < 0 && m_intMin < m_intCurrent) m_intCurrent -= m_intStep;
    ShowInt(m_intCurrent);
    return;
  }
  if (direction > 0) {
    // A step that would pass the maximum by more than the tolerance is refused. With max 400, step
    // 0.1 and current 399.95, 399.95 − 400 + 0.1 = 0.05, so nothing changes.
    if (m_current - m_max + m_step > kTolerance) return;
    m_current += m_step;
  } else {
    // The mirror check at the minimum: with min 10, step 1 and current 10.5, 10.5 − 10 − 1 = −0.5,
    // so the step is refused.
    if (m_current - m_min - m_step < -kTolerance) return;
    m_current -= m_step;
  }
  if (m_unit == -1)
    ShowDecimal(m_current);
  else
    ShowUnitValue(m_current);
}

BOOL CPrintNumEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Every EN_CHANGE the parent reflects back to the box reaches OnTextChange first.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    OnTextChange();
    // The owner hears of the change as well.
    return FALSE;
  }
  return CEdit::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CPrintNumEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KILLFOCUS: {
      // Commit runs only after the edit's own focus-loss handling, and with this flag set the
      // parsers skip the suffix and character checks.
      m_leaving = 1;
      LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      Commit();
      return r;
    }
    case WM_MOUSEWHEEL: {
      // Only the sign of the wheel delta counts, so each message gives one step; returning 0 keeps
      // the default handling from scrolling the box.
      short delta = static_cast<short>(HIWORD(wParam));
      Step(delta > 0 ? 1 : delta < 0 ? -1 : 0);
      return 0;
    }
    // Line-up and line-down step the value, and every WM_VSCROLL is swallowed, so the multi-line
    // box never scrolls away from the number.
    case WM_VSCROLL:
      if (LOWORD(wParam) == SB_LINEUP) Step(1);
      if (LOWORD(wParam) == SB_LINEDOWN) Step(-1);
      return 0;
    default:
      return CEdit::WindowProc(message, wParam, lParam);
  }
}

BOOL CPrintNumEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->hwnd == m_hWnd) {
    // Character filter: digits and backspace pass, and a point passes only when the text has none
    // yet; everything else is dropped by returning TRUE.
    if (pMsg->message == WM_CHAR) {
      wchar_t c = static_cast<wchar_t>(pMsg->wParam);
      if (c == L'.') {
        CString text;
        GetWindowText(text);
        if (text.Find(L'.') >= 0) return TRUE;
        return FALSE;
      }
      if ((c >= L'0' && c <= L'9') || c == L'\b') return FALSE;
      return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
      // These keys are swallowed on both down and up: keys that would move the caret off the
      // number's line, and Enter, which would insert a line break.
      switch (pMsg->wParam) {
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_RETURN:
          return TRUE;
        case VK_RIGHT: {
          // The caret stays on the number's line.
          POINT caret = {};
          ::GetCaretPos(&caret);
          // EM_CHARFROMPOS gives, in its low word, the character index at the caret; at or past
          // the line's length, Right is swallowed.
          LRESULT at = SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(caret.x, caret.y));
          int index = LOWORD(at);
          int length = static_cast<int>(SendMessage(EM_LINELENGTH, 0));
          if (index >= length) return TRUE;
          return FALSE;
        }
        default:
          break;
      }
    }
  }
  return CEdit::PreTranslateMessage(pMsg);
}

// ---- the page slider --------------------------------------------------------------------------------------

CPrintPageSlider::CPrintPageSlider() = default;

// The snapshot bitmap is selected out of its DC before either is deleted.
CPrintPageSlider::~CPrintPageSlider() {
  if (m_snapshotDC != nullptr) {
    ::SelectObject(m_snapshotDC, m_oldSnapshot);
    ::DeleteDC(m_snapshotDC);
  }
  if (m_snapshot != nullptr) ::DeleteObject(m_snapshot);
}

BOOL CPrintPageSlider::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Custom-draw notifications reflected from the parent are answered here and not passed on.
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
    *pResult = CustomDraw(reinterpret_cast<NMCUSTOMDRAW*>(lParam));
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CPrintPageSlider::CustomDraw(NMCUSTOMDRAW* draw) {
  // Item notifications are asked for at pre-paint. Of the items, only the channel gets the
  // snapshot background; the thumb and the rest keep the default drawing.
  if (draw->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw->dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  if (draw->dwItemSpec == TBCD_THUMB) return CDRF_DODEFAULT;
  if (draw->dwItemSpec != TBCD_CHANNEL) return CDRF_DODEFAULT;
  CRect client;
  GetClientRect(&client);
  HWND parent = ::GetParent(m_hWnd);
  // The snapshot is made once, at the client size of the first channel paint, and is kept until
  // the slider is destroyed.
  if (m_snapshotDC == nullptr && parent != nullptr) {
    // The snapshot of what lies under the slider: the parent paints its background into it (the
    // dialog's own brush), so that nothing is read back from the screen.
    HDC parentDC = ::GetDC(parent);
    m_snapshotDC = ::CreateCompatibleDC(parentDC);
    m_snapshot = ::CreateCompatibleBitmap(parentDC, client.Width(), client.Height());
    m_oldSnapshot = ::SelectObject(m_snapshotDC, m_snapshot);
    // The parent's WM_CTLCOLORSTATIC answer is the brush it paints static controls with; if there
    // is none, white is used.
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(m_snapshotDC), reinterpret_cast<LPARAM>(m_hWnd)));
    ::FillRect(m_snapshotDC, &client, brush != nullptr ? brush : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::ReleaseDC(parent, parentDC);
  }
  // Without a parent there is no snapshot, and the channel keeps its default look.
  if (m_snapshotDC == nullptr) return CDRF_DODEFAULT;
  HDC dc = draw->hdc;
  // Black background and white text make monochrome bits blitted onto this DC turn 1 into black
  // and 0 into white.
  COLORREF oldBack = ::SetBkColor(dc, RGB(0, 0, 0));
  COLORREF oldText = ::SetTextColor(dc, RGB(255, 255, 255));
  int w = client.Width(), h = client.Height();
  // Where the control's pixels are white they stay white; everywhere else the parent shows.
  HDC copyDC = ::CreateCompatibleDC(dc);
  // The control's drawing so far is saved before the snapshot overwrites the DC.
  HBITMAP copy = ::CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldCopy = ::SelectObject(copyDC, copy);
  ::BitBlt(copyDC, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  ::BitBlt(dc, 0, 0, w, h, m_snapshotDC, 0, 0, SRCCOPY);
  // The mask is 1 where the saved pixels equal the copy's background colour, white. The sequence
  // XOR copy, AND mask, XOR copy then leaves the saved pixels where the mask is 1 and the snapshot
  // everywhere else.
  HDC maskDC = ::CreateCompatibleDC(dc);
  HBITMAP mask = ::CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldMask = ::SelectObject(maskDC, mask);
  ::SetBkColor(copyDC, RGB(255, 255, 255));
  ::BitBlt(maskDC, 0, 0, w, h, copyDC, 0, 0, SRCCOPY);
  ::BitBlt(dc, 0, 0, w, h, copyDC, 0, 0, SRCINVERT);
  ::BitBlt(dc, 0, 0, w, h, maskDC, 0, 0, SRCAND);
  ::BitBlt(dc, 0, 0, w, h, copyDC, 0, 0, SRCINVERT);
  ::SelectObject(maskDC, oldMask);
  ::DeleteObject(mask);
  ::DeleteDC(maskDC);
  ::SelectObject(copyDC, oldCopy);
  ::DeleteObject(copy);
  ::DeleteDC(copyDC);
  ::SetBkColor(dc, oldBack);
  ::SetTextColor(dc, oldText);
  return CDRF_DODEFAULT;
}

LRESULT CPrintPageSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Button release and arrow-key release tell the parent that a move has ended. Both messages
  // carry zero parameters, and the base handling follows in every case.
  if (message == WM_LBUTTONUP) {
    HWND parent = ::GetParent(m_hWnd);
    if (parent != nullptr) ::SendMessageW(parent, WM_PRINT_SLIDER_RELEASED, 0, 0);
  } else if (message == WM_KEYUP &&
             (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN)) {
    HWND parent = ::GetParent(m_hWnd);
    if (parent != nullptr) ::SendMessageW(parent, WM_PRINT_SLIDER_KEY, 0, 0);
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
