/*
 * Runs the four page-command dialogs with a few helpers that read and write integer boxes, enable
 * and check controls, and read combo selections by control id. Each OnInitDialog applies the
 * interface font and the language texts, then fills the controls from the input fields. The
 * handlers keep the controls in step while the dialog is open. Each OnOK copies the controls into
 * the output fields before closing. Spin buttons are tied to their edit boxes as buddies; their
 * delta handlers write the new value themselves and set the result to 1, which keeps the up-down
 * control from moving its own position.
 */
#include "pages/PageDialogs.h"

#include <commctrl.h>

#include <algorithm>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CFileDialog.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/OpenPDFErroDlg.h"
#include "services/TextConvert.h"

namespace {

// Every dialog starts the same way: the interface font, then its language texts.
void PrepareDialog(CDialog* dialog, UINT id) {
  ApplyUIFontToWindowTree(dialog);
  TranslateDialog("Quandor", dialog, id);
}

// _wtoi returns 0 for text that does not start with a number, so an empty box reads as 0.
int ReadInt(CWnd* dialog, int id) {
  CString text;
  dialog->GetDlgItem(id)->GetWindowText(text);
  return _wtoi(text);
}

void WriteInt(CWnd* dialog, int id, int value) {
  CString text;
  text.Format(L"%d", value);
  dialog->SetDlgItemText(id, text);
}

void SetFormatted(CWnd* dialog, int id, const CString& format, int value) {
  CString text;
  text.Format(format, value);
  dialog->SetDlgItemText(id, text);
}

void Enable(CWnd* dialog, int id, BOOL enable) { ::EnableWindow(::GetDlgItem(dialog->m_hWnd, id), enable); }
void Check(CWnd* dialog, int id, BOOL check) { ::CheckDlgButton(dialog->m_hWnd, id, check ? BST_CHECKED : BST_UNCHECKED); }
// Gives CB_ERR (-1) when nothing is selected.
int ListSelection(CWnd* dialog, int id) {
  return static_cast<int>(::SendDlgItemMessageW(dialog->m_hWnd, id, CB_GETCURSEL, 0, 0));
}

}  // namespace

// The items are added in PageSubset order, so the selected index is the enum value.
void FillSubsetList(CWnd* list) {
  for (UINT id : {IDS_PAGES_ALL_IN_RANGE, IDS_PAGES_ODD, IDS_PAGES_EVEN})
    list->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(GetLangString("Quandor", id))));
  list->SendMessage(CB_SETCURSEL, 0);
}

// ---- Extract Pages -----------------------------------------------------------------------------------

CExtractPageRangeDlg::CExtractPageRangeDlg(CWnd* pParent) : CDialogEx(IDD_EXTRACT_PAGES, pParent) {}

BOOL CExtractPageRangeDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  PrepareDialog(this, IDD_EXTRACT_PAGES);
  CString range = m_strInitialRange;
  // With no initial range, the current page is shown 1-based with a trailing comma, e.g. page
  // index 4 shows "5,".
  if (range.IsEmpty()) range.Format(L"%d,", m_nCurrentPage + 1);
  SetDlgItemText(IDC_PAGES_RANGE, range);
  FillSubsetList(GetDlgItem(IDC_PAGES_LIST));
  SetFormatted(this, IDC_EXTRACT_OF, GetLangString("Quandor", IDS_PAGES_OF), m_nPageCount);
  return TRUE;
}

void CExtractPageRangeDlg::OnOK() {
  GetDlgItem(IDC_PAGES_RANGE)->GetWindowText(m_strRange);
  // An empty range shows the warning and keeps the dialog open.
  if (m_strRange.IsEmpty()) {
    AfxShowMessageBox(m_hWnd, GetLangString("Quandor", IDS_PAGES_BAD_RANGE), L"", MB_OKCANCEL);
    return;
  }
  m_nSubset = ListSelection(this, IDC_PAGES_LIST);
  CDialogEx::OnOK();
}

