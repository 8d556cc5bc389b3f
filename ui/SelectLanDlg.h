// The "Select Language" dialog: a check list of the 29 text-recognition languages. After IDOK,
// m_languages lists the keys of the checked languages in table order, each followed by a comma
// ("English,German,"); empty when none is checked.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CListCtrl.h"

struct OcrLanguage {
  const wchar_t* key;
  UINT textId;
};
// The 29 languages, in the order of the list.
const OcrLanguage* GetOcrLanguageTable(int* count);

class CSelectLanDlg : public CDialogEx {
  DECLARE_DYNCREATE(CSelectLanDlg)

 public:
  explicit CSelectLanDlg(CWnd* pParent = nullptr);
  ~CSelectLanDlg() override;

  CString m_languages;  // the result

  BOOL OnInitDialog() override;
  CListCtrl& GetList() { return m_list; }

 protected:
  afx_msg void OnOK() override;

 private:
  CListCtrl m_list;

  DECLARE_MESSAGE_MAP()
};
