/*
 * Runs a dialog whose list view keeps one file per row, with each row's item data owning a heap
 * CAddFileItem record. AddFileCallback builds the record for a file into m_pPending, where null
 * refuses the file, and ItemAddedCallback moves it into the new row's item data. LVN_DELETEITEM
 * frees the record when its row goes. OnOK copies the records into m_result, which outlives the
 * window, and GetFiles, GetFilePath and GetFilePassword read that copy afterwards. UpdateButtons
 * and UpdateCombineOk keep the arrange buttons and OK in step with the selection and the row
 * count.
 */
#include "ui/AddFilesDlg.h"

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/CDataExchange.h"
#include "classlib/CFileDialog.h"
#include "document/OpenPasswordDlg.h"
#include "pages/BlankPageSettingDlg.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/TextConvert.h"
#include "ui/SharedHandlers.h"

IMPLEMENT_DYNAMIC(CAddFilesDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CAddFilesDlg, CDialogEx)
  ON_BN_CLICKED(IDC_ADD_FILES_BROWSE, &CAddFilesDlg::OnAddFiles)
  ON_BN_CLICKED(IDC_ADD_FILES_UP, &CAddFilesDlg::OnMoveUp)
  ON_BN_CLICKED(IDC_ADD_FILES_DOWN, &CAddFilesDlg::OnMoveDown)
  ON_BN_CLICKED(IDC_ADD_FILES_REMOVE, &CAddFilesDlg::OnRemove)
  ON_BN_CLICKED(IDC_ADD_FILES_BLANK, &CAddFilesDlg::OnCreateBlank)
  ON_NOTIFY(LVN_DELETEITEM, IDC_ADD_FILES_LIST, &CAddFilesDlg::OnListDeleteItem)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_ADD_FILES_LIST, &CAddFilesDlg::OnListItemChanged)
  ON_NOTIFY(NM_SETFOCUS, IDC_ADD_FILES_LIST, &CAddFilesDlg::OnListItemChanged)
  ON_NOTIFY(LVN_KEYDOWN, IDC_ADD_FILES_LIST, &CAddFilesDlg::OnListKeyDown)
  ON_WM_CTLCOLOR_WHITE()
END_MESSAGE_MAP()

namespace {
const UINT kIdsColumns = 34096;     // "Name/Location/Size/Modified/Date"
const UINT kIdsFilter = 34097;      // the file dialog's filter
// How many times MakeRecord shows the password prompt before it refuses the PDF.
const int kPasswordTries = 3;
// Word list of the extensions the list takes; the tabs and blanks are harmless to its word test.
const wchar_t kAcceptPatterns[] =
    L"\t\t\t\t\t\t  *.pdf;*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.gif;\t\t\t\t\t\t  *.tif;*.tiff;*.png;*ofd;";
}  // namespace

// Only a record whose m_strTempPath was set removes a file from disk; copies made with the copy
// constructor carry the same path.
CAddFileItem::~CAddFileItem() {
  if (!m_strTempPath.IsEmpty()) ::DeleteFileW(m_strTempPath);
}

CAddFilesDlg::CAddFilesDlg(CWnd* pParent) : CDialogEx(IDD_ADD_FILES, pParent) {}

// m_pPending is non-null only when a record was built but never attached to a row, so nothing else
// frees it.
CAddFilesDlg::~CAddFilesDlg() {
  ClearResult();
  delete m_pPending;
}

void CAddFilesDlg::ClearResult() {
  // m_result holds only the OnOK copies; the row records are freed separately through
  // OnListDeleteItem.
  for (int i = 0; i < m_result.GetSize(); ++i) delete m_result[i];
  m_result.RemoveAll();
}

void CAddFilesDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ADD_FILES_LIST, m_list);
}

BOOL CAddFilesDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_ADD_FILES);

  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_list.SetAcceptPatterns(kAcceptPatterns);
  m_list.SetCallbackContext(this);
  m_list.SetAddFileCallback(&CAddFilesDlg::AddFileCallback);
  m_list.SetItemAddedCallback(&CAddFilesDlg::ItemAddedCallback);
  CString headers = GetLangString("Quandor", kIdsColumns);
  int column = 0;
  // Splits the column text at each '/', and "<=" keeps the piece after the last slash: "A/B"
  // (length 3) gives "A" with start 0 and slash 1, then "B" with start 2 and slash set to 3, and
  // stops at start 4; a trailing '/' would add an empty column.
  for (int start = 0; start <= headers.GetLength();) {
    int slash = headers.Find(L'/', start);
    if (slash < 0) slash = headers.GetLength();
    CString piece = headers.Mid(start, slash - start);
    m_list.InsertColumn(column++, piece, LVCFMT_LEFT, 3 * m_list.GetStringWidth(piece));
    start = slash + 1;
  }

  // In combine mode OK starts disabled, and UpdateCombineOk enables it once two rows exist.
  if (m_bCombine) GetDlgItem(IDOK)->EnableWindow(FALSE);
  GetDlgItem(IDC_ADD_FILES_OUTPUT)->ShowWindow(SW_HIDE);
  if (!m_bShowBlank) GetDlgItem(IDC_ADD_FILES_BLANK)->ShowWindow(SW_HIDE);
  UpdateButtons();
  return TRUE;
}