// ---- Insert Blank ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CInsertBlankPagesDlg, CDialogEx)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PAGES_SPIN1, &CInsertBlankPagesDlg::OnSpin)
END_MESSAGE_MAP()

CInsertBlankPagesDlg::CInsertBlankPagesDlg(CWnd* pParent) : CDialogEx(IDD_INSERT_BLANK, pParent) {}

BOOL CInsertBlankPagesDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  PrepareDialog(this, IDD_INSERT_BLANK);
  ::SendDlgItemMessageW(m_hWnd, IDC_PAGES_SPIN1, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_PAGES_EDIT1)), 0);
  WriteInt(this, IDC_PAGES_EDIT1, 1);
  return TRUE;
}

void CInsertBlankPagesDlg::OnSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* delta = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The spin's delta is subtracted from the box, e.g. 3 with iDelta 1 becomes 2. Nothing here
  // bounds the value.
  WriteInt(this, IDC_PAGES_EDIT1, ReadInt(this, IDC_PAGES_EDIT1) - delta->iDelta);
  *pResult = 1;  // the spin keeps its own position
}

void CInsertBlankPagesDlg::OnOK() {
  m_nCount = ReadInt(this, IDC_PAGES_EDIT1);
  CDialogEx::OnOK();
}

// ---- Insert Pages from a file ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CInsertFilesDlg, CDialogEx)
  ON_COMMAND_RANGE(IDC_PAGES_FIRST, IDC_PAGES_AT, &CInsertFilesDlg::OnPlace)
  ON_COMMAND_RANGE(IDC_PAGES_ALL, IDC_PAGES_SOME, &CInsertFilesDlg::OnPages)
END_MESSAGE_MAP()

CInsertFilesDlg::CInsertFilesDlg(CWnd* pParent) : CDialogEx(IDD_INSERT_FILES, pParent) {}

BOOL CInsertFilesDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  PrepareDialog(this, IDD_INSERT_FILES);
  // The position box is enabled only for place 2, "at a page".
  Enable(this, IDC_PAGES_EDIT1, m_nPlace == 2);
  WriteInt(this, IDC_PAGES_EDIT1, 1);
  SetFormatted(this, IDC_PAGES_TARGET_COUNT, L"/ %d", m_nTargetPageCount);
  // A preselected position switches to "at a page" whatever m_nPlace was, and shows the position
  // 1-based.
  if (m_nPosition < 0) {
    Check(this, IDC_PAGES_FIRST, TRUE);
  } else {
    m_nPlace = 2;
    Check(this, IDC_PAGES_AT, TRUE);
    Enable(this, IDC_PAGES_EDIT1, TRUE);
    WriteInt(this, IDC_PAGES_EDIT1, m_nPosition + 1);
  }
  CWnd* location = GetDlgItem(IDC_PAGES_LIST);
  for (UINT id : {IDS_PAGES_BEFORE, IDS_PAGES_AFTER})
    location->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(GetLangString("Quandor", id))));
  location->SendMessage(CB_SETCURSEL, 0);
  int slash = m_strSourcePath.ReverseFind(L'\\');
  SetDlgItemText(IDC_PAGES_FILE_NAME, slash > 0 ? m_strSourcePath.Mid(slash + 1) : m_strSourcePath);
  FillSubsetList(GetDlgItem(IDC_PAGES_SUBSET));
  Check(this, IDC_PAGES_ALL, TRUE);
  // The range box starts as "1" and is disabled, because "All" is checked.
  SetDlgItemText(IDC_PAGES_RANGE, L"1");
  Enable(this, IDC_PAGES_RANGE, FALSE);
  SetFormatted(this, IDC_PAGES_SOURCE_COUNT, GetLangString("Quandor", IDS_PAGES_OF), m_nSourcePageCount);
  return TRUE;
}

