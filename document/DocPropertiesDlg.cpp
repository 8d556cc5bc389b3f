/*
 * Builds the read-only Document Properties dialog. CDocumentPropertiesDlg creates a description
 * page and a security page as child dialogs of its CTabSheet, hands each the document first, then
 * registers them with AddPage before Show lays them out. CTabSheet keeps parallel arrays of
 * titles, order values and page windows, and switches which window is visible as tabs change. Each
 * page fills its controls once in OnInitDialog from the document and its core document.
 */
#include "document/DocPropertiesDlg.h"

#include <share.h>

#include <cstdio>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CComboBox.h"
#include "classlib/CDataExchange.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/PasswordProtectionDlg.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/TextConvert.h"

// ---- tab sheet -----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTabSheet, CTabCtrl)

BEGIN_MESSAGE_MAP(CTabSheet, CTabCtrl)
  ON_WM_LBUTTONDOWN()
  ON_NOTIFY_REFLECT(TCN_SELCHANGE, &CTabSheet::OnSelChange)
END_MESSAGE_MAP()

CTabSheet::CTabSheet() = default;
CTabSheet::~CTabSheet() = default;

// The backward search takes the last page with a lower order and inserts at its index, moving it
// and those after it on by one; with none lower the page goes to the front. Two pages of order 100
// thus end up in reverse order of adding.
int CTabSheet::AddPage(LPCWSTR title, CWnd* page, unsigned order) {
  if (m_nCount == kMaxPages) return 0;
  int position = 0;
  for (int i = m_nCount - 1; i >= 0; --i) {
    if (m_orders[i] < order) {
      position = i;
      break;
    }
  }
  // The three arrays move together so each page keeps title, order and window at one index.
  for (int i = m_nCount; i > position; --i) {
    m_titles[i] = m_titles[i - 1];
    m_orders[i] = m_orders[i - 1];
    m_pages[i] = m_pages[i - 1];
  }
  m_titles[position] = title;
  m_orders[position] = order;
  // A null page gives a tab with no window; the show and hide calls skip it.
  m_pages[position] = page ? page->GetSafeHwnd() : nullptr;
  ++m_nCount;
  return 1;
}

int CTabSheet::Show(LPCWSTR title) {
  // Tabs must exist before SetRect, which measures the height of tab 0; their indexes equal the
  // page indexes.
  for (int i = 0; i < m_nCount; ++i) InsertItem(i, m_titles[i]);
  int index = 0;
  if (title != nullptr) {
    // A null or unmatched title leaves index 0; with two equal titles the later wins, as the loop
    // does not stop.
    for (int i = 0; i < m_nCount; ++i)
      if (m_titles[i] == title) index = i;
  }
  int previous = m_nCurrent;
  // SetRect shows the chosen page itself, because SetCurSel changes nothing when the index already
  // equals m_nCurrent, as index 0 does on first show.
  SetRect(index);
  SetCurSel(index);
  return previous;
}

