// CPageNumberDateSettingDlg: "Page number and date setting", opened from the header and footer
// dialog's "Settings...": one of the date formats, one of the page number formats and a start page
// number (1..page count), handed back 0-based. Also the two format tables and the macro text the
// header and footer dialog inserts into its position boxes.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "ui/NumberEdit.h"

class IQndCore_PageDesign;

enum : int { kDateFormatCount = 21, kPageNumberFormatCount = 6 };
// The format texts by index; an index outside the table takes its nearest end.
const wchar_t* DateFormatText(int index);
const wchar_t* PageNumberFormatText(int index);
// "<<" + format + ">> ".
CString MacroText(int formatIndex, bool isDate);
// Replaces the box's selection by the macro, gives the box the focus and puts the caret right
// after the macro.
void InsertMacroText(HWND box, int formatIndex, bool isDate);

class CPageNumberDateSettingDlg : public CDialogEx {
 public:
  explicit CPageNumberDateSettingDlg(IQndCore_PageDesign* pDesign, CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;

  int m_nDateFormat = 0;
  int m_nPageNumberFormat = 0;
  int m_nStartPage = 0;  // 0-based
  CNumberEdit m_startBox;
  IQndCore_PageDesign* m_pDesign;

 protected:
  int PageCount();
  afx_msg void OnDateFormatChange();
  afx_msg void OnPageNumberFormatChange();
  afx_msg void OnStartPageChange();
  afx_msg void OnStartPageSpin(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
