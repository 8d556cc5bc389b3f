// The About dialog (dialog 100): the product logo, the product name, the program's file version, a
// web link and a notice line naming the maker, in the interface language.
#pragma once
#include "classlib/CButton.h"
#include "classlib/CDialog.h"
#include "classlib/CStatic.h"

class IQndCore_Bitmap;

// A button that paints itself through one of four state painters (all empty here) into a memory
// bitmap; Enter on the focused button clicks it.
class COwnerDrawButton : public CButton {
  DECLARE_DYNAMIC(COwnerDrawButton)

 public:
  // State flags.
  enum { kHovered = 1, kFocused = 2, kPressed = 4, kTracking = 8, kToggled = 16 };

  COwnerDrawButton();
  ~COwnerDrawButton() override;

  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  virtual void DrawNormal(CDC* pDC, int left, int top, int right, int bottom);
  virtual void DrawHover(CDC* pDC, int left, int top, int right, int bottom);
  virtual void DrawPressed(CDC* pDC, int left, int top, int right, int bottom);
  virtual void DrawDisabled(CDC* pDC, int left, int top, int right, int bottom);
  virtual void DrawExtraState(CDC* pDC, int left, int top, int right, int bottom);

  int GetStateFlags() const { return m_nState; }

 protected:
  int m_nState = 0;
};

// The About dialog's web link: the address in a font of its own and a text colour on a background
// colour, underlined while the mouse is over it and, once clicked, until it is clicked again.
// A click tells the parent with WM_COMMAND (the control id, BN_CLICKED, no control handle).
class CAboutLinkButton : public COwnerDrawButton {
  DECLARE_DYNAMIC(CAboutLinkButton)

 public:
  CAboutLinkButton();
  ~CAboutLinkButton() override;

  void SetBkColor(COLORREF color) { m_crBackground = color; }
  void SetTextColor(COLORREF color) { m_crText = color; }
  // Face, size in tenths of a point, weight.
  void SetFontSpec(LPCWSTR face, int pointSize, int weight);
  // The font the face, size and weight above describe, made on the first call.
  CFont* GetFont();
  // Stores the text; with resize the button is fitted to it (its left and bottom edges stay) and
  // the new rectangle, in the parent's client coordinates, goes to out.
  void SetLinkText(LPCWSTR text, BOOL resize, RECT* out);
  CString GetLinkText() const { return m_strLink; }

  void DrawNormal(CDC* pDC, int left, int top, int right, int bottom) override;
  void DrawHover(CDC* pDC, int left, int top, int right, int bottom) override;
  void DrawPressed(CDC* pDC, int left, int top, int right, int bottom) override;
  void DrawDisabled(CDC* pDC, int left, int top, int right, int bottom) override;

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();

 private:
  CString m_strFace;
  int m_nPointSize = 0;
  int m_nWeight = 0;
  COLORREF m_crBackground = 0;
  COLORREF m_crText = 0;
  CString m_strLink;
  CFont* m_pFont = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The logo: a PDF picture from the skin folder drawn centred on the face colour; a file that does
// not render leaves the control plain and is tried again at the next paint.
class CLogoStatic : public CStatic {
  DECLARE_DYNAMIC(CLogoStatic)

 public:
  CLogoStatic();
  ~CLogoStatic() override;
  IQndCore_Bitmap* GetLogo() const { return m_pLogo; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnDestroy();

 private:
  IQndCore_Bitmap* m_pLogo = nullptr;

  DECLARE_MESSAGE_MAP()
};

class CAboutDlg : public CDialogEx {
 public:
  CAboutDlg();
  ~CAboutDlg() override;
  BOOL OnInitDialog() override;

  // The address the link opens: the link text (the maker's site when empty) with soft hyphens
  // made plain, "https://" put in front unless it starts with it.
  CString GetLinkAddress() const;

  CAboutLinkButton m_link;
  CLogoStatic m_logo;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Hands the address to the shell.
  virtual void OpenLink(const CString& address);
  afx_msg void OnLink();

  DECLARE_MESSAGE_MAP()
};

// The file version of the program's version resource 1: "%d.%d.%d.%04d" with the build,
// "%d.%d.%d" without; empty when the program has no version resource.
CString GetFileVersionString(BOOL withBuild);
// The same text from the two version words of a VS_FIXEDFILEINFO.
CString FormatFileVersion(DWORD versionMS, DWORD versionLS, BOOL withBuild);
// A page of a PDF file (one without an open password) rendered on white at width x height; the
// caller releases the bitmap. Null when the file, the page or the bitmap cannot be had.
IQndCore_Bitmap* RenderPdfPageToBitmap(LPCWSTR path, int pageIndex, int width, int height);
