// The blinking text caret that the document view draws for the content-editing module while text
// is typed into a page: a one-pixel black line between two page points, blinking through the
// view's timer 2 every 500 ms. The view owns one caret at most.
#pragma once
#include <windows.h>

#include "document/FloatRect.h"

class CDC;
class CWnd;
class IQndEdt_ViewPage;

class CTextCaret {
 public:
  static const UINT_PTR kTimerId = 2;
  static const UINT kBlinkMs = 500;

  CTextCaret() = default;
  ~CTextCaret() = default;

  // Hides first, then shows the caret on the page between the points: drawn at once, and the
  // blink timer started on the view window. Nothing is shown when the page has no view.
  void Show(IQndEdt_ViewPage* page, const CFloatPoint& start, const CFloatPoint& end);
  // Draws the line when a page is set and the caret is visible; the view's paint calls it.
  void Draw(CDC* pDC);
  // One blink (timer 2): flips the visible flag and invalidates the line's area.
  void Toggle();
  // Stops the timer and erases a visible line.
  void Hide();

  int IsVisible() const { return m_bVisible; }
  IQndEdt_ViewPage* GetPage() const { return m_pPage; }

 private:
  CWnd* ViewWindow() const;

  int m_bVisible = 0;
  IQndEdt_ViewPage* m_pPage = nullptr;
  CFloatPoint m_ptStart;
  CFloatPoint m_ptEnd;
};