void CTabSheet::SetRect(int index) {
  CRect client, tab;
  GetClientRect(&client);
  GetItemRect(0, &tab);
  // Page area: the client rectangle below the tab row plus 3 pixels, inset 1 on the left and 3 on
  // the right and bottom.
  client.top += tab.Height() + 3;
  client.left += 1;
  client.right -= 3;
  client.bottom -= 3;
  for (int i = 0; i < m_nCount; ++i) {
    if (m_pages[i] == nullptr) continue;
    ::SetWindowPos(m_pages[i], nullptr, client.left, client.top, client.Width(), client.Height(),
                   SWP_NOZORDER | (i == index ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
}

int CTabSheet::SetCurSel(int index) {
  if (index < 0 || index >= m_nCount) return -1;
  int previous = m_nCurrent;
  if (index != m_nCurrent) {
    if (m_pages[m_nCurrent] != nullptr) ::ShowWindow(m_pages[m_nCurrent], SW_HIDE);
    m_nCurrent = index;
    if (m_pages[m_nCurrent] != nullptr) ::ShowWindow(m_pages[m_nCurrent], SW_SHOW);
    CTabCtrl::SetCurSel(index);
  }
  return previous;
}

void CTabSheet::OnLButtonDown(UINT nFlags, CPoint point) {
  CTabCtrl::OnLButtonDown(nFlags, point);
  // The base handler has moved focus to the clicked tab; an index out of range or equal to the
  // current page changes nothing.
  int focused = GetCurFocus();
  if (focused < 0 || focused >= m_nCount || focused == m_nCurrent) return;
  if (m_pages[m_nCurrent] != nullptr) ::ShowWindow(m_pages[m_nCurrent], SW_HIDE);
  m_nCurrent = focused;
  if (m_pages[m_nCurrent] != nullptr) ::ShowWindow(m_pages[m_nCurrent], SW_SHOW);
}

// Page switching happens in OnLButtonDown; this only acknowledges the notification.
void CTabSheet::OnSelChange(NMHDR*, LRESULT* pResult) { *pResult = 0; }

// ---- description page ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocInfoDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CDocInfoDlg, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDocInfoDlg::CDocInfoDlg() : CDialogEx(IDD_DOC_INFO) {}
CDocInfoDlg::~CDocInfoDlg() = default;

CString ReadPdfVersionLine(const CString& path) {
  CString version;
  // Opened in text mode with sharing allowed; only the first line, at most 255 bytes, is read.
  FILE* file = ::_wfsopen(path, L"rt", _SH_DENYNO);
  if (file == nullptr) return version;
  char line[256] = {};
  if (std::fgets(line, sizeof(line), file) != nullptr) {
    CStringA text(line);
    // Example: "%PDF-1.7\r\n" trims to "%PDF-1.7", then drops everything up to its "%" to give
    // "PDF-1.7", within the 7-character limit.
    text.TrimRight('\n');
    text.TrimRight('\r');
    int percent = text.Find('%');
    if (percent >= 0) text = text.Mid(percent + 1);
    if (text.GetLength() > 7) text = text.Left(7);
    version = CString(text);
  }
  std::fclose(file);
  return version;
}

BOOL CDocInfoDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_DOC_INFO);
  if (document == nullptr) return TRUE;
  int pages = document->GetPageCount();
  CString path = document->GetPathName();
  SetDlgItemText(IDC_DOCINFO_FILE, path);
  if (IQndCore_Document* core = document->GetCoreDocument()) {
    struct Field {
      int id;
      const char* (IQndCore_Document::*get)();
    };
    const Field fields[] = {{IDC_DOCINFO_TITLE, &IQndCore_Document::GetTitle},
                            {IDC_DOCINFO_AUTHOR, &IQndCore_Document::GetAuthor},
                            {IDC_DOCINFO_SUBJECT, &IQndCore_Document::GetSubject},
                            {IDC_DOCINFO_CREATED, &IQndCore_Document::GetCreationDate},
                            {IDC_DOCINFO_MODIFIED, &IQndCore_Document::GetModDate},
                            {IDC_DOCINFO_PRODUCER, &IQndCore_Document::GetProducer}};
    // Each getter's text is read as UTF-8 and widened; the table binds each control to its getter
    // through a member-function pointer.
    for (const Field& field : fields) SetDlgItemText(field.id, Utf8ToWide(CStringA((core->*field.get)())));
  }
  // Without a current page in a view there is no page to measure: the size stays empty.
  IQndEdt_ViewPage* current = document->GetCurrentViewPage(nullptr);
  IQndCore_Page* page = current ? current->GetCorePage() : nullptr;
  if (page != nullptr) {
    CString size;
    // Width and height are divided by 72: a 612 by 792 page shows "8.50 * 11.00" and the
    // translated unit.
    size.Format(L"%.2f * %.2f %s", page->GetWidth() / 72.0, page->GetHeight() / 72.0,
                GetLangString("Quandor", IDS_INCHES).GetString());
    SetDlgItemText(IDC_DOCINFO_PAGE_SIZE, size);
  }
  SetDlgItemText(IDC_DOCINFO_VERSION, ReadPdfVersionLine(path));
  CString count;
  count.Format(L"%d", pages);
  SetDlgItemText(IDC_DOCINFO_PAGES, count);
  return TRUE;
}

HBRUSH CDocInfoDlg::OnCtlColor(CDC* pDC, CWnd*, UINT) { return WhiteDialogBrush(pDC); }

// ---- security page -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocSecurityDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CDocSecurityDlg, CDialogEx)
  ON_BN_CLICKED(IDC_DOCSEC_CHANGE, &CDocSecurityDlg::OnChangeSetting)
  ON_CBN_SELCHANGE(IDC_DOCSEC_METHOD, &CDocSecurityDlg::OnChangeSetting)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDocSecurityDlg::CDocSecurityDlg() : CDialogEx(IDD_DOC_SECURITY) {}
CDocSecurityDlg::~CDocSecurityDlg() = default;

BOOL CDocSecurityDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_DOC_SECURITY);
  HWND list = ::GetDlgItem(m_hWnd, IDC_DOCSEC_METHOD);
  CString none = GetLangString("Quandor", IDS_NO_PROTECTION);
  CString password = GetLangString("Quandor", IDS_PASSWORD_PROTECTION);
  ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.GetString()));
  ::SendMessageW(list, CB_SETCURSEL, 0, 0);
  ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(password.GetString()));
  // The combo box always holds both entries with the first selected; without a core document it
  // stays so and the rows keep their template text.
  IQndCore_Document* core = document ? document->GetCoreDocument() : nullptr;
  if (core == nullptr) return TRUE;
  int permissions = core->GetPermissions();
  int encrypted = core->IsEncrypted();
  ShowRestrictions(permissions, encrypted);
  // Only the lowest two bits are ignored: a word of -1 or -4 keeps the controls enabled, while
  // -12, which clears bit 8, disables them.
  HWND change = ::GetDlgItem(m_hWnd, IDC_DOCSEC_CHANGE);
  // A document that withholds any permission cannot have its security changed here.
  if ((static_cast<unsigned>(permissions) & ~3u) != 0xFFFFFFFCu) {
    ::EnableWindow(change, FALSE);
    ::EnableWindow(list, FALSE);
  }
  // Running after the permission check, this lets full access alone decide for an encrypted
  // document, re-enabling the controls even when a permission is withheld.
  if (encrypted) {
    ::SendMessageW(list, CB_SETCURSEL, 1, 0);
    BOOL full = core->HasFullAccess() ? TRUE : FALSE;
    ::EnableWindow(change, full);
    ::EnableWindow(list, full);
  }
  return TRUE;
}

