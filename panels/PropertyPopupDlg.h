// The property pop-up: a modal, borderless, rounded window with a pointer on its right side that
// the property views open from the icon buttons of their collapsed strip. It hosts one page, chosen
// by its kind (the page's dialog template): the font list, the font-size list, the alignment
// buttons, a colour palette or the line-width list. The page applies each choice to its owner view
// at once; the list pages then close the pop-up, the colour and alignment pages leave it open. A
// click or right click outside, or Esc, closes it.
//
// The owner constructs it on its stack with its view window and the screen rectangle of the clicked
// button, fills the fields of the kind, sets the kind and the owner, and calls DoModal.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CGdiObject.h"
#include "ui/MyComboBox.h"

class CSkinWidget;
class CSkinWidgetGroup;

// What the pop-up's pages tell the text format view.
class IQndEdt_TextFormatPopupOwner {
 public:
  virtual ~IQndEdt_TextFormatPopupOwner() = default;
  virtual void SelectFontFace(int position) = 0;
  virtual void SelectFontSize(int position) = 0;
  virtual void SetAlignState(int align) = 0;
  virtual void SetTextColor(COLORREF color) = 0;
};

// What the pop-up's pages tell the annotation property view.
class IQndEdt_AnnotPropertyPopupOwner {
 public:
  virtual ~IQndEdt_AnnotPropertyPopupOwner() = default;
  virtual void SetStrokeColor(COLORREF color) = 0;
  virtual void SetFillColor(COLORREF color) = 0;
  // Selects the width list's item and applies the width position + 1.
  virtual void SetLineWidthIndex(int position) = 0;
};

// The kinds: the dialog templates of the pages.
enum {
  kPopupFontFace = 349,
  kPopupFontSize = 354,
  kPopupAlign = 356,
  kPopupColor = 358,
  kPopupLineWidth = 363,
};

// The sizes of the font-size list, in points.
extern const float kPopupFontSizes[21];
// The colours of the palette page, first the colour button's.
extern const COLORREF kPopupPalette[6];

// The grey of every page's background.
const COLORREF kPopupBackground = 0xF7F7F7;

// A page: a child dialog on the pop-up's light grey, where Esc does nothing.
class CPropertyPopupPage : public CDialogEx {
 public:
  // parent: the pop-up.
  CPropertyPopupPage(UINT templateId, CDialog* parent) : CDialogEx(templateId, parent), m_nTemplate(templateId), m_pPopup(parent) {}
  UINT GetTemplateId() const { return m_nTemplate; }
  BOOL DestroyWindow() override;
  // Esc in the page closes the pop-up (an open list closes first); Enter does nothing.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnCancel() override { EndPopup(); }
  void OnOK() override {}

 protected:
  // Ends the pop-up that holds the page.
  void EndPopup();
  // The pop-up gives the mouse to the page while it is over it; when the mouse has left the page
  // the pop-up takes it back, so that a click outside still closes it.
  void TrackLeave();
  void ReturnMouseIfOutside();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  int m_nTracking = 0;
  CBrush m_brush;
  UINT m_nTemplate;
  CDialog* m_pPopup;
  DECLARE_MESSAGE_MAP()
};

// The font face list (mode 0) or the font size list (mode 1).
class CFontPopupPage : public CPropertyPopupPage {
 public:
  CFontPopupPage(int mode, CDialog* parent);
  BOOL OnInitDialog() override;
  CMyComboBox& GetCombo() { return m_combo; }
  float GetCurrentSize() const { return m_fSize; }

  int m_nMode;
  int m_nFaceIndex = -1;
  CString m_faceText;
  int m_nSizeIndex = -1;
  CString m_sizeText;
  IQndEdt_TextFormatPopupOwner* m_pOwner = nullptr;

 protected:
  afx_msg LRESULT OnComboSelChange(WPARAM id, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void FillFaces();
  void FillSizes();
  CMyComboBox m_combo;
  float m_fSize = 12.0f;
};

// The line widths 1 to 12.
class CLineWidthPopupPage : public CPropertyPopupPage {
 public:
  explicit CLineWidthPopupPage(CDialog* parent);
  BOOL OnInitDialog() override;
  CMyComboBox& GetCombo() { return m_combo; }