// Anything whose last three characters are not "pdf" (any case) is taken as an image without being
// opened; a PDF is loaded once to learn whether it needs a password.
CAddFileItem* CAddFilesDlg::MakeRecord(const CString& path) {
  CAddFileItem* record = new CAddFileItem;
  record->m_strPath = path;
  if (path.Right(3).CompareNoCase(L"pdf") != 0) {
    record->m_bImage = TRUE;
    return record;
  }
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) {
    delete record;
    return nullptr;
  }
  bool accepted = true;
  // Only the password result leads to the prompt; any other load result leaves the file accepted
  // with no password.
  if (doc->Load(path, 0) == QNDCORE_LOAD_PASSWORD) {
    accepted = false;
    COpenPasswordDlg prompt(this);
    prompt.SetFileName(path.Mid(path.ReverseFind(L'\\') + 1));
    // Cancel ends the loop with accepted still false; each wrong password shows the error and
    // prompts again, up to kPasswordTries times.
    for (int attempt = 0; attempt < kPasswordTries; ++attempt) {
      if (prompt.DoModal() != IDOK) break;
      // The core takes the password as UTF-8, while the record keeps the wide text the user typed.
      doc->SetPassword(WideToUtf8(prompt.m_strPassword));
      if (doc->Load(path, 0) == QNDCORE_LOAD_OK) {
        record->m_strPassword = prompt.m_strPassword;
        accepted = true;
        break;
      }
      // Tell the user why the prompt comes back (or why the file stays out).
      prompt.m_strPassword.Empty();
      MessageBox(GetLangString("Quandor", IDS_WRONG_PASSWORD), nullptr, MB_ICONERROR);
    }
  }
  // The document is only a probe, so it is released on every path once it has been created.
  DERIR_ReleaseDocument(doc);
  if (!accepted) {
    delete record;
    return nullptr;
  }
  return record;
}

bool CAddFilesDlg::AddFileCallback(void* context, const CString& path) {
  CAddFilesDlg* self = static_cast<CAddFilesDlg*>(context);
  // A record the list refused after this callback took it is not needed any more.
  delete self->m_pPending;
  // A null result tells the list to refuse the file, so no row is made for it.
  self->m_pPending = self->MakeRecord(path);
  return self->m_pPending != nullptr;
}

void CAddFilesDlg::ItemAddedCallback(void* context, int row, const CString&) {
  CAddFilesDlg* self = static_cast<CAddFilesDlg*>(context);
  // Enables OK unconditionally; UpdateCombineOk then disables it again when combining and fewer
  // than two rows exist.
  self->GetDlgItem(IDOK)->EnableWindow(TRUE);
  self->m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(self->m_pPending));
  self->m_pPending = nullptr;
  self->UpdateCombineOk();
}

void CAddFilesDlg::UpdateCombineOk() {
  // Combining needs two files, however they came into the list or left it.
  if (m_bCombine) GetDlgItem(IDOK)->EnableWindow(m_list.GetItemCount() >= 2);
}

void CAddFilesDlg::OnAddFiles() {
  if (m_strFilter.IsEmpty()) m_strFilter = GetLangString("Quandor", kIdsFilter);
  CFileDialog dlg(TRUE, nullptr, nullptr,
                  OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                      OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING,
                  m_strFilter, this);
  // Buffer in characters for the directory and every name of a multiple selection.
  dlg.SetResultBufferSize(26000);
  if (dlg.DoModal() == IDOK) {
    for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) {
      CString path = dlg.GetNextPathName(pos);
      // Paths already in the list, compared exactly with case, are skipped, so picking the same
      // file twice adds one row.
      bool listed = false;
      for (int row = 0; row < m_list.GetItemCount() && !listed; ++row) {
        const CAddFileItem* record = reinterpret_cast<const CAddFileItem*>(m_list.GetItemData(row));
        listed = record != nullptr && record->m_strPath == path;
      }
      if (!listed) m_list.AddFile(path);
    }
    UpdateButtons();
  }
  UpdateCombineOk();
}

void CAddFilesDlg::OnMoveUp() {
  m_list.MoveSelectionUp();
  UpdateButtons();
}

void CAddFilesDlg::OnMoveDown() {
  m_list.MoveSelectionDown();
  UpdateButtons();
}

