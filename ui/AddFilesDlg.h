// The "Add Files" dialog: collects an ordered list of PDF and image files for the commands that
// combine files or process several at once. Files come from a multi-select file dialog or are
// dragged onto the list (folders too); Move Up, Move Down and Remove (or the arrow and Delete keys)
// arrange them. A password-protected PDF is opened once with the password prompt, so that its
// password travels with the file. After IDOK the caller reads the files with GetFiles.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CDialog.h"
#include "ui/xlistctrl.h"

// One file of the list. A record that owns a temporary file deletes it when it is destroyed.
class CAddFileItem {
 public:
  CAddFileItem() = default;
  CAddFileItem(const CAddFileItem& other) = default;
  CAddFileItem& operator=(const CAddFileItem&) = delete;
  ~CAddFileItem();

  CString m_strPath;
  CString m_strTempPath;
  CString m_strExtra;
  CString m_strPassword;  // the open password accepted for the PDF, empty when none was needed
  int m_nValue = 0;
  BOOL m_bImage = FALSE;
};

class CAddFilesDlg : public CDialogEx {
  DECLARE_DYNAMIC(CAddFilesDlg)

 public:
  explicit CAddFilesDlg(CWnd* pParent = nullptr);
  ~CAddFilesDlg() override;

  CString m_strFilter;         // of the file dialog; text 34097 when left empty
  BOOL m_bCombine = FALSE;     // OK only with at least two files
  BOOL m_bShowBlank = FALSE;   // shows "Create Blank Document"

  // Appends a copy of every file of the result; the caller deletes them.
  void GetFiles(CArray<CAddFileItem*, CAddFileItem*>& files) const;
  int GetFileCount() const { return m_result.GetSize(); }
  CString GetFilePath(int index) const;
  CString GetFilePassword(int index) const;
  xlistctrl& GetList() { return m_list; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnAddFiles();
  afx_msg void OnMoveUp();
  afx_msg void OnMoveDown();
  afx_msg void OnRemove();
  afx_msg void OnCreateBlank();
  afx_msg void OnListDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult);

 private:
  static bool AddFileCallback(void* context, const CString& path);
  static void ItemAddedCallback(void* context, int row, const CString& path);
  // The record of a file about to be added; null when the file is refused.
  CAddFileItem* MakeRecord(const CString& path);
  void UpdateButtons();
  void UpdateCombineOk();
  void ClearResult();

  xlistctrl m_list;
  CAddFileItem* m_pPending = nullptr;
  CArray<CAddFileItem*, CAddFileItem*> m_result;

  DECLARE_MESSAGE_MAP()
};
