// CBlankPageSettingDlg: "Blank Page Settings", the page size (a named size or a custom one in
// inches), orientation, page count and title of a new, empty document. After IDOK the caller
// reads the width and height (points), the count and the title, and makes the document through
// the service hub.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "ui/NumberEdit.h"

struct BlankPageSize {
  CString name;
  int width = 0, height = 0;  // hundredths of a point
};

// The size table of a text of triples name, width, height, separated by line breaks; a triple
// whose numbers do not read is left out.
void ParseBlankPageSizes(const CString& text, CArray<BlankPageSize, const BlankPageSize&>& sizes);
// The title without a ".pdf" ending (any case) when something is left before it.
CString BlankDocumentTitle(const CString& typed);

class CBlankPageSettingDlg : public CDialogEx {
 public:
  explicit CBlankPageSettingDlg(CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  float m_fWidth = 612.0f;
  float m_fHeight = 792.0f;
  int m_nPageCount = 1;
  CString m_strTitle;
  CArray<BlankPageSize, const BlankPageSize&> m_sizes;
  CNumberEdit m_widthBox, m_heightBox;
  int m_nOrientation = 0;

 protected:
  void ShowCustom(bool show);
  afx_msg void OnSizeChange();
  afx_msg void OnOrientationChange();
  afx_msg void OnCountSpin(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

// Runs the dialog and, after OK, makes and opens the new document; false when cancelled or the
// document could not be made.
bool CreateBlankDocument(CWnd* pParent);