void CDocSecurityDlg::ShowRestrictions(int permissions, int encrypted) {
  // A row is allowed when any of its bits is set: permissions 0x10 allow copying and
  // accessibility, while extraction, needing 0x400, is not allowed.
  auto has = [permissions](int bits) { return (permissions & bits) != 0; };
  const struct {
    int id;
    bool allowed;
  } rows[] = {
      {IDC_DOCSEC_PRINTING, has(4)},
      {IDC_DOCSEC_CHANGING, has(8)},
      {IDC_DOCSEC_ASSEMBLY, has(0x400 | 8)},
      {IDC_DOCSEC_ACCESSIBILITY, has(0x10 | 0x200)},
      {IDC_DOCSEC_COPYING, has(0x10)},
      {IDC_DOCSEC_EXTRACTION, has(0x400)},
      {IDC_DOCSEC_COMMENTING, has(0x20)},
      {IDC_DOCSEC_FORMS, has(0x100 | 0x20 | 8)},
      {IDC_DOCSEC_SIGNING, has(0x100 | 0x20 | 8) && !encrypted},
  };
  CString allowed = GetLangString("Quandor", IDS_ALLOWED);
  CString notAllowed = GetLangString("Quandor", IDS_NOT_ALLOWED);
  for (const auto& row : rows) SetDlgItemText(row.id, row.allowed ? allowed : notAllowed);
}

void CDocSecurityDlg::OnChangeSetting() {
  // What is chosen there is not handed on: the view's Password Protection command does that.
  CPasswordProtectionDlg dialog(AfxGetMainWnd());
  dialog.DoModal();
}

HBRUSH CDocSecurityDlg::OnCtlColor(CDC* pDC, CWnd*, UINT) { return WhiteDialogBrush(pDC); }

// ---- the dialog ----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDocumentPropertiesDlg, CDialogEx)
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDocumentPropertiesDlg::CDocumentPropertiesDlg(CWnd* pParent) : CDialogEx(IDD_DOC_PROPERTIES, pParent) {}

CDocumentPropertiesDlg::~CDocumentPropertiesDlg() {
  delete m_pInfoPage;
  delete m_pSecurityPage;
}

void CDocumentPropertiesDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DOC_TABS, m_tabSheet);
}

BOOL CDocumentPropertiesDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_DOC_PROPERTIES);
  // WS_EX_CONTROLPARENT lets Tab-key navigation reach the controls on the child pages.
  m_tabSheet.SetMinTabWidth(90);
  m_tabSheet.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  m_pInfoPage = new CDocInfoDlg;
  // The page reads document in its OnInitDialog, so it is set before Create.
  m_pInfoPage->document = document;
  m_pInfoPage->Create(IDD_DOC_INFO, &m_tabSheet);
  m_pSecurityPage = new CDocSecurityDlg;
  m_pSecurityPage->document = document;
  m_pSecurityPage->Create(IDD_DOC_SECURITY, &m_tabSheet);
  // Both orders are 100, so the page added later goes first: Description becomes tab 0, the one
  // Show(nullptr) opens.
  m_tabSheet.AddPage(GetLangString("Quandor", IDS_SECURITY), m_pSecurityPage, 100);
  m_tabSheet.AddPage(GetLangString("Quandor", IDS_DESCRIPTION), m_pInfoPage, 100);
  m_tabSheet.Show(nullptr);
  return TRUE;
}

namespace {
template <class Page>
void DestroyPage(Page*& page) {
  if (page == nullptr) return;
  // A still-open window is destroyed before the object is deleted; nulling the pointer leaves the
  // destructor's delete with nothing to free.
  if (page->m_hWnd != nullptr) page->DestroyWindow();
  delete page;
  page = nullptr;
}
}  // namespace

void CDocumentPropertiesDlg::OnDestroy() {
  CDialogEx::OnDestroy();
  DestroyPage(m_pInfoPage);
  DestroyPage(m_pSecurityPage);
}

HBRUSH CDocumentPropertiesDlg::OnCtlColor(CDC* pDC, CWnd*, UINT) { return WhiteDialogBrush(pDC); }
