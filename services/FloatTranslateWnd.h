// The floating translation panel: a small panel over the document view next to a text selection,
// with the service and language lists, the translation in a text box, Insert and Copy at the left
// and Pin and Close at the right. It translates 100 ms after it receives a text and again when a
// list changes; its place is kept as a point in page space so that it follows the page when the
// view scrolls or zooms. Beside it the rounded-rectangle painter and the list helpers that the
// selection bar and the translation pane share.
#pragma once
#include "classlib/CEdit.h"
#include "classlib/CGdiObject.h"
#include "classlib/CWnd.h"
#include "document/IQndEdt_ViewPage.h"
#include "ui/MyComboBox.h"

namespace Gdiplus {
class Graphics;
}
class CSkinWidget;
class CSkinWidgetGroup;
class IQndCore_Bitmap;
class IQndEdt_Tool;

// A rounded rectangle: corner radii width / divisor / 2 and height / divisor / 2 (both the
// smaller when they differ by more than 10), outlined, and filled with the fill colour (the outline
// colour when the fill's alpha is 0). Colours are ARGB.
void DrawRoundedRect(Gdiplus::Graphics* graphics, float x, float y, float width, float height, float divisor,
                     DWORD outline, float penWidth, bool dashed, bool filled, DWORD fill);
// The corner radii DrawRoundedRect uses.
void RoundedRectRadii(float width, float height, float divisor, float* rx, float* ry);

// The three lists of a translation panel (service, source and target language).
struct TranslationLists {
  CMyComboBox service, source, target;
  int serviceCode = 1, sourceCode = 0, targetCode = -1;
  // Creates, fills and selects them as children of the parent (ids 1111, 1112, 1113); false when one
  // cannot be made. The service starts on Google (Baidu for interface language 6), the source on
  // "Auto detect", the target on the interface language (English for the built-in one).
  bool Create(CWnd* parent, CFont* font, int dropHeight);
  // The rectangles of the three lists at (x, y) measured with the font: each its text's width + 32
  // by its height + 8, the source 24 pixels after the service, the target 72 after both.
  void Measure(CDC* dc, CFont* font, int x, int y, CRect rects[3]) const;
};

// The hover of a window's widgets: the arrow cursor, mouse-leave and hover tracking (1 ms) asked
// once per entry, and leave and enter as the widget under the mouse changes.
struct WidgetHover {
  CSkinWidget* hovered = nullptr;
  BOOL tracking = FALSE;
  // True when the widget under the mouse changed.
  bool Move(HWND window, CSkinWidget* under);
  void Leave();
};

class CFloatTranslateWnd : public CWnd {
 public:
  CFloatTranslateWnd();
  ~CFloatTranslateWnd() override;

  void SetToolAndPage(IQndEdt_Tool* tool, IQndEdt_ViewPage* page) {
    m_pTool = tool;
    m_pPage = page;
  }
  void SetSourceText(const CString& text);
  void SaveAnchor();
  void UpdatePosition();
  void FitIntoView(CRect& rect);
  void Translate(const CString& text);
  BOOL IsPinned() const { return m_bPinned; }

  // For tests and the host.
  const CString& GetSourceText() const { return m_source; }
  CString GetResultText() const;
  TranslationLists& Lists() { return m_lists; }
  CSkinWidget* FindButton(int id) const;
  CFloatPoint GetAnchor() const { return m_anchor; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnInsert();
  afx_msg void OnCopy();
  afx_msg void OnPin();
  afx_msg void OnClose();
  afx_msg LRESULT OnListChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void LayOut(const CRect& client);
  CSkinWidget* ButtonAt(CPoint point) const;

  IQndEdt_Tool* m_pTool = nullptr;
  IQndEdt_ViewPage* m_pPage = nullptr;
  CFont m_font;
  TranslationLists m_lists;
  CEdit m_result;
  CString m_source;
  BOOL m_bCreated = FALSE;
  BOOL m_bPinned = FALSE;
  BOOL m_bDragging = FALSE;
  CRect m_dragStartRect;
  CPoint m_dragStartMouse;
  CFloatPoint m_anchor;
  CRect m_header;
  CRect m_arrowRect;
  IQndCore_Bitmap* m_pArrow = nullptr;
  CSkinWidgetGroup* m_pLeft = nullptr;
  CSkinWidgetGroup* m_pRight = nullptr;
  WidgetHover m_hover;
};