void CInsertFilesDlg::OnPlace(UINT nID) {
  // The place radios are a consecutive id range (first, last, at), so the offset from
  // IDC_PAGES_FIRST gives 0, 1 or 2.
  m_nPlace = static_cast<int>(nID - IDC_PAGES_FIRST);
  Enable(this, IDC_PAGES_EDIT1, m_nPlace == 2);
}

void CInsertFilesDlg::OnPages(UINT nID) {
  // Either radio clears m_strRange; OnOK reads it again only when "Some" is checked.
  m_bAllPages = nID == IDC_PAGES_ALL ? 1 : 0;
  m_strRange.Empty();
  Enable(this, IDC_PAGES_RANGE, !m_bAllPages);
}

void CInsertFilesDlg::OnOK() {
  // Example with a 10-page target: "at" with box 4 and "after" gives 3 + 1 = 4. "Last" with
  // "after" gives 11, which is clamped to 10. "First" with "after" gives 1.
  int position = m_nPlace == 0 ? 0 : m_nPlace == 1 ? m_nTargetPageCount : ReadInt(this, IDC_PAGES_EDIT1) - 1;
  if (ListSelection(this, IDC_PAGES_LIST) == 1) ++position;
  m_nPosition = std::max(0, std::min(position, m_nTargetPageCount));
  if (::IsDlgButtonChecked(m_hWnd, IDC_PAGES_SOME)) GetDlgItem(IDC_PAGES_RANGE)->GetWindowText(m_strRange);
  m_nSubset = ListSelection(this, IDC_PAGES_SUBSET);
  CDialogEx::OnOK();
}

// ---- Replace Pages -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CReplacePagesDlg, CDialogEx)
  ON_COMMAND(IDC_PAGES_BROWSE, &CReplacePagesDlg::OnBrowse)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PAGES_SPIN1, &CReplacePagesDlg::OnSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PAGES_SPIN2, &CReplacePagesDlg::OnSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PAGES_SPIN3, &CReplacePagesDlg::OnSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PAGES_SPIN4, &CReplacePagesDlg::OnSpin)
END_MESSAGE_MAP()

CReplacePagesDlg::CReplacePagesDlg(CWnd* pParent) : CDialogEx(IDD_REPLACE_PAGES, pParent) {}

int CReplacePagesDlg::EditValue(int id) { return ReadInt(this, id); }
void CReplacePagesDlg::SetEditValue(int id, int value) { WriteInt(this, id, value); }

BOOL CReplacePagesDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  PrepareDialog(this, IDD_REPLACE_PAGES);
  for (int i = 0; i < 4; ++i)
    ::SendDlgItemMessageW(m_hWnd, IDC_PAGES_SPIN1 + i, UDM_SETBUDDY,
                          reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_PAGES_EDIT1 + i)), 0);
  // The boxes show 1-based pages. The source boxes stay disabled until OnBrowse loads a file.
  SetEditValue(IDC_PAGES_EDIT1, m_nFirst + 1);
  SetEditValue(IDC_PAGES_EDIT2, m_nLast + 1);
  SetEditValue(IDC_PAGES_EDIT3, m_nSourceFirst + 1);
  SetEditValue(IDC_PAGES_EDIT4, m_nSourceLast + 1);
  SetFormatted(this, IDC_PAGES_LABEL1, L"%d", m_nTargetPageCount);
  SetDlgItemText(IDC_PAGES_LABEL3, m_strTargetName);
  Enable(this, IDC_PAGES_EDIT3, FALSE);
  Enable(this, IDC_PAGES_EDIT4, FALSE);
  return TRUE;
}

