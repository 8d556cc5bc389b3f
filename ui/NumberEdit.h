// CNumberEdit: an edit box that holds a number, in integer or decimal mode, with an optional range,
// rounding to a number of decimals and an optional one-character suffix ("%"). Typing is filtered,
// every change is corrected at once (the text is cut at the first character that cannot belong to
// a number), and leaving the box commits the value: a decimal is clamped into the range, an
// integer out of range is refused with a message and the previous value comes back.
//
// Callers set the type, range and suffix first, then the value, and read the value back with the
// getter of the same mode.
#pragma once
#include "classlib/CEdit.h"

class CNumberEdit : public CEdit {
  DECLARE_DYNAMIC(CNumberEdit)

 public:
  enum { kInteger = 0, kDecimal = 2 };

  CNumberEdit();
  ~CNumberEdit() override;

  int SetValueType(int type);                  // 2 decimal, anything else integer; 1
  int SetIntRange(int nMin, int nMax);          // 1
  int SetRange(float fMin, float fMax);         // each bound rounded to the decimals; 1
  wchar_t SetSuffixChar(wchar_t ch);            // the previous suffix (0: none)
  // 0 and nothing changed when a range is set and the value lies outside it; else stored, shown,
  // and 1.
  int SetIntValue(int nValue);
  // 0 when a range is set and the value lies more than 1e-6 outside it; else stored rounded to the
  // decimals, shown, and 1.
  int SetValue(float fValue);
  // The text read as a number is stored when it lies in the range (out of range, an integer box
  // shows its stored value again); the stored value is returned.
  int GetIntValue();
  float GetValue();

  int GetDecimals() const { return m_nDecimals; }
  void SetDecimals(int n) { m_nDecimals = n; }
  void SetTrimZeros(BOOL bTrim) { m_bTrimZeros = bTrim; }

  // The rules of the box, also for its callers: x rounded to n decimals (half away from zero); the
  // leading integer of a text (blanks, a sign, digits; 0 without digits); a text as a decimal.
  static double RoundToDecimals(double x, int n);
  static int ParseLeadingInt(const wchar_t* text);
  static double ParseDecimal(const CString& text);

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  BOOL OnChangeReflect();
  BOOL OnKillFocusReflect();

 private:
  bool InIntRange(int v) const { return v >= m_nMin && v <= m_nMax; }
  CString Corrected(const CString& text) const;
  void ShowDecimal(double value);

  int m_nDecimals = 2;
  BOOL m_bTrimZeros = TRUE;
  int m_nMin = -1, m_nMax = -1;
  double m_dMin = -1, m_dMax = -1;
  bool m_bRangeSet = false;
  int m_nValue = 0;
  double m_dValue = 0;
  int m_nType = kInteger;
  wchar_t m_chSuffix = 0;
  BOOL m_bCorrecting = FALSE;

  DECLARE_MESSAGE_MAP()
};
