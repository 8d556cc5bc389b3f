/*
 * Holds an integer or decimal value for an edit control, cached in members and shown as text with
 * an optional suffix. The static parsers turn text into numbers; the setters check the range when
 * one is set, store the value and show it; the getters read the text again and accept it only
 * inside the bounds. OnChar filters keystrokes, OnChangeReflect rewrites the text after each
 * change and uses a flag to skip the notification its own rewrite raises, and OnKillFocusReflect
 * commits the value. The bounds start at -1 and -1, and only the setters consult m_bRangeSet.
 */
#include "ui/NumberEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "app/LanguageService.h"

IMPLEMENT_DYNAMIC(CNumberEdit, CEdit)

BEGIN_MESSAGE_MAP(CNumberEdit, CEdit)
  ON_WM_CHAR()
  ON_CONTROL_REFLECT_EX(EN_CHANGE, &CNumberEdit::OnChangeReflect)
  ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, &CNumberEdit::OnKillFocusReflect)
END_MESSAGE_MAP()

namespace {
const double kTolerance = 1e-6;
const UINT kIdsValueRange = 34051;  // "The value must be between %d and %d."
}  // namespace

CNumberEdit::CNumberEdit() = default;
CNumberEdit::~CNumberEdit() = default;

double CNumberEdit::RoundToDecimals(double x, int n) {
  // For 2.345 and n 2: f is 100, scaled is 235.0000001, truncated to 235, giving 2.35; -2.345
  // gives -2.35.
  double f = std::pow(10.0, n);
  // The small addition keeps decimal halves that binary fractions store a hair low ("2.345")
  // rounding up, as typed.
  double scaled = std::fabs(x) * f + 0.5 + 1e-7;
  // The rounding goes through a 32-bit integer; larger magnitudes keep their value unrounded.
  if (!(scaled < 2147483648.0)) return x;
  double r = static_cast<double>(static_cast<int>(scaled)) / f;
  return x < 0 ? -r : r;
}

int CNumberEdit::ParseLeadingInt(const wchar_t* text) {
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  // The sign is consumed, and only a minus makes the result negative.
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  long long v = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    v = v * 10 + (*p - L'0');
    // Clamping at 2^31 lets "-2147483648" come out exact and keeps longer digit runs from
    // overflowing.
    if (v > 2147483648LL) v = 2147483648LL;  // saturate instead of overflowing
  }
  if (negative) v = -v;
  // "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

double CNumberEdit::ParseDecimal(const CString& text) {
  CString t = text;
  bool negative = !t.IsEmpty() && t[0] == L'-';
  if (negative) t = t.Mid(1);
  int dot = t.Find(L'.');
  double value;
  if (dot < 0) {
    // Anything after the digits, such as a suffix, is ignored.
    value = ParseLeadingInt(t);
  } else {
    // The fraction is read on its own so that "-0.5" keeps its sign.
    CString fraction = L"0" + t.Mid(dot);
    // "3.25%" gives 3 plus wcstod of "0.25%", which stops at the %, so 3.25.
    value = ParseLeadingInt(t.Left(dot)) + std::wcstod(fraction, nullptr);
  }
  return negative ? -value : value;
}

int CNumberEdit::SetValueType(int type) {
  // Any value other than kDecimal selects integer mode.
  m_nType = type == kDecimal ? kDecimal : kInteger;
  return 1;
}

int CNumberEdit::SetIntRange(int nMin, int nMax) {
  m_nMin = nMin;
  m_nMax = nMax;
  m_bRangeSet = true;
  return 1;
}

int CNumberEdit::SetRange(float fMin, float fMax) {
  // The bounds are rounded with the current decimal count, so that count must be set before the
  // range.
  m_dMin = RoundToDecimals(fMin, m_nDecimals);
  m_dMax = RoundToDecimals(fMax, m_nDecimals);
  m_bRangeSet = true;
  return 1;
}

wchar_t CNumberEdit::SetSuffixChar(wchar_t ch) {
  wchar_t old = m_chSuffix;
  m_chSuffix = ch;
  return old;
}

int CNumberEdit::SetIntValue(int nValue) {
  // Without a range, any value is accepted.
  if (m_bRangeSet && !InIntRange(nValue)) return 0;
  m_nValue = nValue;
  if (m_hWnd != nullptr) {
    CString text;
    text.Format(L"%d", nValue);
    if (m_chSuffix != 0) text += m_chSuffix;
    SetWindowText(text);
  }
  return 1;
}

int CNumberEdit::SetValue(float fValue) {
  double v = fValue;
  // The tolerance keeps values from float conversion just past a bound acceptable.
  if (m_bRangeSet && (v > m_dMax + kTolerance || v < m_dMin - kTolerance)) return 0;
  m_dValue = RoundToDecimals(v, m_nDecimals);
  if (m_hWnd != nullptr) ShowDecimal(m_dValue);
  return 1;
}

