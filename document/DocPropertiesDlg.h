// The "Document Properties" dialog: facts about an open document on two tab pages, "Description"
// (file, information strings, dates, producer, PDF version, page size, page count) and "Security"
// (the security method and what the document permits). Read-only: OK and Cancel only close it.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CTabCtrl.h"

class IQndEdt_Document;

// A tab control that keeps up to 16 windows as its pages and shows the page of the selected tab.
class CTabSheet : public CTabCtrl {
  DECLARE_DYNCREATE(CTabSheet)

 public:
  static constexpr int kMaxPages = 16;

  CTabSheet();
  ~CTabSheet() override;

  // Before the last held page whose order value is lower (unsigned), else at the front; 0 when
  // 16 pages are held already.
  int AddPage(LPCWSTR title, CWnd* page, unsigned order);
  // One tab per page; shows the last page of that title (the first without one). Returns the
  // index of the page shown before.
  int Show(LPCWSTR title);
  // Places every page over the tab control's page area and shows the one with the index.
  void SetRect(int index);
  // Shows another page; the previous index, or -1 for an index out of range.
  int SetCurSel(int index);

  int GetPageCount() const { return m_nCount; }
  int GetCurrent() const { return m_nCurrent; }
  HWND GetPage(int index) const { return index >= 0 && index < m_nCount ? m_pages[index] : nullptr; }
  CString GetTitle(int index) const { return index >= 0 && index < m_nCount ? m_titles[index] : CString(); }

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);

 private:
  CString m_titles[kMaxPages];
  unsigned m_orders[kMaxPages] = {};
  HWND m_pages[kMaxPages] = {};
  int m_nCount = 0;
  int m_nCurrent = 0;

  DECLARE_MESSAGE_MAP()
};

// The "Description" page (dialog 415).
class CDocInfoDlg : public CDialogEx {
  DECLARE_DYNAMIC(CDocInfoDlg)

 public:
  CDocInfoDlg();
  ~CDocInfoDlg() override;
  BOOL OnInitDialog() override;

  IQndEdt_Document* document = nullptr;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

// The "Security" page (dialog 417).
class CDocSecurityDlg : public CDialogEx {
  DECLARE_DYNAMIC(CDocSecurityDlg)

 public:
  CDocSecurityDlg();
  ~CDocSecurityDlg() override;
  BOOL OnInitDialog() override;
  // The nine rows of the restrictions summary for a permission word.
  void ShowRestrictions(int permissions, int encrypted);

  IQndEdt_Document* document = nullptr;

 protected:
  afx_msg void OnChangeSetting();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

class CDocumentPropertiesDlg : public CDialogEx {
 public:
  explicit CDocumentPropertiesDlg(CWnd* pParent = nullptr);
  ~CDocumentPropertiesDlg() override;
  BOOL OnInitDialog() override;

  IQndEdt_Document* document = nullptr;
  CDocInfoDlg* GetInfoPage() const { return m_pInfoPage; }
  CDocSecurityDlg* GetSecurityPage() const { return m_pSecurityPage; }
  CTabSheet& GetTabSheet() { return m_tabSheet; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnDestroy();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

 private:
  CDocInfoDlg* m_pInfoPage = nullptr;
  CDocSecurityDlg* m_pSecurityPage = nullptr;
  CTabSheet m_tabSheet;

  DECLARE_MESSAGE_MAP()
};

// The version a PDF file's first line gives: what follows its first "%" (the whole line without
// one), at most 7 characters; empty when the file cannot be read.
CString ReadPdfVersionLine(const CString& path);
