// The small modal dialogs of the page commands: Extract Pages, Insert Blank, Insert Pages (from a
// file) and Replace Pages. The command fills the input fields, runs the dialog and on IDOK reads
// the result fields; parsing page ranges, touching the document and undo are the command's work.
// Only the replace dialog opens a file itself, to learn its page count. Indices are zero-based.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CString.h"

// Positions of the subset lists.
enum PageSubset { kSubsetAll = 0, kSubsetOdd = 1, kSubsetEven = 2 };
// Fills a subset list with "All pages in range", "Odd pages only", "Even pages only" and selects
// the first.
void FillSubsetList(CWnd* list);

class CExtractPageRangeDlg : public CDialogEx {
 public:
  explicit CExtractPageRangeDlg(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nCurrentPage = 0;      // in: gives the initial range text
  int m_nPageCount = 0;        // in: shown in the "of" label
  CString m_strInitialRange;   // in: shown instead of the current page when given
  CString m_strRange;          // out
  int m_nSubset = kSubsetAll;  // out
};

class CInsertBlankPagesDlg : public CDialogEx {
 public:
  explicit CInsertBlankPagesDlg(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nCount = 1;  // in and out; not bounded here

 protected:
  afx_msg void OnSpin(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

class CInsertFilesDlg : public CDialogEx {
 public:
  explicit CInsertFilesDlg(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nSourcePageCount = 0;
  int m_nTargetPageCount = 0;
  CString m_strSourcePath;
  int m_nPlace = 0;       // 0 first page, 1 last page, 2 at a page
  int m_nPosition = -1;   // in: a target page to preselect (-1 none); out: the insertion index
  int m_bAllPages = 1;    // out: 1 all pages, 0 the range text
  CString m_strRange;     // out, when the range is chosen
  int m_nSubset = kSubsetAll;

 protected:
  afx_msg void OnPlace(UINT nID);
  afx_msg void OnPages(UINT nID);
  DECLARE_MESSAGE_MAP()
};

class CReplacePagesDlg : public CDialogEx {
 public:
  explicit CReplacePagesDlg(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nFirst = 0, m_nLast = 0;              // pages to replace, in and out
  int m_nTargetPageCount = 0;
  CString m_strTargetName;
  int m_nSourceFirst = 0, m_nSourceLast = 0;  // replacement pages, in and out
  int m_nSourcePageCount = 0;                 // set when the source loads
  CString m_strSourcePath;                    // out: the chosen file

 protected:
  afx_msg void OnBrowse();
  afx_msg void OnSpin(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  int EditValue(int id);
  void SetEditValue(int id, int value);
};