int CNumberEdit::GetIntValue() {
  // Without a window, only the cached value exists.
  if (m_hWnd == nullptr) return m_nValue;
  CString text;
  GetWindowText(text);
  int v = ParseLeadingInt(text);
  if (InIntRange(v)) {
    m_nValue = v;
  } else {
    // Out-of-range text is replaced by the stored value.
    SetIntValue(m_nValue);
  }
  return m_nValue;
}

float CNumberEdit::GetValue() {
  if (m_hWnd == nullptr) return static_cast<float>(m_dValue);
  CString text;
  GetWindowText(text);
  double v = RoundToDecimals(ParseDecimal(text), m_nDecimals);
  // Out of range, the stored value stays and the text is left as typed.
  if (v >= m_dMin && v <= m_dMax) m_dValue = v;
  return static_cast<float>(m_dValue);
}

void CNumberEdit::ShowDecimal(double value) {
  wchar_t buf[64] = {};
  // %f gives six decimals; after the cut to 16 characters and trimming, 2.5 shows as "2.5" and 3.0
  // as "3".
  _snwprintf(buf, 63, L"%f", value);
  CString text(buf);
  if (text.GetLength() > 16) text = text.Left(16);
  if (m_bTrimZeros && text.Find(L'.') >= 0) {
    text.TrimRight(L'0');
    text.TrimRight(L'.');
  }
  if (m_chSuffix != 0) text += m_chSuffix;
  SetWindowText(text);
}

void CNumberEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  bool digit = nChar >= L'0' && nChar <= L'9';
  bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  // Ctrl combinations, backspace, the minus and the point pass; every other non-digit is dropped.
  // Pasted text does not come through here and is caught by OnChangeReflect.
  if (!digit && !ctrl && nChar != VK_BACK && nChar != L'-' && nChar != L'.') return;
  CEdit::OnChar(nChar, nRepCnt, nFlags);
}

CString CNumberEdit::Corrected(const CString& input) const {
  CString text = input;
  while (text.GetLength() > 1 && text[0] == L'0' && text[1] >= L'0' && text[1] <= L'9') text = text.Mid(1);
  // Digits, one minus sign anywhere and, in decimal mode, one other character as the decimal
  // point; the minus is taken before the point so that "-2.5" stays whole.
  bool minus = false;
  // In decimal mode any single non-digit counts as the point, so "12a3" stays whole there, while
  // in integer mode it is cut to "12".
  bool point = false;
  int end = 0;
  for (; end < text.GetLength(); ++end) {
    wchar_t c = text[end];
    if (c >= L'0' && c <= L'9') continue;
    if (c == L'-' && !minus) {
      minus = true;
      continue;
    }
    if (m_nType == kDecimal && !point) {
      point = true;
      continue;
    }
    break;
  }
  CString result = text.Left(end);
  // An empty or fully cut text becomes "0".
  if (result.IsEmpty()) result = L"0";
  // The suffix is added when missing: "25" with suffix % becomes "25%".
  if (m_chSuffix != 0 && result[result.GetLength() - 1] != m_chSuffix) result += m_chSuffix;
  return result;
}

BOOL CNumberEdit::OnChangeReflect() {
  // The SetWindowText below raises EN_CHANGE again; this flag consumes that one notification.
  if (m_bCorrecting) {
    m_bCorrecting = FALSE;
    return FALSE;
  }
  CString text;
  GetWindowText(text);
  CString result = Corrected(text);
  if (result != text) {
    // The caret stays where the user typed (never behind the suffix), so that typing goes on.
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    m_bCorrecting = TRUE;
    SetWindowText(result);
    int limit = result.GetLength() - (m_chSuffix != 0 ? 1 : 0);
    // With result "12%" and the caret at 3, limit is 2, so the caret lands before the %.
    int caret = std::min(static_cast<int>(end), std::max(limit, 0));
    SendMessage(EM_SETSEL, static_cast<WPARAM>(caret), caret);
  }
  return FALSE;  // the parent sees every change, the corrections too
}

BOOL CNumberEdit::OnKillFocusReflect() {
  CString text;
  GetWindowText(text);
  if (m_nType == kDecimal) {
    double v = RoundToDecimals(ParseDecimal(text), m_nDecimals);
    // Only the upper bound gets the tolerance; the lower bound is compared exactly.
    if (v > m_dMax + kTolerance) {
      v = m_dMax;
    } else if (v < m_dMin) {
      v = m_dMin;
    }
    m_dValue = v;
    ShowDecimal(v);
    return FALSE;
  }
  int v = ParseLeadingInt(text);
  if (v > m_nMax || v < m_nMin) {
    int start = 0, end = 0;
    // The selection is saved because the message box takes the focus away.
    GetSel(start, end);
    CString message;
    message.Format(GetLangString("Quandor", kIdsValueRange), m_nMin, m_nMax);
    MessageBox(message, nullptr, MB_ICONERROR);
    SetIntValue(m_nValue);
    // Focus returns to the box so the user corrects the value there.
    SetFocus();
    SetSel(start, end);
  } else {
    m_nValue = v;
    // SetIntValue rewrites the text in its normal form, with the suffix.
    SetIntValue(v);
  }
  return FALSE;
}
