// The "New Signature" dialog: the user types a name (shown in a script font), draws a signature
// with the mouse or picks a picture; Apply turns it into a one-page PDF file, the next numbered
// file of the user's signature folder, whose path the dialog hands back.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CEdit.h"
#include "classlib/CGdiObject.h"
#include "classlib/CImage.h"
#include "classlib/CString.h"
#include "ui/LinkButton.h"

// The freehand canvas: strokes go straight onto the window; a snapshot inside the 1-pixel frame
// keeps everything drawn so far.
class CDrawSignWnd : public CWnd {
 public:
  CImage m_snapshot;
  int m_bDrawing = 0;
  POINT m_ptLast = {0, 0};

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// Shows the chosen picture, scaled down to fit and centred.
class CImgSignWnd : public CWnd {
 public:
  void SetImage(const wchar_t* path);
  CImage m_image;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

class CPlaceSignDlg : public CDialogEx {
  DECLARE_DYNAMIC(CPlaceSignDlg)

 public:
  explicit CPlaceSignDlg(CWnd* pParent = nullptr);
  ~CPlaceSignDlg() override;

  // The signature folder ("Quandor\PlaceSign" in the roaming application data folder), made when
  // missing; false (path unchanged) when it cannot be had.
  static bool GetSignatureFolder(CString& path);
  // The next signature file: one more than the largest number among the folder's "*.pdf" titles.
  static CString NextSignatureFilePath();
  // The window text of the box as the box shows it, centred, at its measured size.
  static bool RenderTypedSignature(CEdit& box, CImage& image, HFONT font);

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  CDrawSignWnd m_canvas;
  CEdit m_textBox;
  CImgSignWnd m_imageView;
  CString m_strResultPath;
  HFONT m_hSignFont = nullptr;
  CLinkButton m_clearButton;

 protected:
  afx_msg void OnDestroy();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnType();
  afx_msg void OnDraw();
  afx_msg void OnImage();
  afx_msg void OnClear();
  void ShowMode(int mode);
  // Writes the visible surface's picture to the signature file; an empty text on success, else
  // what went wrong.
  CString MakeSignatureFile();
  DECLARE_MESSAGE_MAP()
};
