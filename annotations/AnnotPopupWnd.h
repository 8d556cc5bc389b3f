// The pop-up note window of an annotation: a floating, rounded child of the document view with the
// annotation's type as title, its author and creation date, a close button, a rich-edit text body
// holding the annotation's contents, five colour swatches that recolour the annotation, two resize
// grips in the lower corners, and, while the pointer is over it, a triangular connector pointing
// to the annotation on the page.
//
// The page's pop-up manager (CQndEdt_ViewPage) creates, shows, hides, repositions and destroys
// these windows; the window writes its text back into the annotation when it loses the focus or is
// closed.
#pragma once
#include "classlib/CRichEditCtrl.h"
#include "classlib/CToolTipCtrl.h"
#include "classlib/CWnd.h"

class IQndCore_Annot;
class IQndCore_Bitmap;
class CSkinWidget;
class CSkinWidgetGroup;
class IQndEdt_ViewPage;
class CAnnotPopupConnector;

// The text body: takes the pop-up's colour and shows a grey border only while it has the focus,
// is hovered or holds text.
class CAnnotPopupEdit final : public CRichEditCtrl {
 public:
  explicit CAnnotPopupEdit(COLORREF color) : m_crColor(color) {}
  void SetColor(COLORREF color);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PaintBorder();
  int m_nTracking = 0;
  int m_bFocus = 0;
  COLORREF m_crColor;
};

class CAnnotPopupWnd final : public CWnd {
 public:
  static const int kSwatchCount = 5;
  static const UINT kFirstSwatch = 33979;

  CAnnotPopupWnd(IQndEdt_ViewPage* page, IQndCore_Annot* annot);
  ~CAnnotPopupWnd() override;

  // Creates the window hidden, as a child of the view window, at the rectangle (view client
  // coordinates); FALSE when it cannot be made.
  BOOL CreatePopup(CWnd* view, const RECT& rect);
  IQndCore_Annot* GetAnnot() const { return m_pAnnot; }
  CAnnotPopupEdit* GetTextBody() const { return m_pEdit; }
  // Keeps a rectangle of view client coordinates at least 100 x 100 and inside the visible part
  // of the page.
  void ClampToView(RECT& rect);
  // Puts the window back at its page position after the view scrolled or zoomed.
  void RestorePosition();
  void UpdateConnector(bool show);
  // Writes the text body into the annotation when it changed; marks the document modified.
  void CommitText();
  // Re-reads the annotation's colour.
  void RefreshColor();
  // Hides the window, its text written back first.
  void Close();
  void EditCopy();
  void EditCut();
  void EditPaste();
  void EditUndo();
  void EditRedo();
  bool HasConnector() const { return m_pConnector != nullptr; }
  CAnnotPopupConnector* GetConnector() const { return m_pConnector; }
  // The close button's rectangle (client coordinates).
  RECT GetCloseRect() const { return m_rcClose; }
  // The close button's picture (rendered from the skin), null when the file did not load.
  IQndCore_Bitmap* GetCloseIcon() const { return m_pCloseIcon; }
  // The swatch colours, in order.
  static COLORREF SwatchColor(int index);
  // The colour swatches (null before creation) and their tooltips.
  CSkinWidgetGroup* GetSwatches() const { return m_pSwatches; }
  CToolTipCtrl& GetTooltip() { return m_tooltip; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int OnCreate();
  void OnSize();
  void OnPaint();
  void OnLButtonDown(POINT point);
  void OnMouseMove(UINT flags, POINT point);
  void OnLButtonUp(POINT point);
  void OnColorSwatch(UINT id);
  // The swatch under a client point (and its group); null when none.
  CSkinWidget* HitTestSwatch(POINT point, CSkinWidgetGroup** group = nullptr) const;
  void CreateSwatches();
  // The swatch under the pointer changed: the old one loses its hover look, the new one gets it.
  void HoverSwatch(CSkinWidget* swatch);
  // Checks the swatch of the colour and unchecks the others.
  void CheckSwatchOf(COLORREF color);
  // The title text of the annotation's type ("" for types without one).
  CString TitleText() const;
  // The window rectangle in view client coordinates.
  RECT ViewRect() const;
  // The rectangle a drag gives from the offset of the pointer since the press.
  RECT DraggedRect(POINT point) const;
  COLORREF AnnotColor() const;

  int m_nTracking = 0;
  IQndCore_Annot* m_pAnnot;
  CAnnotPopupConnector* m_pConnector = nullptr;
  RECT m_rcClose = {0, 0, 0, 0};
  HRGN m_hGripLeft = nullptr;
  HRGN m_hGripRight = nullptr;
  int m_nDragMode = -1;
  POINT m_ptDragStart = {0, 0};
  int m_bDragging = 0;
  RECT m_rcDragWindow = {0, 0, 0, 0};
  RECT m_rcRubberBand = {0, 0, 0, 0};
  float m_fPageX = 0;
  float m_fPageY = 0;
  CAnnotPopupEdit* m_pEdit = nullptr;
  IQndEdt_ViewPage* m_pPage;
  int m_bFocus = 0;
  RECT m_rcTitle = {0, 0, 0, 0};
  int m_nTitleHeight = 20;
  IQndCore_Bitmap* m_pCloseIcon = nullptr;
  CSkinWidgetGroup* m_pSwatches = nullptr;
  CSkinWidget* m_pHoverSwatch = nullptr;
  CToolTipCtrl m_tooltip;
  COLORREF m_crColor = 0xAFFFFF;
};

// The connector window: a translucent yellow triangle from the pop-up's edge to its annotation.
class CAnnotPopupConnector final : public CWnd {
 public:
  ~CAnnotPopupConnector() override;
  void SetPoints(POINT p1, POINT p2, POINT p3);
  bool HasPoints(POINT p1, POINT p2, POINT p3) const {
    const POINT q[3] = {p1, p2, p3};
    for (int i = 0; i < 3; ++i)
      if (q[i].x != m_pt[i].x || q[i].y != m_pt[i].y) return false;
    return true;
  }
  // Keeps what the view shows at the rectangle (the view's client coordinates), taken while the
  // connector is hidden: the translucent triangle is drawn over it on every paint.
  void CaptureBackground(HWND view, const RECT& rect);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HBITMAP m_hBackground = nullptr;
  HRGN m_hRegion = nullptr;
  POINT m_pt[3] = {};
};

// The connector between an annotation and its pop-up: the rectangle (view client coordinates) and
// the apex p1 at the annotation and the base p2, p3 on the pop-up's edge, relative to the
// rectangle. False when the two overlap on the screen or the triangle is empty.
bool ComputePopupConnector(const RECT& annot, const RECT& popup, RECT* rect, POINT* p1, POINT* p2, POINT* p3);
// The string id of an annotation type's pop-up title; 0 for types without one.
UINT GetAnnotTitleStringId(IQndCore_Annot* annot);
