// CMyComboBox: the combo box of the property views, pop-ups and several dialogs. It paints its own
// flat frame (rounded grey border, thin chevron), highlights while the mouse is over it, draws its
// items (30 pixels high), widens its drop-down list to the longest item, adds text typed into its
// field to the list, and tells its parent which item is highlighted in the open list so that the
// parent can preview that choice. It can also paint translucently over the parent's background
// bitmap.
//
// The parent creates the control (owner-drawn, with strings), subclasses it with this class and
// calls InitSubclass once. The drop-down list and the edit field are subclassed through process-wide
// procedures that find their combo box in a process-wide window map.
#pragma once
#include "classlib/CComboBox.h"
#include "classlib/CGdiObject.h"

// List to combo (sent): mouse move in the list (x, y), or a button press (-1, packed point); the
// answer 1 makes the list ignore the press.
#define WM_MYCOMBO_LISTINPUT 0x0700
// Edit to combo (posted): the edit's WM_SETFOCUS, WM_KILLFOCUS or WM_MOUSEMOVE and its lParam.
#define WM_MYCOMBO_EDITNOTIFY 0x0701
// Edit to combo (sent): Enter was pressed in the field while the list was closed.
#define WM_MYCOMBO_EDITENTER 0x0702
// Combo to parent (posted): control id, index of the item drawn highlighted in the open list.
#define WM_MYCOMBO_HOTITEM 0x0703
// Combo to parent (posted): control id, 0; after every selection change. Enter in the field chooses
// the item whose text it holds, as a click in the list does; a text that no item has comes with
// lParam 1 (the field's text is the value typed, the selection is not changed).
#define WM_MYCOMBO_SELCHANGE 0x1634

class CMyComboBox : public CComboBox {
  DECLARE_DYNAMIC(CMyComboBox)

 public:
  CMyComboBox();
  ~CMyComboBox() override;

  void PreSubclassWindow() override;
  void InitSubclass();
  // Takes the field's and the button's places anew after the control was moved or resized.
  void UpdateFrameRects();
  int SetCurSelRedraw(int nIndex);
  // alpha above 10 paints the control translucently over the bitmap (the parent's background,
  // not owned); (null, 0) paints it opaque again.
  void SetBackground(HBITMAP hBitmap, int nAlpha);
  void SetPlaceholderText(const CString& text) { m_placeholder = text; }
  const CString& GetPlaceholderText() const { return m_placeholder; }
  void SetDeleteMarks(BOOL bOn) { m_bDeleteMarks = bOn; }
  // The text of the last selection change, or of the field when it lost the focus.
  const CString& GetCurrentText() const { return m_currentText; }
  CRect GetDeleteMarkRect() const { return m_deleteMarkRect; }
  BOOL IsHover() const { return m_bHover; }

  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnListInput(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEditNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEditEnter(WPARAM wParam, LPARAM lParam);
  void OnDropDown();
  void OnSelChange();
  void OnKillFocusReflect();

 private:
  static LRESULT CALLBACK ListProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  void PaintBorder(HDC hdc, const CRect& client, COLORREF border);

  CString m_placeholder;
  CFont m_font;
  CString m_currentText;
  HBITMAP m_hBackground = nullptr;
  int m_nAlpha = 0;
  BOOL m_bListStyle = FALSE;
  BOOL m_bEditFocused = FALSE;
  BOOL m_bDeleteMarks = FALSE;
  CRect m_deleteMarkRect;
  CRect m_buttonRect;
  CRect m_itemRect;
  BOOL m_bHover = FALSE;
  BOOL m_bButtonHover = FALSE;

  DECLARE_MESSAGE_MAP()
};