  float m_fWidth = 1.0f;
  IQndEdt_AnnotPropertyPopupOwner* m_pOwner = nullptr;

 protected:
  afx_msg LRESULT OnComboSelChange(WPARAM id, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CMyComboBox m_combo;
};

// A page of skinned widgets in one group: it paints them, hovers them and passes clicks on; a
// released widget becomes the checked one.
class CWidgetPopupPage : public CPropertyPopupPage {
 public:
  CWidgetPopupPage(UINT templateId, CDialog* parent) : CPropertyPopupPage(templateId, parent) {}
  ~CWidgetPopupPage() override;
  BOOL DestroyWindow() override;
  CSkinWidgetGroup* GetGroup() const { return m_pGroup; }
  CSkinWidget* GetChecked() const { return m_pChecked; }

 protected:
  // The widget was released on and is now the checked one.
  virtual void OnWidgetChosen(CSkinWidget*) {}
  // Centres the group in the page.
  void CentreGroup();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  CSkinWidgetGroup* m_pGroup = nullptr;
  CSkinWidget* m_pHovered = nullptr;
  CSkinWidget* m_pChecked = nullptr;
};

// The four alignment buttons.
class CAlignPopupPage : public CWidgetPopupPage {
 public:
  explicit CAlignPopupPage(CDialog* parent) : CWidgetPopupPage(kPopupAlign, parent) {}
  BOOL OnInitDialog() override;
  // 32938 left 0, 32939 centre 1, 32941 right 2, 32942 justified 3; -1 for any other command.
  static int AlignOfCommand(int command);

  int m_nAlign = 0;
  IQndEdt_TextFormatPopupOwner* m_pOwner = nullptr;

 protected:
  void OnWidgetChosen(CSkinWidget* widget) override;
};

// The colour button and five swatches of the palette.
class CColorPopupPage : public CWidgetPopupPage {
 public:
  explicit CColorPopupPage(CDialog* parent) : CWidgetPopupPage(kPopupColor, parent) {}
  BOOL OnInitDialog() override;
  // The command ids of the palette: the annotation's (fill) or the text's.
  static const int* Commands(BOOL fill);

  COLORREF m_color = 0;
  BOOL m_bFill = FALSE;
  IQndEdt_TextFormatPopupOwner* m_pTextOwner = nullptr;
  IQndEdt_AnnotPropertyPopupOwner* m_pAnnotOwner = nullptr;

 protected:
  afx_msg void OnPaletteCommand(UINT id);
  DECLARE_MESSAGE_MAP()
};

class CPropertyPopupDlg : public CDialogEx {
 public:
  // anchor: the clicked button in screen coordinates.
  CPropertyPopupDlg(CWnd* parent, const RECT& anchor);
  ~CPropertyPopupDlg() override;

  void SetKind(int kind) { m_nKind = kind; }
  int GetKind() const { return m_nKind; }
  void SetOwner(IQndEdt_TextFormatPopupOwner* owner) {
    m_pTextOwner = owner;
    m_nOwnerKind = 0;
  }
  void SetOwner(IQndEdt_AnnotPropertyPopupOwner* owner) {
    m_pAnnotOwner = owner;
    m_nOwnerKind = 1;
  }
  CPropertyPopupPage* GetPage() const { return m_pPage; }

  // The current values the page starts from.
  int m_nFaceIndex = -1;
  CString m_faceText;
  int m_nSizeIndex = -1;
  CString m_sizeText;
  COLORREF m_color = 0;
  int m_nAlign = 0;
  float m_fLineWidth = 1.0f;
  BOOL m_bFill = FALSE;

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  // Where W goes so that it stands on the anchor A inside the screen S.
  static CRect Place(const CRect& window, const CRect& anchor, const CRect& screen);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnOutsideClick(WPARAM x, LPARAM y);
  afx_msg LRESULT OnPointOutside(WPARAM, LPARAM point);
  DECLARE_MESSAGE_MAP()

 private:
  bool IsOutsideWindow(CPoint client) const;
  CRect m_anchor;
  int m_nKind = 0;
  int m_nOwnerKind = -1;
  IQndEdt_TextFormatPopupOwner* m_pTextOwner = nullptr;
  IQndEdt_AnnotPropertyPopupOwner* m_pAnnotOwner = nullptr;
  CPropertyPopupPage* m_pPage = nullptr;
};