void CReplacePagesDlg::OnSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* delta = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The four spins and the four edit boxes are consecutive ids: 0 and 1 are the target's first and
  // last page, 2 and 3 the source's.
  int spin = static_cast<int>(pNMHDR->idFrom) - IDC_PAGES_SPIN1;  // 0 to 3
  int edit = IDC_PAGES_EDIT1 + spin;
  int limit = spin < 2 ? m_nTargetPageCount : m_nSourcePageCount;
  // Clamped to 1..count, with at least 1 as the upper end even when a count is 0. Example: a
  // 10-page target, box 10, iDelta -1 gives 11, which is clamped to 10.
  int value = std::max(1, std::min(EditValue(edit) - delta->iDelta, std::max(limit, 1)));
  SetEditValue(edit, value);
  // The from and to boxes are kept ordered. Raising "from" above "to" raises "to" with it;
  // lowering "to" below "from" lowers "from". Example: from 5 spun to 6 while to is 5 sets to to
  // 6.
  bool from = spin % 2 == 0;
  int pair = from ? edit + 1 : edit - 1;
  if (from && EditValue(pair) < value) SetEditValue(pair, value);
  if (!from && EditValue(pair) > value) SetEditValue(pair, value);
  *pResult = 1;
}

void CReplacePagesDlg::OnBrowse() {
  CFileDialog files(TRUE, L".pdf", nullptr, OFN_FILEMUSTEXIST, L"PDF Files(*.pdf)|*.pdf||", this);
  if (files.DoModal() != IDOK) return;
  CString path = files.GetPathName();
  if (path.IsEmpty()) return;
  // The path is stored before loading, so it stays set whatever the load result.
  m_strSourcePath = path;
  int slash = path.ReverseFind(L'\\'), dot = path.ReverseFind(L'.');
  // The name between the last backslash and the last dot, e.g. "C:\a\Report.PDF" gives "Report".
  // The display name always ends in ".pdf".
  CString title = path.Mid(slash + 1, (dot > slash ? dot : path.GetLength()) - slash - 1);
  CString display = title + L".pdf";
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) return;
  int r = doc->Load(path, 0);
  if (r == QNDCORE_LOAD_PASSWORD) {
    IQndEdt_AppServices* hub = QndGetAppServices();
    // One prompt's text for all tries: a wrong password shows again (masked) for correcting.
    CString password;
    // Up to three prompts; a cancelled prompt or no app services ends the loop. The same string is
    // handed back each time, so the last answer shows again.
    for (int attempt = 0; attempt < 3 && r == QNDCORE_LOAD_PASSWORD; ++attempt) {
      if (hub == nullptr || !hub->AskOpenPassword(display, this, password)) break;
      doc->SetPassword(WideToUtf8(password));
      r = doc->Load(path, 0);
    }
  }
  // Only a successful load sets the source count and enables the source boxes. A format error
  // shows the error dialog and clears the name label. Any other result changes no control.
  if (r == QNDCORE_LOAD_OK) {
    m_nSourcePageCount = doc->GetPageCount();
    SetDlgItemText(IDC_PAGES_LABEL4, display);
    SetFormatted(this, IDC_PAGES_LABEL2, L"%d", m_nSourcePageCount);
    Enable(this, IDC_PAGES_EDIT3, TRUE);
    Enable(this, IDC_PAGES_EDIT4, TRUE);
  } else if (r == QNDCORE_LOAD_FORMAT_ERROR) {
    CQndEdt_OpenPDFErroDlg error(this);
    error.DoModal();
    SetDlgItemText(IDC_PAGES_LABEL4, L"");
  }
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
}

// The dialog stays open until a source is chosen. The boxes are read back 0-based.
void CReplacePagesDlg::OnOK() {
  if (m_strSourcePath.IsEmpty()) {
    AfxShowMessageBox(m_hWnd, GetLangString("Quandor", IDS_REPLACE_NO_SOURCE), L"", MB_OK);
    return;
  }
  m_nFirst = EditValue(IDC_PAGES_EDIT1) - 1;
  m_nLast = EditValue(IDC_PAGES_EDIT2) - 1;
  m_nSourceFirst = EditValue(IDC_PAGES_EDIT3) - 1;
  m_nSourceLast = EditValue(IDC_PAGES_EDIT4) - 1;
  CDialogEx::OnOK();
}
