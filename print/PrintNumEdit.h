// Two small controls of the Print dialog and its mode pages.
//
// CPrintNumEdit: an edit box holding one number, an integer (copies, pages across and down) or a
// decimal (a scale in percent, or a length in a unit), with a range, stepping by the mouse wheel
// and scroll notifications, a keyboard filter that lets only digits and one point through, and
// re-formatting while the user types. The box is a multi-line edit: its text is followed by two
// line breaks so that the caret cannot wander past the number.
//
// CPrintPageSlider: the slider under the sheet preview; it paints its channel over a snapshot of
// the dialog's background and tells the dialog when the user has finished moving it.
#pragma once
#include <windows.h>

#include "classlib/CDC.h"
#include "classlib/CEdit.h"
#include "classlib/CString.h"

class CPrintNumEdit : public CEdit {
 public:
  CPrintNumEdit();
  ~CPrintNumEdit() override;

  // Integer mode; a value outside the range becomes min.
  void SetIntRange(int min, int max, int value, UINT notify);
  // Decimal mode without a unit; a value outside the range becomes min.
  void SetDecimalRange(double min, double max, double value, UINT notify);
  // Decimal mode with a length unit (0 px, 1 in, 2 cm, 3 pica, 4 mm).
  void SetUnitRange(double min, double max, double value, int unit, UINT notify);
  void SetStep(double step) { m_step = step; }
  // The unit's own step replaces the given one when a unit is set.
  void SetStepForUnit(double step);
  // The committed decimal value.
  double GetValue() const { return m_value; }
  int GetIntValue() const { return m_intValue; }

  void ShowInt(int value);
  void ShowDecimal(double value);
  void ShowUnitValue(double value);

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Sets the window text: the number and two line breaks, the number's line selected and
  // replaced (not undoable); keepCaret puts the caret back where it was.
  void ShowText(const CString& text, bool keepCaret);
  bool ParseInt(int* out);
  bool ParseDecimal(double* out);
  bool ParseUnitValue(double* out);
  CString TextWithoutBreaks();
  void OnTextChange();
  void Commit();
  void Step(int direction);

  int m_intMin = 0, m_intMax = 0, m_intValue = 0, m_intCurrent = 0;
  double m_min = 0, m_max = 0, m_value = 0, m_current = 0;
  double m_step = 1.0;
  int m_intStep = 1;
  UINT m_notify = 0;
  int m_updating = 0;
  int m_unit = -1;
  int m_decimal = 0;
  int m_leaving = 0;
};

// Messages the slider sends its parent (both parameters 0).
enum : UINT { WM_PRINT_SLIDER_RELEASED = WM_USER + 2, WM_PRINT_SLIDER_KEY = WM_USER + 4 };

class CPrintPageSlider : public CWnd {
 public:
  CPrintPageSlider();
  ~CPrintPageSlider() override;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT CustomDraw(NMCUSTOMDRAW* draw);

  HDC m_snapshotDC = nullptr;
  HBITMAP m_snapshot = nullptr;
  HGDIOBJ m_oldSnapshot = nullptr;
};