void CAddFilesDlg::OnRemove() {
  CArray<int, int> rows;
  // Collects the selected rows in ascending order.
  for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED)) rows.Add(i);
  if (rows.IsEmpty()) return;
  // Deletes from the highest row down so the lower indices still collected stay valid; each
  // deletion raises LVN_DELETEITEM, which frees that row's record.
  for (int i = rows.GetSize() - 1; i >= 0; --i) m_list.SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(rows[i]));
  // Selects the row just above the first removed one: removing rows 3 and 4 selects row 2, and
  // removing row 0 selects the new row 0 when one is left.
  int select = rows[0] > 0 ? rows[0] - 1 : 0;
  if (select < m_list.GetItemCount()) m_list.SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  UpdateCombineOk();
}

void CAddFilesDlg::OnListDeleteItem(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMLISTVIEW* nm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  // lParam is the row's item data, the record ItemAddedCallback attached; rows without a record
  // hold null.
  delete reinterpret_cast<CAddFileItem*>(nm->lParam);
  *pResult = 0;
}

void CAddFilesDlg::OnListItemChanged(NMHDR*, LRESULT* pResult) {
  UpdateButtons();
  *pResult = 0;
}

void CAddFilesDlg::UpdateButtons() {
  // Change notifications can arrive before the list window exists.
  if (m_list.m_hWnd == nullptr) return;
  m_list.SetFocus();
  CWnd* up = GetDlgItem(IDC_ADD_FILES_UP);
  CWnd* down = GetDlgItem(IDC_ADD_FILES_DOWN);
  CWnd* remove = GetDlgItem(IDC_ADD_FILES_REMOVE);
  int first = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (first < 0) {
    up->EnableWindow(FALSE);
    down->EnableWindow(FALSE);
    remove->EnableWindow(FALSE);
    return;
  }
  remove->EnableWindow(TRUE);
  int last = first, count = 0;
  for (int i = first; i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED)) {
    last = i;
    ++count;
  }
  // The selection is one block when the distance from the first to the last row equals the count:
  // rows 2, 3 and 4 give 4 - 2 + 1 = 3 and pass, while rows 2 and 4 give 3 against a count of 2,
  // which disables both moves.
  bool consecutive = last - first + 1 == count;
  up->EnableWindow(consecutive && first != 0);
  down->EnableWindow(consecutive && last != m_list.GetItemCount() - 1);
}

void CAddFilesDlg::OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMLVKEYDOWN* nm = reinterpret_cast<const NMLVKEYDOWN*>(pNMHDR);
  // Arrow keys move the rows only when the matching button is enabled, so a gapped selection or a
  // move past either end does nothing.
  if (nm->wVKey == VK_UP && GetDlgItem(IDC_ADD_FILES_UP)->IsWindowEnabled()) {
    OnMoveUp();
  } else if (nm->wVKey == VK_DOWN && GetDlgItem(IDC_ADD_FILES_DOWN)->IsWindowEnabled()) {
    OnMoveDown();
  } else if (nm->wVKey == VK_DELETE) {
    OnRemove();
  }
  *pResult = 0;
}

// Copies the rows into m_result so the list can be read after the window and its row records are
// gone; rows without a record are skipped.
void CAddFilesDlg::OnOK() {
  ClearResult();
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    const CAddFileItem* record = reinterpret_cast<const CAddFileItem*>(m_list.GetItemData(row));
    if (record == nullptr) continue;
    CAddFileItem* copy = new CAddFileItem;
    copy->m_strPath = record->m_strPath;
    copy->m_strPassword = record->m_strPassword;
    copy->m_nValue = record->m_nValue;
    copy->m_bImage = record->m_bImage;
    m_result.Add(copy);
  }
  CDialogEx::OnOK();
}

// A blank document instead of files: the dialog ends with OK and an empty list, then the new
// document opens.
void CAddFilesDlg::OnCreateBlank() {
  CBlankPageSettingDlg settings(this);
  if (settings.DoModal() != IDOK) return;
  // An empty result tells the caller no files were chosen before the new document is created.
  ClearResult();
  CDialogEx::OnOK();
  if (IQndEdt_AppServices* hub = QndGetAppServices())
    hub->CreateNewDocument(settings.m_fWidth, settings.m_fHeight, settings.m_nPageCount, settings.m_strTitle);
}

// Appends heap copies with every field, m_strTempPath included; the caller owns and deletes them.
void CAddFilesDlg::GetFiles(CArray<CAddFileItem*, CAddFileItem*>& files) const {
  for (int i = 0; i < m_result.GetSize(); ++i) files.Add(new CAddFileItem(*m_result[i]));
}

// An index out of range yields an empty string instead of failing.
CString CAddFilesDlg::GetFilePath(int index) const {
  return index >= 0 && index < m_result.GetSize() ? m_result[index]->m_strPath : CString();
}

CString CAddFilesDlg::GetFilePassword(int index) const {
  return index >= 0 && index < m_result.GetSize() ? m_result[index]->m_strPassword : CString();
}
