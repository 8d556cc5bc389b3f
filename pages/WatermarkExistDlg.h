// CWatermarkExistDlg: the question a page-design dialog asks before it opens when the document
// already carries content of its kind: "Update Existing" (IDOK) or "Add New" (IDCANCEL, also Esc
// and the close box). The caller sets the kind text first ("Watermark", "Background" or
// "Header&Footer" in the language's words).
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CString.h"

class CWatermarkExistDlg : public CDialogEx {
 public:
  explicit CWatermarkExistDlg(CWnd* pParent = nullptr);
  ~CWatermarkExistDlg() override;

  BOOL OnInitDialog() override;

  CString m_strKind;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

class IQndCore_PageDesign;

// The opening of a page-design dialog: the pages are scanned for content of the kind (with the
// progress window showing findingText; cancelling ends the scan) and, when some is found and the
// dialog is not already updating, the question asked with the kind's text. The replace-existing
// flag that follows.
int AskAboutExistingContent(IQndCore_PageDesign* pDesign, int kind, UINT findingText, UINT kindText, int replace);

// The colour picker dropping from a colour button; true and the colour after OK.
class CColorButton;
bool PickPageDesignColor(CWnd* pOwner, CColorButton& button, COLORREF* color);
