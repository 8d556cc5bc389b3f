// The "Link" dialog, which sets what a link does (go to a page view, open a web page, open a file)
// and how its rectangle looks, and the two prompts shown before a link opens a file or a web
// address.
#pragma once
#include "classlib/CComboBox.h"
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "ui/ColorButton.h"

class IQndCore_Annot;

class CQndEdt_LinkSettingDlg : public CDialogEx {
  DECLARE_DYNAMIC(CQndEdt_LinkSettingDlg)

 public:
  enum { kGoToView = 1, kOpenWeb = 2, kOpenFile = 3 };

  explicit CQndEdt_LinkSettingDlg(CWnd* pParent = nullptr);
  ~CQndEdt_LinkSettingDlg() override;

  // Starts the dialog from an existing link: its action, address or file, border, colour and
  // highlight mode (a new link starts from the defaults).
  void LoadFromLink(IQndCore_Annot* link);
  // Applies the dialog's appearance to the link (border, colour and opacity when visible, the
  // highlight mode) and writes its appearance.
  void ApplyLook(IQndCore_Annot* link) const;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  CString m_strFilePath;
  CStringA m_strWebAddress;  // UTF-8
  int m_nAction = 0;
  int m_nThickness = 1;
  int m_nBorderStyle = 1;  // 1 solid, 5 dashed, 4 underline
  int m_nHighlight = 0;    // 0 none, 1 invert, 2 outline, 3 push
  COLORREF m_color = 0xFFFFFF;
  int m_bVisible = 1;
  int m_bNoColor = 0;
  CString m_strOkText;
  CComboBox m_borderList;
  CComboBox m_thicknessList;
  CComboBox m_highlightList;
  CColorButton m_colorButton;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnGoToView();
  afx_msg void OnOpenWeb();
  afx_msg void OnOpenFile();
  afx_msg void OnBrowse();
  afx_msg void OnVisible();
  afx_msg void OnColor();
  afx_msg void OnBorderChange();
  afx_msg void OnThicknessChange();
  afx_msg void OnHighlightChange();
  void SetAction(int action);

  bool m_bFromLink = false;
  DECLARE_MESSAGE_MAP()
};

class CQndEdt_TrustLanchFileDlg : public CDialogEx {
  DECLARE_DYNAMIC(CQndEdt_TrustLanchFileDlg)

 public:
  explicit CQndEdt_TrustLanchFileDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  CString m_strFilePath;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

class CQndEdt_TrustWebSiteDlg : public CDialogEx {
  DECLARE_DYNAMIC(CQndEdt_TrustWebSiteDlg)

 public:
  explicit CQndEdt_TrustWebSiteDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  CString m_strWebAddress;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};
